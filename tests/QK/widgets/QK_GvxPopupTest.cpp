// The dance floor's timed popups, its avatar popup and its notification
// banner, on bare actors: what they show, how long, who may skip them and
// what they tell the modules; and the cooked data the game reads back.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Notification.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/resources/TemplateDatabase.h"

#include "DataCook.h"
#include "app/CookedActorTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QK_GvxPopupTestImpl
{

using namespace QAN;

// Reduces each QK_UIEventBase to one word in arrival order, so a test can compare the whole
// history with a short vector. A tag that is neither open nor close is kept as "other", which
// makes an unexpected event break the comparison instead of passing unnoticed.
class PopupEvents : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // An event of another class gives a null cast and leaves the history as it was.
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
            m_tags.push_back(ui->m_Tag == StringID("PopupOpen")    ? "open"
                             : ui->m_Tag == StringID("PopupClose") ? "close"
                                                                   : "other");
    }
    String8 getListenerName() const override { return String8("PopupEvents"); }
    std::vector<std::string> m_tags;
};

class GvxPopupTest : public QANTest::ActorFixture
{
protected:
    // The modules manager has to exist before the listener can be registered with it, and the base
    // fixture goes up before both.
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
    }
    // Undoes SetUp backwards: the listener leaves while the manager still exists, and the actors
    // with their widgets go before the manager that their events pass through.
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
        m_actors.clear();
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    // Builds a widget on an actor of its own and does by hand what loading would otherwise have to
    // do. The actor stays in m_actors until TearDown, so the returned pointer is borrowed and a
    // test must not delete it.
    template <class Widget>
    Widget* add(const char* name)
    {
        auto* widget = new (MemoryId::mId_Gameplay) Widget();
        m_actors.push_back(QANTest::newActor(name));
        m_actors.back()->AddComponent(widget, 0);
        widget->initializeStates();
        // No element is loaded in these tests, so the widget is told that its elements are ready.
        widget->m_allElementsReady = true;
        return widget;
    }
    // Registers a component's actor in the group under the given flag, writing the entry directly
    // rather than resolving a path. The flag doubles as the actor's name.
    template <class Component>
    Component* addElement(QK_UIWidgetGroup& group, const char* flag)
    {
        auto* component = new (MemoryId::mId_Gameplay) Component();
        m_actors.push_back(QANTest::newActor(flag));
        // The raw actor pointer stays good when m_actors grows, because growth moves the owning
        // handles and not the actors.
        Actor* element = m_actors.back().get();
        element->AddComponent(component, 0);
        group.m_registeredElements.push_back({element, element->getRef(), String8(flag)});
        return component;
    }
    // Seconds of updates a frame at a time.
    static void run(QK_UIWidgetGroupMenu& w, f32 seconds)
    {
        // The time is summed in floats, so the last frame may overshoot the requested length by up
        // to a frame. The tests keep a margin of about a tenth of a second around each limit for
        // this reason.
        for (f32 t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            w.Update(1.0f / 60.0f);
    }
    static void validate(QK_UIWidgetGroupMenu& w, u32 player)
    {
        w.receiveInput(player, StringID(UIMenuManager::s_MenuConfirm), Pad_Invalid);
    }

    // Registered by address, so it has to stay in place from SetUp to TearDown.
    PopupEvents m_events;
    std::vector<QANTest::ActorPtr> m_actors;
};

using Popup = QK_UIWidgetGroupMenu_GVX_Popup;

