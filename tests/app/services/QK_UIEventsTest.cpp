// The menus' UI events: the tags are the ids of their texts, and the game's
// event factory makes each event class from its class CRC, so scene data can
// name them and a listener for the base event hears them.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "core/memory/Memory.h"
#include "engine/events/EventBroadcaster.h"

#include <gtest/gtest.h>

#include <set>

using namespace QAN;

namespace
{

// Holds the tag's address and not a copy. The table can then be built without reading the tags,
// whose own initialisation in another source file may come later.
struct TagText
{
    const StringID* tag;
    const char* text;
};

// The texts are what count and need not follow the member names: s_AnimationPageStopped stands for
// "PageAnimationStopped" and s_ShopFiltersButton for "filters". Renaming a member is harmless,
// while changing a text changes the id.
const TagText kTags[] = {
    {&QK_UIEventBase::s_RetrySongID, "RetrySong"},
    {&QK_UIEventBase::s_NextPageID, "NextPage"},
    {&QK_UIEventBase::s_PageRegisterID, "PageRegister"},
    {&QK_UIEventBase::s_PageUnregisterID, "PageUnregister"},
    {&QK_UIEventBase::s_StartSongID, "StartSong"},
    {&QK_UIEventBase::s_StartSelectedID, "StartSelected"},
    {&QK_UIEventBase::s_GoBackID, "GoBack"},
    {&QK_UIEventBase::s_PrevPageID, "PrevPage"},
    {&QK_UIEventBase::s_GallerySelectedID, "GallerySelected"},
    {&QK_UIEventBase::s_LikeReasonID, "LikeReason"},
    {&QK_UIEventBase::s_AnimationPageStopped, "PageAnimationStopped"},
    {&QK_UIEventBase::s_BuyProductID, "BuyProduct"},
    {&QK_UIEventBase::s_CursorsReady, "CursorsReady"},
    {&QK_UIEventBase::s_ShuffleAutodanceEffect, "ShuffleAutodance"},
    {&QK_UIEventBase::s_ToggleAutodanceEffects, "ToggleADEffects"},
    {&QK_UIEventBase::s_EncodeAndSaveAutodanceVideo, "EncodeAndSaveAutodance"},
    {&QK_UIEventBase::s_MapIsReady, "MapIsReady"},
    {&QK_UIEventBase::s_KeyboardConfirmed, "KeyboardConfirmed"},
    {&QK_UIEventBase::s_LaunchMap, "LaunchMap"},
    {&QK_UIEventBase::s_ShowPopup, "ShowPopup"},
    {&QK_UIEventBase::s_HidePopup, "HidePopup"},
    {&QK_UIEventBase::s_ParentalCode, "ParentalCode"},
    {&QK_UIEventBase::s_OfflineCover, "OfflineCover"},
    {&QK_UIEventBase::s_RecapMojoReady, "RecapMojoReady"},
    {&QK_UIEventBase::s_dancercardCreate, "DancercardCreate"},
    {&QK_UIEventBase::s_DlcDetailsButton, "DlcDetails"},
    {&QK_UIEventBase::s_ShopFiltersButton, "filters"},
    {&QK_UIEventBase::s_CancelOperation, "CancelOperation"},
    {&QK_UIEventBase::s_DisableButton, "DisableButton"},
    {&QK_UIEventBase::s_SaveVideo, "SaveVideo"},
    {&QK_UIEventBase::s_ButtonValidated, "ButtonValidated"},
    {&QK_UIEventBase::s_ShopYesButton, "yes"},
    {&QK_UIEventBase::s_ShopNoButton, "no"},
    {&QK_UIEventBase::s_TranstionEndMap, "TransitionEndMap"},
    {&QK_UIEventBase::s_CreditsFinished, "CreditsFinished"},
};

// Keeps the pointers as they arrive, in order and without owning them, so the events must outlive
// the checks made on them.
struct Collector : IEventListener
{
    std::vector<Event*> heard;
    void onEvent(Event* event) override { heard.push_back(event); }
    String8 getListenerName() const override { return String8("collector"); }
};

} // namespace

// Compares every tag with the id worked out from its text, then makes sure that no two ids
// coincide and that an event built without a tag cannot be mistaken for one of them.
TEST(QK_UIEvents, EachTagIsItsTextsIdAndTheDefaultTagMatchesNone)
{
    std::set<u32> seen;
    const QK_UIEventBase plain;
    EXPECT_EQ(plain.m_Tag, StringID(""));
    EXPECT_TRUE(plain.m_UserData.isEmpty());
    EXPECT_EQ(plain.m_TapePlayer, nullptr);
    for (const TagText& row : kTags)
    {
        EXPECT_EQ(row.tag->getId(), StringID::StrToCRC(row.text)) << row.text;
        EXPECT_TRUE(row.tag->isValid()) << row.text;
        EXPECT_NE(*row.tag, plain.m_Tag) << row.text;
        // insert() reports false in second when the id is already there, which would mean that a
        // listener could not tell the two tags apart.
        EXPECT_TRUE(seen.insert(row.tag->getId()).second) << "two tags share an id: " << row.text;
    }
    // The number of rows in the table; a row added above has to be counted here.
    EXPECT_EQ(seen.size(), 35u);
}

