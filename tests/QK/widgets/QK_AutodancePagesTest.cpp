// The clip records, the clip viewer page and the camera sign-in page on bare
// actors, with gameplay messages opened by a test adapter and the flow's
// connections and UI events heard on the module manager; the save-and-share
// offer's state with a counting save manager.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_ADEditFX.h"
#include "QK/gameplay/Events/QK_UIEventGenericData.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutodanceScreens.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_RemoteScreens.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectContentViewer.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectSignIn.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_ThumbnailContainer.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/Bind.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"
#include "engine/scene/Scene.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundConfig_Template.h"
#include "DataCook.h"
#include "GameplayMessagesSupport.h"
#include "SceneActorsSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QK_AutodancePagesTestImpl
{
using namespace QAN;

// Runs the clip review and camera sign-in code without the game's loop: pages and states are given
// clicks, events and explicit time steps, and listeners or counting adapters record what comes
// out. The fixtures build on each other, from a scene with a module manager, to the clip page with
// its widgets, to the review state with an event manager of its own, and are taken down in the
// opposite order. Tests that put their own object in an engine singleton's place keep the old
// pointer and set it back before that object is destroyed.
QK_ADEditFX_EffectData effect(const char* name, const char* map, EditAutodanceFXTypes type)
{
    QK_ADEditFX_EffectData e;
    e.m_effectName = String8(name);
    e.m_effectMap = String8(map);
    e.m_effectType = type;
    return e;
}

// Frames and effects are appended in the order given. The read-back test checks that order by
// index, and the shuffle test steps through it.
QK_ADEditFX_PlatformData platform(AutodanceFXPlatforms which, std::vector<const char*> frames,
                                  std::vector<QK_ADEditFX_EffectData> effects)
{
    QK_ADEditFX_PlatformData p;
    p.m_platform = which;
    for (const char* f : frames)
        p.m_frames.push_back(String8(f));
    for (const QK_ADEditFX_EffectData& e : effects)
        p.m_effects.push_back(e);
    return p;
}

// "Slime" and "Goo" with the same map and type are equal, while changing the map or the type alone
// makes two records differ. A default record has type EAD_FXT_EFFECT_NONE.
TEST(AutodanceRecords, AnEffectIsItsMapAndTypeNotItsName)
{
    const struct
    {
        QK_ADEditFX_EffectData a, b;
        bool same;
    } cases[] = {
            {effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER), effect("Goo", "fx_slime", EAD_FXT_EFFECT_PLAYER), true},
            {effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER), effect("Slime", "fx_ice", EAD_FXT_EFFECT_PLAYER), false},
            {effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER), effect("Slime", "fx_slime", EAD_FXT_EFFECT_ALL), false},
            {QK_ADEditFX_EffectData(), effect("", "", EAD_FXT_EFFECT_NONE), true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.same) << c.a.m_effectName.cStr() << " / " << c.b.m_effectName.cStr();
        // The two operators are checked side by side, so that they stay exact opposites.
        EXPECT_EQ(c.a != c.b, !c.same);
    }
}

TEST(AutodanceRecords, APlatformRecordReadsBackInItsCookedOrder)
{
    const QK_ADEditFX_PlatformData written =
            platform(AFXP_PLATFORM_4, {"frame_gold", "frame_neon", "frame_wood"},
                     {effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER), effect("Ice Refraction", "fx_ice", EAD_FXT_EFFECT_BACKGROUND),
                      effect("Hats", "fx_hats", EAD_FXT_EFFECT_PROPS)});
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    // Serialize is the same call for writing and reading and may change its object, so a copy is
    // written and the const original stays as the reference.
    QK_ADEditFX_PlatformData copy = written;
    copy.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    ASSERT_FALSE(writer.hasError());
    // The bytes are copied out of the archive so that each case below can offer a shorter length
    // of the same buffer.
    const std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
    const struct
    {
        const char* what;
        size_t size;
        bool read;
    } cases[] = {{"whole", bytes.size(), true}, {"last byte cut", bytes.size() - 1, false}, {"half", bytes.size() / 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveMemory in(bytes.data(), u32(c.size));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        QK_ADEditFX_PlatformData read;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        // The error may be held by the reader or by the archive; a read counts as good only when
        // neither has one.
        ASSERT_EQ(!reader.hasError() && !in.hasError(), c.read);
        // After a failed read nothing is promised about the record's contents, so they are not
        // looked at.
        if (!c.read)
            continue;
        EXPECT_EQ(read.m_platform, AFXP_PLATFORM_4);
        ASSERT_EQ(read.m_frames.size(), 3u);
        EXPECT_EQ(read.m_frames[0], String8("frame_gold"));
        EXPECT_EQ(read.m_frames[2], String8("frame_wood"));
        ASSERT_EQ(read.m_effects.size(), 3u);
        // The names are compared on their own line because == ignores them; without it a mixed-up
        // name would pass.
        for (u32 i = 0; i < 3; ++i)
        {
            EXPECT_EQ(read.m_effects[i].m_effectName, written.m_effects[i].m_effectName) << i;
            EXPECT_TRUE(read.m_effects[i] == written.m_effects[i]) << i;
        }
    }
}