TEST_F(GvxPopupTest, HiddenUntilShownThenClosesAfterItsDefaultDurationOnce)
{
    Popup* popup = add<Popup>("popup");
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_EQ(popup->getCurrentState()->m_ID, ST_Disabled);
    EXPECT_FALSE(popup->IsDisplayed());
    // Hiding a popup never shown tells nobody.
    popup->HidePopup();
    // A second of updates on a disabled popup must not send a "close" either.
    run(*popup, 1.0f);
    EXPECT_TRUE(m_events.m_tags.empty());

    popup->DisplayPopup(Popup::DEFAULT_DURATION);
    EXPECT_EQ(m_events.m_tags, std::vector<std::string>{"open"});
    // DEFAULT_DURATION is a request for the popup's own default, which is 5 s here, and not a
    // length in itself.
    EXPECT_EQ(popup->getTimerDuration(), 5.0f);
    EXPECT_EQ(popup->getCurrentState()->m_ID, ST_Enabled);
    // 4.9 s is just short of the 5 s limit, and the 0.2 s that follow bring the total to 5.1 s and
    // cross it.
    run(*popup, 4.9f);
    EXPECT_TRUE(popup->IsDisplayed());
    run(*popup, 0.2f);
    EXPECT_FALSE(popup->IsDisplayed());
    EXPECT_FALSE(popup->isEnabled());
    // -1 is the timer's idle value, which is how a later update tells that nothing is being
    // counted.
    EXPECT_EQ(popup->getCurrentTimerValue(), -1.0f);
    // Neither more updates nor an explicit hide may send a second "close" for the same showing.
    run(*popup, 2.0f);
    popup->HidePopup();
    EXPECT_EQ(m_events.m_tags, (std::vector<std::string>{"open", "close"}));

    // A popup enabled by other means than showing it has nothing to count
    // and hides on its next update; a given duration wins over the default.
    popup->setEnable(true);
    // The timer is still idle from the first showing, so a single frame is enough to hide the
    // popup. This sends a "close" that has no "open" before it.
    popup->Update(1.0f / 60.0f);
    EXPECT_FALSE(popup->isEnabled());
    popup->DisplayPopup(2.0f);
    EXPECT_EQ(popup->getTimerDuration(), 2.0f);
    run(*popup, 2.1f);
    EXPECT_FALSE(popup->IsDisplayed());
    // The first pair is the 5 s showing, the lone "close" is the popup that was merely enabled,
    // and the last pair is the 2 s showing.
    EXPECT_EQ(m_events.m_tags, (std::vector<std::string>{"open", "close", "close", "open", "close"}));
}

TEST_F(GvxPopupTest, OnlyPlayerZerosValidationSkipsASkippablePopupAfterItsMinimum)
{
    Popup* popup = add<Popup>("popup");
    popup->m_skippable = 1;
    popup->DisplayPopup(Popup::DEFAULT_DURATION);
    // Half a second is inside the minimum display time, so the confirmation that follows is
    // refused. The next run brings the total to about 1.5 s, past the minimum.
    run(*popup, 0.5f);
    validate(*popup, 0);
    EXPECT_TRUE(popup->IsDisplayed()) << "inside its first second";
    run(*popup, 1.0f);
    // Three inputs that must be refused although the minimum has passed: the right action from
    // player 1, then two wrong actions from player 0.
    validate(*popup, 1);
    popup->receiveInput(0, StringID(UIMenuManager::s_MenuBack), Pad_Invalid);
    popup->receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
    EXPECT_TRUE(popup->IsDisplayed()) << "another player, another action";
    validate(*popup, 0);
    EXPECT_FALSE(popup->IsDisplayed());
    EXPECT_EQ(m_events.m_tags, (std::vector<std::string>{"open", "close"}));

    // The flag is left at its default here. At 2 s the minimum is over and the input is the
    // accepted one, so only the flag can explain the refusal. The event history is compared before
    // this point because both popups report to the same listener.
    Popup* fixed = add<Popup>("fixed");
    fixed->DisplayPopup(Popup::DEFAULT_DURATION);
    run(*fixed, 2.0f);
    validate(*fixed, 0);
    EXPECT_TRUE(fixed->IsDisplayed()) << "a popup that is not skippable";
}