TEST(QK_UIEvents, TheSendersTextIsCopiedAndTheTagAndConnectionCanBeSet)
{
    // A writable array rather than a literal, because it is altered after the event is built. An
    // event that had kept the pointer would now read "XageOne".
    char text[] = "PageOne";
    QK_UIEventBase event(QK_UIEventBase::s_PageRegisterID, String8(text), ObjectRef(7));
    text[0] = 'X';
    EXPECT_EQ(event.m_UserData, String8("PageOne"));
    EXPECT_EQ(event.getSender(), ObjectRef(7));
    EXPECT_EQ(event.m_TapePlayer, nullptr);
    event.setTag(QK_UIEventBase::s_GoBackID);
    EXPECT_EQ(event.m_Tag, QK_UIEventBase::s_GoBackID);

    QK_UIEventWidgetValidated validated;
    EXPECT_TRUE(validated.m_connectionToActivate.isEmpty());
    EXPECT_EQ(validated.m_page, nullptr);
    EXPECT_EQ(validated.m_isBack, 0);
    char name[] = "toSongs";
    // The same trial for the setter: the name is overwritten after the call, and the stored text
    // must not follow it.
    validated.setConnectionToActivate(name);
    name[0] = 'X';
    EXPECT_EQ(validated.m_connectionToActivate, String8("toSongs"));
    // Null is accepted and clears the connection set just before; it does not leave the old name
    // in place.
    validated.setConnectionToActivate(nullptr);
    EXPECT_TRUE(validated.m_connectionToActivate.isEmpty());
}

// First makes each class through the factory by key alone and looks at its defaults, then sends
// two events built directly through a broadcaster to see which registrations receive them.
TEST(QK_UIEvents, TheGameMakesThemByClassAndABaseListenerHearsThem)
{
    QK_GameInterface game;
    game.initFactories();
    const u32 classes[] = {QK_UIEventBase::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                           QK_UIEventShopProductSelected::GetClassCRCStatic()};
    for (u32 crc : classes)
    {
        Event* made = game.m_EventFactory.CreateObject<Event>(crc);
        ASSERT_NE(made, nullptr) << crc;
        EXPECT_EQ(made->GetObjectClassCRC(), crc);
        EXPECT_TRUE(made->IsClassCRC(Event::GetClassCRCStatic()));
        // The casts sort the checks by class: the fields are looked at only where the made object
        // has them, and a null result just skips the block. The shop fields are thus checked for
        // one of the three classes.
        if (auto* ui = DynamicCast<QK_UIEventBase>(made))
        {
            EXPECT_EQ(ui->m_Tag, StringID(""));
        }
        if (auto* shop = DynamicCast<QK_UIEventShopProductSelected>(made))
        {
            EXPECT_EQ(shop->m_isDlc, 0);
            EXPECT_EQ(shop->m_validatedCover, nullptr);
        }
        deleteCategory(made);
    }

    // One listener for the base event, one for the UI event only.
    EventBroadcaster broadcaster(String8("menus"));
    // Declared after the broadcaster and therefore destroyed before it, which is why both are
    // unregistered by hand below: the broadcaster must not be left holding pointers to them.
    Collector any, ui;
    broadcaster.registerEvent(Event::GetClassCRCStatic(), &any);
    broadcaster.registerEvent(QK_UIEventBase::GetClassCRCStatic(), &ui);
    QK_UIEventBase popup(QK_UIEventBase::s_ShowPopup, String8("quit"), ObjectRef());
    QK_UIEventShopProductSelected product;
    // The popup reaches both collectors, the product only the one registered for Event. So any
    // hears 2 events and ui hears 1, and a listener that wants the product through a common class
    // has to register for Event.
    broadcaster.broadcastEvent(&popup);
    broadcaster.broadcastEvent(&product);
    broadcaster.unregisterListener(&any);
    broadcaster.unregisterListener(&ui);
    // The sizes are asserted before the entries are read, so a lost event ends the test instead of
    // indexing past the end.
    ASSERT_EQ(any.heard.size(), 2u);
    EXPECT_EQ(any.heard[0], &popup);
    EXPECT_EQ(any.heard[1], &product);
    ASSERT_EQ(ui.heard.size(), 1u);
    EXPECT_EQ(ui.heard[0], &popup);
}