// Pages on actors of one scene, found by name as the game finds them.
class AutodancePages : public QKTest::SceneActorFixture
{
protected:
    void SetUp() override
    {
        SceneActorFixture::SetUp();
        QK_GameModulesManager::create();
        // Both listeners are members of the fixture and stay registered from here to TearDown, so
        // whatever a page sends on entering is recorded too.
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), &m_heard);
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
    }
    void TearDown() override
    {
        m_scene.m_PickableList.clear();
        // Released one by one from the last added. Widgets are added after the page that is their
        // parent, so children go before parents.
        while (!m_actors.empty())
            m_actors.pop_back();
        // The listeners are taken off while the manager still exists, and before they are
        // destroyed themselves as members of the fixture.
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::getptr()->unregisterListener(&m_events);
        QK_GameModulesManager::destroy();
        SceneActorFixture::TearDown();
    }
    template <class W>
    W* widget(const char* name, Actor* parent, const char* tag = "")
    {
        auto* w = new (MemoryId::mId_Gameplay) W();
        // The tag is set before the widget joins its actor, so it is already there for anything
        // that looks at the widget from then on.
        w->setTag(StringID(tag));
        add(name, w, parent);
        return w;
    }
    // Hands over the events heard since the last call and empties the record, so each check covers
    // only its own steps. The three known tags become short words that read well in a failure;
    // other tags come out as "other".
    std::vector<std::pair<std::string, std::string>> uiEvents()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [tag, data] : m_events.m_heard)
            out.push_back({tag == StringID("ShuffleAutodance") ? "shuffle"
                           : tag == StringID("ToggleADEffects") ? "toggle"
                           : tag == StringID("ShowPopup")       ? "popup"
                                                                 : "other",
                           data});
        m_events.m_heard.clear();
        return out;
    }

    QKTest::HeardConnections m_heard;
    QKTest::HeardUIEvents m_events;
};

// The clip viewer with its buttons, effects box and thumbnails.
class ClipViewer : public AutodancePages
{
protected:
    // Builds the page and all its widgets but does not enter it. That is left to enter(), so the
    // widgets are in place when the page is told its resources are ready.
    void SetUp() override
    {
        AutodancePages::SetUp();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_KinectContentViewer();
        Actor& page = add("UI_PageRecap_Autodance", m_page);
        m_share = widget<QK_UIWidgetGroupMenu>("sharebutton", &page);
        m_shuffle = widget<QK_UIWidgetGroupMenu>("ui_wdg_shuffle", &page, "ShuffleAutodance");
        m_save = widget<QK_UIWidgetGroupMenu>("ui_wdg_save", &page);
        widget<QK_UIWidgetGroupMenu>("ui_wdg_continue", &page);
        m_effects = widget<QK_UIWidgetGroupMenu_Checkbox>("ui_wdg_left_toggle", &page);
        m_thumbnails = new (MemoryId::mId_Gameplay) CountingThumbnails();
        add("thumbnails", m_thumbnails, &page);
    }
    // The three calls a page gets on a visit, in their order. onEnterBegin alone is enough to
    // start a new visit for the thumbnail check.
    void enter()
    {
        m_page->onResourceReady();
        m_page->onEnterBegin();
        m_page->onEnterEnd();
    }

    // Notes every picture given, to see how often the first one is cleared.
    class CountingThumbnails : public QK_UIWidgetGroup_ThumbnailContainer
    {
    public:
        void setTexture(TextureDyn* texture, u32 index) override
        {
            m_calls.push_back({texture, index});
            // Passed on to the real container, so that counting does not change what the page does
            // with it.
            QK_UIWidgetGroup_ThumbnailContainer::setTexture(texture, index);
        }
        std::vector<std::pair<TextureDyn*, u32>> m_calls;
    };

    QK_UIPage_KinectContentViewer* m_page = nullptr;
    QK_UIWidgetGroupMenu* m_share = nullptr;
    QK_UIWidgetGroupMenu* m_shuffle = nullptr;
    QK_UIWidgetGroupMenu* m_save = nullptr;
    QK_UIWidgetGroupMenu_Checkbox* m_effects = nullptr;
    CountingThumbnails* m_thumbnails = nullptr;
};