TEST_F(GvxPopupTest, RecapPanelsTakeThePlayersDancingAndAreResetWhenItHides)
{
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    game.connectPlayer(QK_Player(PLAYER_1, COACH_1, 1, false));
    // Player 0 alone is put in game; player 1 is connected but keeps the state it was built with.
    game.getPlayerByIndex(0).m_state = QK_Player::PLAYER_INGAME;
    Popup* popup = add<Popup>("popup");
    // The flags count from 1 and the players from 0, so "Player_1" is the panel of player index 0.
    QK_PlayerRecapComponent* panels[3] = {addElement<QK_PlayerRecapComponent>(*popup, "Player_1"),
                                          addElement<QK_PlayerRecapComponent>(*popup, "Player_2"),
                                          addElement<QK_PlayerRecapComponent>(*popup, "Player_3")};
    popup->initAllPlayerRecapElements();
    EXPECT_EQ(panels[0]->m_fromGVX, 1);
    EXPECT_EQ(panels[0]->m_playerId, PLAYER_0);
    // Player 1 is not dancing; index 2 is the player count itself.
    for (QK_PlayerRecapComponent* idle : {panels[1], panels[2]})
    {
        EXPECT_EQ(idle->m_fromGVX, 0);
        EXPECT_EQ(idle->m_playerId, PLAYER_NONE);
    }
    // The panel was filled by the direct call above, so what is tested here is that hiding clears
    // its player again.
    popup->DisplayPopup(Popup::DEFAULT_DURATION);
    popup->HidePopup();
    EXPECT_EQ(panels[0]->m_playerId, PLAYER_NONE);
}

TEST_F(GvxPopupTest, TheAvatarPopupStaysUntilItsOwnerHidesIt)
{
    auto* popup = add<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>("avatar");
    // Made skippable so that the confirmation below shows this popup ignoring a skip that the
    // plain popup would accept.
    popup->m_skippable = 1;
    // No anchor element: nothing is spawned, the popup still shows.
    popup->DisplayPopup(12ull, 1.0f);
    EXPECT_EQ(popup->getTimerDuration(), 5.0f) << "the duration given is not used";
    // Ten seconds is twice the duration, yet the timer must still read its full 5 s afterwards: it
    // is set but not counted down.
    run(*popup, 10.0f);
    validate(*popup, 0);
    EXPECT_TRUE(popup->IsDisplayed());
    EXPECT_EQ(popup->getCurrentTimerValue(), 5.0f);
    EXPECT_EQ(m_events.m_tags, std::vector<std::string>{"open"});
    popup->HidePopup();
    EXPECT_FALSE(popup->IsDisplayed());
    EXPECT_EQ(m_events.m_tags, (std::vector<std::string>{"open", "close"}));
}

TEST_F(GvxPopupTest, TheBannerRevealsAnArrivedFlagOnceAndNotACancelledOne)
{
    using Banner = QK_UIWidgetGroupMenu_GVX_Notification;
    Banner* banner = add<Banner>("banner");
    // Without the menu-asset manager nothing is asked for, and nothing
    // arrives: the banner waits and shows no flag.
    banner->loadFlagAsset(3);
    EXPECT_EQ(banner->m_flag.m_asset, nullptr);
    EXPECT_EQ(banner->m_tryToLoadAsset, 1);
    // A notification that carries no asset must leave the request pending.
    banner->assetNotify(nullptr);
    run(*banner, 1.0f);
    EXPECT_EQ(banner->m_tryToLoadAsset, 1);

    // The label history is not cleared in this test, so the count is a running total. It has to
    // stay at 1 in the last check, not fall back to 0.
    auto reveals = [banner] {
        int count = 0;
        for (const String8& label : banner->getLabelHistory())
            count += label == String8("FlagCountry") ? 1 : 0;
        return count;
    };
    // The flag put on the banner is revealed on the next update, once.
    banner->m_flag.m_loaded = 1;
    // About sixty updates give one reveal, because the first of them also drops the pending
    // request.
    run(*banner, 1.0f);
    EXPECT_EQ(reveals(), 1);
    EXPECT_EQ(banner->m_tryToLoadAsset, 0);

    // Loading raises the request again and cancelling drops it, so the loaded mark set next has no
    // request to answer and reveals nothing.
    banner->loadFlagAsset(4);
    banner->cancelLoadingFlagAsset();
    banner->m_flag.m_loaded = 1;
    run(*banner, 1.0f);
    EXPECT_EQ(reveals(), 1);
    banner->onBecomeInactive();
    EXPECT_EQ(banner->m_flag.m_loaded, 0);
    EXPECT_EQ(banner->m_flag.m_asset, nullptr);
}