// The list comes from the asked platform's entry, else from the AFXP_DEFAULT entry, else there is
// none. The place in the data does not matter: asked for AFXP_PLATFORM_5, the default's list is
// found behind that of AFXP_PLATFORM_2, which is never used in its stead.
TEST_F(ClipViewer, TheEffectListIsThePlatformsElseTheDefaultEntrys)
{
    const QK_ADEditFX_EffectData slime = effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER);
    const QK_ADEditFX_EffectData ice = effect("Ice Refraction", "fx_ice", EAD_FXT_EFFECT_BACKGROUND);
    const struct
    {
        const char* what;
        std::vector<QK_ADEditFX_PlatformData> data;
        AutodanceFXPlatforms asked;
        const char* first;  // the first effect's map, or null for no list
    } cases[] = {
            {"nothing cooked", {}, AFXP_DEFAULT, nullptr},
            {"the default entry, asked with no platform", {platform(AFXP_DEFAULT, {}, {slime})}, AFXP_DEFAULT, "fx_slime"},
            {"the platform's own entry first",
             {platform(AFXP_DEFAULT, {}, {slime}), platform(AFXP_PLATFORM_2, {}, {ice})},
             AFXP_PLATFORM_2,
             "fx_ice"},
            {"no entry of its own: the default's", {platform(AFXP_PLATFORM_2, {}, {ice}), platform(AFXP_DEFAULT, {}, {slime})},
             AFXP_PLATFORM_5, "fx_slime"},
            {"another platform only", {platform(AFXP_PLATFORM_2, {}, {ice})}, AFXP_DEFAULT, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The page is shared by the cases, so each starts by replacing the entries of the one
        // before.
        m_page->m_shuffleData.clear();
        for (const QK_ADEditFX_PlatformData& p : c.data)
            m_page->m_shuffleData.push_back(p);
        const vector<QK_ADEditFX_EffectData>* list = m_page->getEffectList(c.asked);
        // Fatal, as the map can only be compared when a list was both expected and found.
        ASSERT_EQ(list != nullptr, c.first != nullptr);
        if (list)
        {
            EXPECT_EQ((*list)[0].m_effectMap, String8(c.first));
        }
    }
    m_page->m_shuffleData.clear();
    m_page->m_shuffleData.push_back(platform(AFXP_DEFAULT, {}, {slime, ice}));
    // Asked without a platform, the page still has to arrive at the default entry, with both of
    // its effects.
    ASSERT_NE(m_page->getEffectList(), nullptr) << "the review has effects to show";
    EXPECT_EQ(m_page->getEffectList()->size(), 2u);
}

// Shuffle clicks come 0, 0.1 and 0.3 s after the first, and the middle one is dropped. The
// cooldown thus ends somewhere after 0.1 s and no later than 0.3 s.
TEST_F(ClipViewer, ClicksInsideTheCooldownCountOnce)
{
    enter();
    // Drops whatever entering the page broadcast, so the comparisons below see the clicks alone.
    uiEvents();
    const f32 steps[] = {0.1f, 0.2f};  // 0.1 s after entry, then 0.3 s
    m_page->OnButtonClick(m_shuffle->GetActor(), 0);
    m_page->Update(steps[0]);
    m_page->OnButtonClick(m_shuffle->GetActor(), 0);  // 0.1 s later: ignored
    m_page->Update(steps[1]);
    m_page->OnButtonClick(m_shuffle->GetActor(), 0);  // 0.3 s later: sent
    EXPECT_EQ(uiEvents(), (std::vector<std::pair<std::string, std::string>>{{"shuffle", "s"}, {"shuffle", "s"}}));

    // The effects box: a second toggle 0.1 s after the first sends nothing
    // and puts the box back as it was.
    m_effects->setChecked(0);
    // No time has passed since the last shuffle click, yet this toggle is sent: the box does not
    // wait for the button's cooldown.
    m_page->onCheckBoxClick(0, m_effects->GetActor(), 0);
    m_page->Update(0.1f);
    // Puts the box in the state a click leaves it in before the page hears of it. When the page
    // refuses the click it has to undo this itself, or the box would no longer match the effects
    // shown.
    m_effects->setChecked(1);
    m_page->onCheckBoxClick(1, m_effects->GetActor(), 0);
    EXPECT_EQ(m_effects->isChecked(), 0);
    m_page->Update(0.2f);
    m_effects->setChecked(1);
    m_page->onCheckBoxClick(1, m_effects->GetActor(), 0);
    // Only the first and third toggles went out; the third, with the box checked, carries "c".
    EXPECT_EQ(uiEvents(), (std::vector<std::pair<std::string, std::string>>{{"toggle", ""}, {"toggle", "c"}}));

    // The last button click was 0.3 s ago, so the share button is not held back by the shuffle
    // button's cooldown.
    m_page->OnButtonClick(m_share->GetActor(), 0);
    EXPECT_EQ(uiEvents(), (std::vector<std::pair<std::string, std::string>>{{"popup", "onlineupsell"}}));
    m_page->onExitEnd();
    EXPECT_EQ(m_effects->isChecked(), 1) << "the effects box is left checked";
}