// What the cooker writes for a popup and for a ranking-line entry's rows is
// what the game reads.
TEST_F(GvxPopupTest, TheCookersPopupAndRowsAreReadByTheGame)
{
    // The reader below captures this buffer by reference, so each read sees the result of the
    // latest cook.
    std::vector<u8> bytes;
    std::string error;
    ObjectFactory components("CookedGvxComponents");
    components.RegisterObject<Popup>();
    components.RegisterObject<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>();
    // Swaps in a components factory that knows just the two popup classes, reads the bytes into a
    // fresh actor and puts the previous factory back. The factory is global, so the restore must
    // be reached on each path; the check inside is an EXPECT, which does not leave early.
    auto read = [&components, &bytes](const char* name) {
        ObjectFactory* previous = ActorComponent::getComponentsFactory();
        ActorComponent::setComponentsFactory(&components);
        QANTest::ActorPtr out = QANTest::newActor(name);
        ArchiveMemory archive(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        out->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_FALSE(reader.hasError());
        ActorComponent::setComponentsFactory(previous);
        return out;
    };
    ASSERT_TRUE(QANTools::cookActorInstance("actor p ui/plain.tpl\n"
                                            "widget QK_UIWidgetGroupMenu_GVX_Popup duration=3.5 minDuration=0.5 "
                                            "skippable=1 tag=Join\n",
                                            bytes, error))
            << error;
    // The actor has to stay in scope while the component pointer taken from it is used.
    QANTest::ActorPtr cooked = read("p");
    const Popup* popup = cooked->GetComponent<Popup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_defaultDuration, 3.5f);
    EXPECT_EQ(popup->m_minDuration, 0.5f);
    EXPECT_EQ(popup->m_skippable, 1);
    EXPECT_EQ(popup->m_tag, StringID("Join"));
    // No key is given for this widget, so the 5 s read back is the default.
    ASSERT_TRUE(QANTools::cookActorInstance("actor a ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked\n",
                                            bytes, error))
            << error;
    QANTest::ActorPtr avatar = read("a");
    ASSERT_NE(avatar->GetComponent<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>(), nullptr);
    EXPECT_EQ(avatar->GetComponent<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>()->m_defaultDuration, 5.0f);

    ObjectFactory templates("CookedGvxTemplates");
    templates.RegisterObject<QK_UIWidgetGroupMenu_RacelinePlayer_Template>();
    // The three numbers of "rows" are, in order, the first row's X, its Y and the vertical step
    // between rows.
    Actor_Template* t = QANTest::cookAndReadActor("class Actor_Template\n"
                                                  "component QK_UIWidgetGroupMenu_RacelinePlayer_Template mode=5 "
                                                  "rows=90,180,60\n",
                                                  QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(t, nullptr) << error;
    ASSERT_EQ(t->m_components.size(), 1u);
    const auto* rows = DynamicCast<QK_UIWidgetGroupMenu_RacelinePlayer_Template>(t->m_components[0]);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->m_racelineFirstPosX, 90.0f);
    EXPECT_EQ(rows->m_racelineFirstPosY, 180.0f);
    EXPECT_EQ(rows->m_racelineOffsetY, 60.0f);
    // The template was read outside any database entry held by the fixture, so the test gives it
    // back itself.
    TemplateDatabase::destroyTemplate(t);

    // One refusal of each kind: a zero duration, a value that is not a number, a flag other than 0
    // or 1, and a popup key on a widget that does not take it.
    for (const char* bad : {"actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_GVX_Popup duration=0\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_GVX_Popup minDuration=x\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_GVX_Popup skippable=2\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_RacelinePlayer duration=3\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

} // namespace QK_GvxPopupTestImpl