// Five frames of a visit clear picture 0 a single time, and a new onEnterBegin allows one more:
// two frames later the total is 2, not 3.
TEST_F(ClipViewer, TheFirstThumbnailIsClearedOnceAVisitAndButtonsFollowTheEvents)
{
    enter();
    for (int frame = 0; frame < 5; ++frame)
        m_page->Update(1.0f / 60);
    ASSERT_EQ(m_thumbnails->m_calls.size(), 1u);
    EXPECT_EQ(m_thumbnails->m_calls[0], (std::pair<TextureDyn*, u32>{nullptr, 0}));
    m_page->onEnterBegin();
    m_page->Update(1.0f / 60);
    m_page->Update(1.0f / 60);
    EXPECT_EQ(m_thumbnails->m_calls.size(), 2u) << "once more on the next visit";

    // Enabled by hand, so that its state after each event is known to come from that event.
    // "DisableButton" turns off sharing and leaves saving alone, while "SaveVideo" turns off the
    // save button.
    m_save->setEnable(true);
    QK_UIEventBase disable(StringID("DisableButton"), ObjectRef());
    m_page->onEvent(&disable);
    EXPECT_FALSE(m_share->isEnabled());
    EXPECT_TRUE(m_save->isEnabled());
    QK_UIEventBase saving(StringID("SaveVideo"), ObjectRef());
    m_page->onEvent(&saving);
    EXPECT_FALSE(m_save->isEnabled());
}

// The sign-in page in one mode, its popups opened by the test adapter.
class SignIn : public AutodancePages
{
protected:
    // Each call builds another page on an actor of its own and moves m_page and m_pageActor to it;
    // earlier ones stay in the scene until TearDown. The mode is set before onEnterBegin, so that
    // entering already sees it.
    QK_UIPage_KinectSignIn* page(QK_UIPage_KinectSignIn::EMode mode)
    {
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_KinectSignIn();
        m_page->m_mode = mode;
        m_pageActor = &add("UI_SignIn", m_page);
        m_page->onEnterBegin();
        return m_page;
    }
    // Time goes by in steps of 0.1 s. The float sum in `t` can end slightly below `seconds` and
    // add one more step, so callers stay clear of a limit: 14.8 s is at most 14.9 s, still short
    // of 15 s.
    void run(f32 seconds)
    {
        for (f32 t = 0; t < seconds; t += 0.1f)
            m_page->Update(0.1f);
    }

    QKTest::GameplayMessages m_messages;
    QK_UIPage_KinectSignIn* m_page = nullptr;
    Actor* m_pageActor = nullptr;
};

TEST_F(SignIn, WithoutACameraRecognitionFailsAfterItsTimeoutAndTheAnswerPicksTheWay)
{
    const struct
    {
        Trc_Answer answer;
        const char* connection;
    } cases[] = {{Answer_LeftButton, "goto.end"}, {Answer_RightButton, "next"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.connection);
        // The adapter and the listener serve both cases, so what the first case left is dropped
        // before the second page is entered.
        m_messages.m_contexts.clear();
        m_heard.m_connections.clear();
        page(QK_UIPage_KinectSignIn::MODE_BIOMETRY);
        run(14.8f);
        EXPECT_TRUE(m_messages.m_contexts.empty()) << "not before the 15 s";
        // Brings the total to at least 15.2 s, past the timeout.
        run(0.4f);
        ASSERT_EQ(m_messages.m_contexts, std::vector<s32>{Gam_Signin_Biometry_NotRecognized});
        run(1.0f);
        EXPECT_EQ(m_messages.m_contexts.size(), 1u) << "one popup while it is up";
        // The answer reaches the page through the box's close callback, so the connection is heard
        // at once, without another Update. Left gives "goto.end" and right gives "next".
        m_messages.answer(c.answer);
        EXPECT_EQ(m_heard.m_connections, std::vector<std::string>{c.connection});
    }
}

// Nothing takes the connection, so the page repeats it. Counted from the first request, 1.8 s is
// too early, 2.2 s has passed the second one, and 6.2 s has passed those at 4 and 6 s, which makes
// four in all.
TEST_F(SignIn, AConnectionNotTakenIsAskedAgainEveryTwoSeconds)
{
    page(QK_UIPage_KinectSignIn::MODE_END);
    m_page->Update(0.1f);
    EXPECT_EQ(m_heard.m_connections, std::vector<std::string>{"next"});
    run(1.8f);
    EXPECT_EQ(m_heard.m_connections.size(), 1u);
    run(0.4f);
    EXPECT_EQ(m_heard.m_connections.size(), 2u);
    run(4.0f);
    EXPECT_EQ(m_heard.m_connections.size(), 4u);
}

TEST_F(SignIn, ProfileSlotsFollowTheSignedInUsersAndClicksWaitForThePopup)
{
    // Never handed to the page, which finds the manager by itself; it has to exist for as long as
    // the page looks up the signed-in users.
    QK_GameManager game;
    page(QK_UIPage_KinectSignIn::MODE_SELECT_PROFILE);
    std::vector<QK_UIWidgetGroupMenu*> slots;
    for (const char* name : {"profile_slot_0", "profile_slot_1", "profile_slot_2", "profile_slot_3"})
        slots.push_back(widget<QK_UIWidgetGroupMenu>(name, m_pageActor));
    // A slot numbered outside the four users: it has no entry to show, and the set-up has to
    // finish all the same.
    widget<QK_UIWidgetGroupMenu>("profile_slot_9", m_pageActor);
    auto* guest = widget<QK_UIWidgetGroupMenu>("guest", m_pageActor);
    // Ann has only the first flag and Bob only the second, and both slots end up enabled: either
    // flag will do along with a name. The fourth user is left as constructed, and that slot ends
    // up disabled.
    game.m_signedUsers[0] = {1, 0, String8("Ann")};
    game.m_signedUsers[1] = {0, 1, String8("Bob")};
    game.m_signedUsers[2] = {1, 1, String8("")};  // signed in without a name
    // The slots were added after the page was entered, so it is this Update that sets them up.
    m_page->Update(0.1f);
    EXPECT_EQ(m_page->m_profileSetUpDone, 1);
    const bool enabled[] = {true, true, false, false};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(slots[i]->isEnabled(), enabled[i]) << i;

    m_page->OnButtonClick(guest->GetActor(), 0);
    ASSERT_EQ(m_messages.m_contexts, std::vector<s32>{Gam_Signin_GuestWarning});
    // The guest warning is still unanswered, so a click that would otherwise lead to
    // "goto.storage" has to be swallowed.
    m_page->OnButtonClick(slots[0]->GetActor(), 0);
    EXPECT_TRUE(m_heard.m_connections.empty()) << "a slot clicked under the popup does nothing";
    m_messages.answer(Answer_RightButton);
    EXPECT_EQ(m_heard.m_connections, std::vector<std::string>{"goto.end"}) << "the guest goes on to the end";

    m_heard.m_connections.clear();
    // A new page has no popup of its own open, so a slot click goes out at once. The slot used is
    // still the one on the first page's actor, which remains in the scene.
    page(QK_UIPage_KinectSignIn::MODE_SELECT_PROFILE);
    m_page->OnButtonClick(slots[1]->GetActor(), 0);
    EXPECT_EQ(m_heard.m_connections, std::vector<std::string>{"goto.storage"});
}

// The save adapter in place of the console's: every save started is counted.
class CountingSaves : public Adapter_Savegame
{
public:
    // Reports saving as enabled, so that the save manager gets as far as startSave.
    int IsSaveProcessEnable() const override { return 1; }
    ErrorCode startSave(u32, u32, const String8&, const String8&, const void*, u32, int) override
    {
        // Counts the request and reports success without writing anything.
        ++m_saves;
        return Error_Ok;
    }
    int m_saves = 0;
};

// The first terminate switches off the journey's autodance popup and saves that. The second finds
// nothing left to change, so the count stays at 1 while both calls still report success.
TEST(SaveNShareUpsell, LeavingTheOfferTwiceSavesOnce)
{
    QK_GameManager game;
    // The player's journey has to exist before the state ends, since that is where the popup's
    // flag is kept; the next line makes sure of it.
    game.init();
    ASSERT_NE(game.getPlayerJourney(), nullptr);
    QK_SaveManager::create();
    CountingSaves saves;
    Adapter_Savegame* previous = Singletons::get()->m_Adapter_Savegame;
    Singletons::get()->m_Adapter_Savegame = &saves;
    QK_GSS_SaveNShare_Upsell state;
    EXPECT_EQ(state.terminate(), EGSState_ReturnSuccess);
    EXPECT_EQ(game.getPlayerJourney()->m_popupEnabled_Autodance, 0);
    EXPECT_EQ(state.terminate(), EGSState_ReturnSuccess);
    EXPECT_EQ(saves.m_saves, 1);
    // Set back before the save manager is destroyed and before `saves` goes out of scope, so the
    // singleton is not left pointing to a dead local.
    Singletons::get()->m_Adapter_Savegame = previous;
    QK_SaveManager::destroy();
}

// The clip's frame and effect chooser state: "PrevPage" asks whether to
// revert only when the choice changed, and the left answer reverts.
TEST(AutodanceFX, GoingBackAsksToRevertOnlyAChangedChoice)
{
    QK_GameModulesManager::create();
    // With nothing changed the state leaves without a question. With a change it asks, and the
    // answer decides: right keeps the choice and stays on the page, left undoes the choice and
    // leaves. A choice is a frame or an effect, and a change of either one is enough to be asked.
    const struct
    {
        const char* what;
        const char* frame;  // the frame the chooser hands over, or null
        const char* map;    // the effect map it hands over, or null
        Trc_Answer answer;
        bool asked;
        bool leaves;
        const char* frameAfter;
        const char* mapAfter;
    } cases[] = {
            {"nothing changed: leaves at once", nullptr, nullptr, Answer_None, false, true, "", ""},
            {"a frame chosen, kept", "frame_gold", nullptr, Answer_RightButton, true, false, "frame_gold", ""},
            {"a frame chosen, reverted", "frame_gold", nullptr, Answer_LeftButton, true, true, "", ""},
            {"an effect chosen, reverted", nullptr, "fx_slime", Answer_LeftButton, true, true, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh message layer: an answered box stays queued until a frame
        // of the layer runs, which these steps never do.
        QKTest::GameplayMessages messages;
        // Declared after `messages` and so destroyed before it: the adapter whose boxes call back
        // into the state outlives it.
        QK_GSS_AutodanceFX state;
        state.init();
        QK_AutodanceFX_Edit_EventData choice;
        if (c.frame)
        {
            // m_type says which fields count: a frame's name travels in m_selectedEffect, an
            // effect in m_selectedMap together with its m_fxType.
            choice.m_type = EAD_FXT_FRAMES;
            choice.m_selectedEffect = String8(c.frame);
        }
        else if (c.map)
        {
            choice.m_type = EAD_FXT_EFFECTS;
            choice.m_selectedMap = String8(c.map);
            choice.m_fxType = EAD_FXT_EFFECT_PLAYER;
        }
        if (c.frame || c.map)
        {
            // The event carries the address of `choice`, which stays alive through the
            // processEvent call below.
            QK_UIEventGenericData data(&choice);
            data.setSender(ObjectRef(0x01000001u));
            state.processEvent(&data);
        }
        QK_UIEventBase back(StringID("PrevPage"), ObjectRef());
        state.processEvent(&back);
        EXPECT_EQ(!messages.m_contexts.empty(), c.asked);
        if (c.asked)
        {
            EXPECT_EQ(messages.m_contexts, std::vector<s32>{Gam_AutoDance_RevertFX});
            // The close callback runs inside this call, so the state's decision can be read
            // straight after it.
            messages.answer(c.answer);
        }
        EXPECT_EQ(state.m_gotoPreviousPage != 0, c.leaves);
        EXPECT_EQ(state.m_selectedFrame, String8(c.frameAfter));
        EXPECT_EQ(state.m_selectedFXMap, String8(c.mapAfter));
        state.terminate();
    }
    QK_GameModulesManager::destroy();
}

// The clip review's effects one after the other, and the tracking record of
// a save naming the effect shown.
class RecapAutodance : public ClipViewer
{
protected:
    // Keeps the type name and a copy of the values of each tracking event, as the event itself
    // need not outlive the call. Every value is read as a 32-bit integer, which suits the counts
    // compared here.
    struct Tracked : IEventListener
    {
        void onEvent(Event* event) override
        {
            if (const auto* tracked = DynamicCast<PlayerTrackingEvent>(event))
            {
                std::vector<s32> values;
                for (const VarType& v : tracked->m_varTypes)
                    values.push_back(v.m_int32);
                m_events.push_back({tracked->m_typeName.cStr(), values});
            }
        }
        String8 getListenerName() const override { return String8("Tracked"); }
        std::vector<std::pair<std::string, std::vector<s32>>> m_events;
    };
    void SetUp() override
    {
        ClipViewer::SetUp();
        // An event manager of the fixture's own takes the engine's place, so tracking events reach
        // m_tracked. The old pointer is kept for TearDown.
        m_savedEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_engineEvents;
        m_engineEvents.registerEvent(PlayerTrackingEvent::GetClassCRCStatic(), &m_tracked);
        // The state gets no pointer to the page; it reaches it through the screen's related pages,
        // under the name of the page's actor.
        m_screen.m_relatedPages.insert(StringID("UI_PageRecap_Autodance"), m_page->GetActor());
        m_page->m_shuffleData.push_back(platform(AFXP_DEFAULT, {}, {effect("Slime", "fx_slime", EAD_FXT_EFFECT_PLAYER),
                                                                     effect("Hats", "fx_hats", EAD_FXT_EFFECT_PROPS),
                                                                     effect("Diffraction", "fx_dif", EAD_FXT_EFFECT_BACKGROUND)}));
        // The effects are in the page's data and the page is entered before the state starts,
        // because init works with the screen's page.
        enter();
        m_state.m_gameScreen = &m_screen;
        m_state.init();
    }
    void TearDown() override
    {
        // The opposite of SetUp: the state ends while the page and the event manager are still
        // there, then the listener goes, then the engine's manager returns, and the base fixture
        // releases the actors last.
        m_state.terminate();
        m_engineEvents.unregisterListener(&m_tracked);
        Singletons::get()->m_EventManager = m_savedEvents;
        ClipViewer::TearDown();
    }

    QK_GameManager m_game;
    EventManager m_engineEvents;
    EventManager* m_savedEvents = nullptr;
    Tracked m_tracked;
    QK_GS_Page m_screen;
    QK_GSS_RecapAutodance m_state;
};

// Three effects give the turns 0, 1, 2, then u32(-1) for no effect, then 0 again. The state and
// the page have to agree on the index at every turn.
TEST_F(RecapAutodance, ShuffledEffectsComeInTurnAndASaveCountsTheOneShown)
{
    QK_UGC_SaveManager clips(2);
    clips.init();
    QK_UIEventBase shuffle(StringID("ShuffleAutodance"), String8("s"), ObjectRef());
    // The player effect "Slime" counts as used and as slime, {1, 1, 0, 0}; the background effect
    // "Diffraction" counts as used and as ice, {1, 0, 0, 1}. The props effect "Hats" adds to none
    // of the four counts, and neither does the turn without an effect.
    const struct
    {
        u32 index;
        std::vector<s32> counts;  // NumFxUsed, NumSlimeFxUsed, NumBigHeadFxUsed, NumIceFxUsed
    } turns[] = {{0, {1, 1, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {1, 0, 0, 1}}, {u32(-1), {0, 0, 0, 0}}, {0, {1, 1, 0, 0}}};
    for (const auto& t : turns)
    {
        SCOPED_TRACE(t.index);
        // Unchecked before each shuffle, so the check found afterwards is the shuffle's doing and
        // not left from the turn before.
        m_effects->setChecked(0);
        m_state.processEvent(&shuffle);
        EXPECT_EQ(m_state.m_currentShowcaseEffectIndex, t.index);
        EXPECT_EQ(m_page->m_currentShowcaseEffectIndex, t.index);
        EXPECT_EQ(m_effects->isChecked(), 1) << "showing an effect checks the effects box";
        // Only the record of the save that follows is wanted, so anything tracked by the shuffle
        // is dropped.
        m_tracked.m_events.clear();
        m_state.internalSave();
        ASSERT_EQ(m_tracked.m_events.size(), 1u);
        EXPECT_EQ(m_tracked.m_events[0].first, "Autodance");
        EXPECT_EQ(m_tracked.m_events[0].second, t.counts);
    }
}

TEST_F(RecapAutodance, NextPageWithASongQueuedWaitsForTheNextSongsConnection)
{
    // Two entries are pushed so that one song still waits behind the first; the assertion confirms
    // it before the event is sent.
    m_game.pushSongEntry(nullptr, 0);
    m_game.pushSongEntry(nullptr, 0);
    ASSERT_TRUE(m_game.isNextSongQueued());
    QK_UIEventBase next(StringID("NextPage"), ObjectRef());
    // With a song queued, "NextPage" only marks the next song as wanted. Leaving is left to
    // process, which needs the connection.
    m_state.processEvent(&next);
    EXPECT_EQ(m_state.m_nextSongReady, 1);
    // No "nextSong" connection is ready on this screen: the state stays.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_NE(m_state.process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.m_nextSongReady, 1);
}

// A save asked while the console is still writing another waits for it to
// finish, then starts once: no second request is lost or doubled.
TEST_F(RecapAutodance, ASaveAskedWhileTheClipSaverIsBusyWaitsForIt)
{
    QK_UGC_SaveManager clips(2);
    clips.init();
    CountingSaves saves;
    Adapter_Savegame* previous = Singletons::get()->m_Adapter_Savegame;
    Singletons::get()->m_Adapter_Savegame = &saves;
    // The clip saver takes its busy state from the adapter, so setting the adapter to writing is
    // enough. The assertion makes sure of this link, without which the wait would not be tested.
    saves.setMainState(Adapter_Savegame::Save_WritingFile);
    ASSERT_TRUE(clips.isBusy());
    QK_UIEventBase save(StringID("SaveVideo"), ObjectRef());
    m_state.processEvent(&save);
    // Cleared after the request and before the first frame, so any record found from here on was
    // made by process.
    m_tracked.m_events.clear();
    for (int frame = 0; frame < 3; ++frame)
        m_state.process(1.0f / 60);
    EXPECT_EQ(m_state.m_bSaveRequested, 1) << "kept while the saver is busy";
    EXPECT_TRUE(m_tracked.m_events.empty()) << "nothing started yet";
    // Nothing but the adapter's state changes between the waiting frames and the next one, so the
    // save that starts there was held back by the busy saver alone.
    saves.setMainState(Adapter_Savegame::State_Idle);
    m_state.process(1.0f / 60);
    EXPECT_EQ(m_state.m_bSaveRequested, 0);
    ASSERT_EQ(m_tracked.m_events.size(), 1u);
    EXPECT_EQ(m_tracked.m_events[0].first, "Autodance");
    m_state.process(1.0f / 60);
    EXPECT_EQ(m_tracked.m_events.size(), 1u) << "started once";
    // `saves` is a local, so the earlier adapter has to be back in the singleton before the scope
    // ends.
    Singletons::get()->m_Adapter_Savegame = previous;
}

// The clip review's music: once the gameplay score plays past the song's last
// beat (64 here) the "MUSIC" bus fades out over 5 s, once; leaving the page
// brings it back to -1 dB within 0.1 s.
TEST_F(RecapAutodance, TheMusicFadesOnceThePlaybackIsPastTheSong)
{
    std::vector<u8> bytes;
    std::string error;
    // A sound configuration with a single bus, cooked from two lines of text and read back in
    // binary form, so no data file is needed.
    ASSERT_TRUE(QANTools::cookTemplate("class SoundConfig_Template\nbus MUSIC\n", QANTools::TemplateForm::Binary,
                                       bytes, error))
            << error;
    auto* config = static_cast<SoundConfig_Template*>(TemplateDatabase::readTemplateBinary(
            bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<SoundConfig_Template>()));
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(config->onTemplateLoaded(0));
    SoundManager sound;
    sound.init(1, config);
    // The track manager is a fake whose beat and playing state are plain fields, so the loop below
    // can place the music at an exact beat.
    auto* tracks = new (MemoryId::mId_AudioEngine) QANTest::FakeMusicTrackManager();
    sound.adoptMusicTrackManager(tracks);
    Conductor conductor;
    // A clock brick gives the gameplay score its beat from the fake track.
    const u32 block = conductor.addBlock(MusicScoreType_Gameplay, BlockDescriptor());
    BrickDescriptor clock;
    // Far longer than the highest beat used, 70, so the brick does not run out during the test.
    clock.m_duration = 1000000;
    clock.m_prefetchDuration = 1000000;
    QANTest::LoggingBrick* brick = conductor.addBrick<QANTest::LoggingBrick>(MusicScoreType_Gameplay, block, clock);
    conductor.update();
    // Ties the fake metronome to the clock brick by its user data. This comes after the first
    // update, which has taken the new brick in.
    tracks->m_metronome[MusicScoreType_Gameplay].m_userData = brick->m_userData;
    // The song's music plays on.
    tracks->m_playing[MusicScoreType_Gameplay] = true;
    conductor.resume(MusicScoreType_Gameplay);
    ASSERT_TRUE(conductor.isPlaying(MusicScoreType_Gameplay));
    SoftwareBus* music = sound.getBus(StringID("MUSIC"));
    ASSERT_NE(music, nullptr);

    m_state.m_soundDuration = 64;
    // The limit is strict: with a length of 64 the fade is not started at beat 64.0, only at 64.1.
    // At beat 70 it stays active.
    const struct
    {
        f32 beat;
        bool faded;
    } frames[] = {{10.0f, false}, {63.9f, false}, {64.0f, false}, {64.1f, true}, {70.0f, true}};
    f32 previous = 0.0f;
    for (const auto& f : frames)
    {
        tracks->m_metronome[MusicScoreType_Gameplay].m_beat = f.beat;
        // The conductor takes over the new beat before the state is processed; the other way round
        // the state would see the beat of the frame before.
        conductor.update();
        m_state.process(1.0f / 60);
        EXPECT_EQ(m_state.m_bFadeActivated != 0, f.faded) << "beat " << f.beat;
        // A second of the fade each frame: it goes on from where it stood,
        // never started again, and lasts longer than two seconds.
        music->updateFade(1.0f);
        const f32 volume = music->getOwnDecibelVolume();
        if (f.faded)
        {
            // Two faded frames use 2 s of the 5 s fade, so the volume keeps falling and is still
            // above -96 dB at the second.
            EXPECT_LT(volume, previous) << "beat " << f.beat;
            EXPECT_GT(volume, -96.0f) << "beat " << f.beat;
        }
        else
        {
            EXPECT_EQ(volume, 0.0f) << "beat " << f.beat;
        }
        previous = volume;
    }
    m_state.terminate();
    // 0.2 s is more than the 0.1 s the return takes, so the bus has arrived at -1 dB.
    music->updateFade(0.2f);
    EXPECT_NEAR(music->getOwnDecibelVolume(), -1.0f, 0.01f);
    // Entered again, as the fixture's tear-down expects it.
    m_state.init();
    // The score is reset while the sound manager and its tracks still exist, and the
    // configuration, which the test received from readTemplateBinary, is released last.
    conductor.reset(MusicScoreType_Gameplay);
    TemplateDatabase::destroyTemplate(config);
}

} // namespace QK_AutodancePagesTestImpl
