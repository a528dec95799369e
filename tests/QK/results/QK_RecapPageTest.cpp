// The results page on bare actors (no tape case: its entry is over at
// once, its cues are played by the test): panels found by name among its
// children and revealed by place, the winner, and the continue button
// held until the progression widget has shown what changed.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "engine/actors/ActorTestSupport.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Progression.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "core/misc/StopWatch.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "DataCook.h"
#include "RecapTestSupport.h"
#include "app/CookedActorTemplate.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/tapes/clips/GameplayEventClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Exercises the results page from entry to exit: who wins, which panel a cue reveals, when the
// continue button opens, and what a visit grants and measures. The fixture puts scored players
// into the game manager and builds the page with child widgets; both must exist before
// onEnterBegin. Tests then drive the page by hand through cue(), onEvent and Update, and
// onExitBegin ends the visit. Two further tests cook data to bytes and read it back, one of them
// with damaged bytes. Page and widgets lean on shared managers, so actors are cleared before those
// are destroyed.
struct Dancer
{
    QK_PlayerId id;
    f32 score;
};

class RecapPageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameStatsManager::create();
    }
    void TearDown() override
    {
        // The widget is told it is inactive while its actor and the stats manager still exist;
        // after the clear below this pointer must not be used.
        if (m_progression)
            m_progression->onBecomeInactive();
        m_actors.clear();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    void dancers(const std::vector<Dancer>& list)
    {
        m_game.getPlayerVector().clear();
        for (const Dancer& d : list)
        {
            // The coach is the same for all of them, since places here come from the scores and
            // not from sides.
            m_game.connectPlayer(QK_Player(d.id, QK_CoachId(0), u64(d.id), false));
            QK_Player* player = m_game.getPlayerById(d.id);
            player->m_state = QK_Player::PLAYER_INGAME;
            player->m_songScore = d.score;
        }
    }
    // The page with its three panels (a decoy named like the first panel
    // comes first: the last match wins), the winner panel, a continue
    // button and, when asked, the progression widget.
    QK_UIPage_Recap* page(bool withProgression)
    {
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Recap();
        Actor& pageActor = addActor("UI_PageRecap", m_page);
        // The decoy is given a player of its own and stays out of m_panels, which holds just the
        // panels the page should pick.
        addGroup<QK_PlayerRecapComponent>(QK_UIPage_Recap::s_panelNames[0], &pageActor)->setPlayerID(PLAYER_3);
        for (const char* name : QK_UIPage_Recap::s_panelNames)
            m_panels.push_back(addGroup<QK_PlayerRecapComponent>(name, &pageActor));
        addGroup<QK_WinnerPlayerRecapComponent>(QK_UIPage_Recap::s_winnerName, &pageActor);
        m_continue = addGroup<QK_UIWidgetGroupMenu_ChangePage>("continue", &pageActor);
        // The load hook is called by hand on this bare actor, before a test enters the page and
        // reads the button's current state.
        m_continue->onActorLoaded(HotReloadType(0));
        if (withProgression)
        {
            m_progression = addGroup<QK_UIWidgetGroup_Progression>("progression", &pageActor);
            m_progression->GetActor()->onBecomeActive();
        }
        return m_page;
    }
    static void cue(QK_UIPage_Recap& page, GameplayEventType type)
    {
        // A clip on the stack is enough, as the page handles the cue within the call. The type is
        // the one field set, and the other arguments are null.
        GameplayEventClip clip;
        clip.m_eventType = type;
        page.onGameplayEventStart(nullptr, &clip, nullptr);
    }
    std::vector<QK_PlayerId> shown() const
    {
        std::vector<QK_PlayerId> out;
        // A null panel becomes -2, so the tables can tell a panel the page does not have from one
        // that is there without a player.
        for (u32 i = 0; i < QK_UIPage_Recap::s_maxPanels; ++i)
            out.push_back(m_page->getPanel(i) ? m_page->getPanel(i)->m_playerId : QK_PlayerId(-2));
        return out;
    }

    QK_GameManager m_game;
    static QK_GameStatsManager& stats() { return *QK_GameStatsManager::getptr(); }
    QK_UIPage_Recap* m_page = nullptr;
    std::vector<QK_PlayerRecapComponent*> m_panels;
    QK_UIWidgetGroupMenu_ChangePage* m_continue = nullptr;
    QK_UIWidgetGroup_Progression* m_progression = nullptr;
};

constexpr QK_PlayerId NONE = PLAYER_NONE;
// Has to stay the same value that shown() puts in for a missing panel.
constexpr QK_PlayerId ABSENT = QK_PlayerId(-2);

TEST_F(RecapPageTest, PanelsOnePerDancerRevealedByPlaceInPlayerIdOrder)
{
    // There are as many panels as dancers, up to three, and the dancers who did not win fill them
    // in player-id order. With 0, 1 and 3 dancing and 3 winning, panel 0 belongs to player 0 and
    // panel 1 to player 1. The cue for second place picks player 1 by score (0.6 against 0.3), so
    // panel 1 is revealed and panel 0 stays without a player until the cue for third place. The
    // winner takes none of these panels, hence the NONE at the end.
    const struct
    {
        const char* what;
        std::vector<Dancer> dancers;
        const char* enter;
        QK_PlayerId winner;
        std::vector<GameplayEventType> cues;
        std::vector<QK_PlayerId> panels;
    } cases[] = {
            {"two: the other one in panel 0", {{PLAYER_0, 0.4f}, {PLAYER_1, 0.7f}}, "ENTER_FORWARD_2P", PLAYER_1,
             {GameplayEventType::ShowPlayer_2}, {PLAYER_0, NONE, ABSENT}},
            {"0, 1, 3 with 3 winning and 1 ahead of 0: second place first",
             {{PLAYER_0, 0.3f}, {PLAYER_1, 0.6f}, {PLAYER_3, 0.9f}}, "ENTER_FORWARD_3P", PLAYER_3,
             {GameplayEventType::ShowPlayer_2}, {NONE, PLAYER_1, NONE}},
            {"then third place", {{PLAYER_0, 0.3f}, {PLAYER_1, 0.6f}, {PLAYER_3, 0.9f}}, "ENTER_FORWARD_3P", PLAYER_3,
             {GameplayEventType::ShowPlayer_2, GameplayEventType::ShowPlayer_3}, {PLAYER_0, PLAYER_1, NONE}},
            {"a fourth place among three reveals nothing", {{PLAYER_0, 0.3f}, {PLAYER_1, 0.6f}, {PLAYER_3, 0.9f}},
             "ENTER_FORWARD_3P", PLAYER_3, {GameplayEventType::ShowPlayer_4}, {NONE, NONE, NONE}},
            {"everybody at 0: player 0 wins", {{PLAYER_0, 0.0f}, {PLAYER_1, 0.0f}}, "ENTER_FORWARD_2P", PLAYER_0,
             {GameplayEventType::ShowPlayer_2}, {PLAYER_1, NONE, ABSENT}},
            {"one dancer", {{PLAYER_2, 0.5f}}, "ENTER_FORWARD_1P", PLAYER_2, {GameplayEventType::ShowPlayer_2},
             {NONE, ABSENT, ABSENT}},
            {"nobody", {}, "ENTER_FORWARD_1P", PLAYER_0, {}, {ABSENT, ABSENT, ABSENT}},
    };
    // One page serves all the cases, so an entry must not keep panels or players from the visit
    // before.
    QK_UIPage_Recap* p = page(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dancers(c.dancers);
        // Winner, entry label and panel list are settled here; the cues below merely reveal what
        // entry has worked out.
        p->onEnterBegin();
        EXPECT_EQ(p->getEnterAnim(), String8(c.enter));
        EXPECT_EQ(p->getWinner(), c.winner);
        for (GameplayEventType type : c.cues)
            cue(*p, type);
        EXPECT_EQ(shown(), c.panels);
        // The jingle's cue gives the winner panel its player.
        cue(*p, GameplayEventType::LaunchSound);
        EXPECT_EQ(p->getWinnerPanel()->m_playerId, c.winner);
        p->onExitBegin();
        // Leaving drops the panel list, which is what lets the next case start with fewer dancers
        // and find ABSENT in the right places.
        EXPECT_EQ(p->getPanel(0), nullptr);
    }
}

TEST_F(RecapPageTest, EqualBestScoresDrawTheSameWinnerInTwoSeededRuns)
{
    QK_UIPage_Recap* p = page(false);
    std::vector<QK_PlayerId> runs[2];
    for (auto& run : runs)
    {
        // The same seed before each run makes the eight draws repeat. Without it the second run
        // would carry on from where the first left the generator, and the two lists could differ.
        m_game.seedRandom(11);
        for (int i = 0; i < 8; ++i)
        {
            // Leaving the page takes the dancers out of the game.
            dancers({{PLAYER_0, 0.7f}, {PLAYER_1, 0.7f}, {PLAYER_2, 0.7f}, {PLAYER_3, 0.2f}});
            p->onEnterBegin();
            run.push_back(p->getWinner());
            p->onExitBegin();
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Player 3, at 0.2, must stay out of the draw; the three at 0.7 may come up in whatever order
    // the seed gives.
    for (QK_PlayerId winner : runs[0])
        EXPECT_TRUE(winner == PLAYER_0 || winner == PLAYER_1 || winner == PLAYER_2) << winner;
    // A draw, not always the first of them.
    EXPECT_NE(std::count(runs[0].begin(), runs[0].end(), runs[0][0]), 8);
    // Checked after the last exit: the player is still connected, but no longer in game and
    // without a coach.
    EXPECT_EQ(m_game.getPlayerById(PLAYER_0)->m_state, QK_Player::PLAYER_CONNECTED);
    EXPECT_EQ(m_game.getPlayerById(PLAYER_0)->m_coachId, COACH_NONE);
}

TEST_F(RecapPageTest, ContinueWaitsForTheProgressionWidget)
{
    // The page is built anew for both settings, the one without the widget first, so no
    // progression widget is alive when the actors are cleared here.
    for (bool withWidget : {false, true})
    {
        SCOPED_TRACE(withWidget ? "with the widget" : "without it");
        m_actors.clear();
        m_panels.clear();
        // page(false) does not touch this pointer, and the update loop and TearDown both test it,
        // so it is reset along with the actors.
        m_progression = nullptr;
        dancers({{PLAYER_0, 0.8f}});
        QK_UIPage_Recap* p = page(withWidget);
        // The summary as it stood before the song: counting again (no
        // catalogue here: zeros) changes the stars and the avatars only.
        ProgressionStats before;
        before.m_nbStarsOwned = 3;
        before.m_nbAvatarUnlocked = 2;
        before.m_nbSongPlayed = before.m_nbMapUnlocked = 0;
        // Has to be stored before entry, so that the new count has older numbers to differ from:
        // stars go from 3 to 0 and avatars from 2 to 0, while songs and maps stay at 0 and get no
        // label.
        stats().setProgressionStats(before);
        p->onEnterBegin();
        EXPECT_EQ(m_continue->getCurrentState()->m_ID, ST_Disabled);
        // Set by hand so that the check for 0 after the loop proves the page lifts the block when
        // it enables the button.
        p->m_blockInputs = 1;
        QK_UIEventBase ready(QK_UIEventBase::s_RecapMojoReady, ObjectRef());
        p->onEvent(&ready);
        int frames = 0;
        // The count rises after the body, so it ends as the number of updates made. The limit of
        // 20 turns a button that never comes into a failed check instead of an endless loop.
        for (; frames < 20 && !p->isContinueEnabled(); ++frames)
        {
            // The page goes before the widget in a frame, so what the page announces can be shown
            // by the widget in that same frame; the count of 4 depends on this order.
            p->Update(1.0f / 60.0f);
            if (m_progression)
                m_progression->Update(1.0f / 60.0f);
        }
        EXPECT_TRUE(p->isContinueEnabled());
        EXPECT_EQ(m_continue->getCurrentState()->m_ID, ST_Enabled);
        EXPECT_EQ(p->m_blockInputs, 0);
        if (withWidget)
        {
            // The page announces in frame 1 (the widget shows itself), stars
            // in frame 2, avatars in frame 3; the queue is empty and no tape
            // plays, so the button comes in frame 4, as the widget hides.
            EXPECT_EQ(labels(*m_progression), (std::vector<std::string>{"ENABLE", "GET_STARS", "GET_AVATAR", "DISABLE"}));
            EXPECT_EQ(frames, 4);
        }
        else
            EXPECT_EQ(frames, 1);
        // With no widget to wait for, the first update after the ready event already enables the
        // button.
        p->onExitBegin();
    }
}

TEST_F(RecapPageTest, LeavingEarlyStillGrantsTheHighlightBonusOncePerVisit)
{
    // The song just danced, pushed by the content advisor in the classic mode.
    QK_SongDatabase::create();
    QK_MojoManager::create();
    QK_ContentAdvisor::create();
    QK_SongDescTemplate song;
    song.m_mapName = "Korvel";
    song.m_QKVersion = 5;
    QK_SongDescTemplate::GameModeDesc classic;
    classic.m_mode = SongGameMode_Classic;
    song.m_gameModes.push_back(classic);
    // The template is filled by hand, so its load hook is run here, after the mode has been added
    // and before the song is registered.
    song.onTemplateLoaded(0);
    auto component = std::make_unique<QK_SongDescComponent>();
    component->setTemplate(&song);
    // The database is given a bare pointer while the test keeps ownership, so the component must
    // be unregistered before it goes out of scope.
    ASSERT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(component.get(), 1));
    QK_SongDatabaseEntry* entry = QK_SongDatabase::getptr()->getSongEntry(String8("Korvel"), SongGameMode_Max, SongVersion_Any);
    ASSERT_NE(entry, nullptr);
    m_game.setCurrentSongEntry(entry, 0);
    // The current mode has to agree with the classic mode the song is pushed under, since the
    // bonus is for dancing what was pushed.
    m_game.setCurrentGameplayModule(EGameModule_GP_Classic);
    QK_ContentAdvisor& advisor = *QK_ContentAdvisor::get();
    QK_ContentAdvisor::QK_ActionChoice choice(QK_ContentAdvisor::ACTIONTYPE_RANDOMSONG, 0);
    QK_ContentAdvisor::QK_ContentPushed pushed(entry, SongGameMode_Classic, 0, QK_ContentAdvisor::BUTTONID_INVALID, &choice);
    QK_MojoManager& mojo = *QK_MojoManager::getptr();
    // Counts one kind of gain, so the points added as a song score do not show up in the result.
    const auto highlightGains = [&mojo] {
        u32 count = 0;
        for (const stMojoGain& gain : mojo.getMojoGainsSinceLastSongStart())
            count += gain.m_type == eMojoGainType_FollowingHighlight ? 1u : 0u;
        return count;
    };

    const struct
    {
        const char* what;
        u32 earned;
        u32 bonuses;
        bool stillPushed;
    } cases[] = {{"mojo earned: the bonus, and the song is no longer pushed", 5, 1, false},
                 {"nothing earned: no bonus, still pushed", 0, 0, true}};
    QK_UIPage_Recap* p = page(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        advisor.addContent(pushed);
        // Starts the list of gains afresh. The first case ends with two bonuses in it, and the
        // second can expect 0 only because of this call.
        mojo.notifySongStart();
        // With 0 earned, addMojo is not called at all, so the list of gains is truly empty and not
        // holding a gain of 0.
        if (c.earned)
            mojo.addMojo(c.earned, eMojoGainType_SongPlayerScore, PLAYER_0);
        dancers({{PLAYER_0, 0.8f}});
        p->onEnterBegin();
        // Left before the page updated once.
        p->onExitBegin();
        EXPECT_EQ(highlightGains(), c.bonuses);
        EXPECT_EQ(advisor.isSongEntryPushed(entry, 0, SongGameMode_Classic) != 0, c.stillPushed);
        // A second visit to the same song: the bonus is not given twice.
        advisor.addContent(pushed);
        dancers({{PLAYER_0, 0.8f}});
        p->onEnterBegin();
        p->Update(1.0f / 60.0f);
        p->onExitBegin();
        // With 5 earned the count goes from 1 to 2: the update and the exit of the second visit
        // add one bonus between them, not two. With nothing earned it stays 0.
        EXPECT_EQ(highlightGains(), c.bonuses + (c.earned ? 1u : 0u)) << "one bonus per visit";
        // The case without mojo leaves its song pushed, so the advisor is emptied to give the next
        // case a clean start.
        advisor.clear();
    }
    // Done here and not left to TearDown, because the managers this test created are destroyed
    // right after and the page should be gone by then.
    m_actors.clear();
    QK_ContentAdvisor::destroy();
    QK_MojoManager::destroy();
    QK_SongDatabase::getptr()->unregisterSongDesc(component.get());
    QK_SongDatabase::destroy();
}

// Kept at file level because StopWatch takes a plain function pointer, which can carry no state of
// its own.
f64 s_clockSeconds = 0.0;
f64 fakeClock()
{
    return s_clockSeconds;
}

TEST_F(RecapPageTest, TheMojoCountUpComesBeforeTheProgressionAndTheVisitIsTimed)
{
    QK_MojoManager::create();
    QK_TrackingTagsCollection tags;
    // Installed before entry, so that the start and the stop of the visit's timer are read from
    // the same clock.
    StopWatch::setTimeFunction(&fakeClock);
    // A start other than 0 shows that the timer takes a difference: it stops at 100.875 and must
    // report 0.875, not the clock's reading.
    s_clockSeconds = 100.0;
    QK_MojoManager& mojo = *QK_MojoManager::getptr();
    mojo.notifySongStart();
    mojo.addMojo(2, eMojoGainType_SongPlayerScore, PLAYER_0);
    dancers({{PLAYER_0, 0.8f}});
    QK_UIPage_Recap* p = page(false);
    // The counter joins the page before entry, and its text box is there before its load is
    // finalised.
    auto* counter = addGroup<QK_UIWidgetGroupMenu_Mojo>("mojo", p->GetActor());
    addTextElement(*counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_TXT_FLAG);
    counter->onFinalizeLoad();
    TrackingTagAttrib_TimeSpan& visit = *tags.tagPlayerRecap.m_TSCORE;
    p->onEnterBegin();
    EXPECT_TRUE(visit.isRunning());
    QK_UIEventBase ready(QK_UIEventBase::s_RecapMojoReady, ObjectRef());
    p->onEvent(&ready);
    // Eighth-second frames: a point every third frame.
    std::vector<std::string> shownWhenProgressing;
    int frames = 0;
    for (; frames < 20 && !p->isContinueEnabled(); ++frames)
    {
        // The clock moves before the page updates, so when the button comes in the seventh frame
        // the time spent is already 7 times 0.125.
        s_clockSeconds += 0.125;
        p->Update(0.125f);
        counter->Update(0.125f);
    }
    EXPECT_TRUE(p->isContinueEnabled());
    EXPECT_EQ(textOf(*counter, QK_UIWidgetGroupMenu_Mojo::MOJO_LABEL_TXT_FLAG), "2");
    EXPECT_EQ(frames, 7) << "two points counted in six frames; the seventh runs the bonus, the progression and the button";
    p->onExitBegin();
    EXPECT_FALSE(visit.isRunning());
    // An eighth of a second is exact in binary, so the seven steps add up without rounding.
    EXPECT_DOUBLE_EQ(visit.getValue(), 0.875) << "seven frames of an eighth of a second";
    EXPECT_EQ(visit.getWholeUnits(), 0) << "whole minutes";
    EXPECT_EQ(labels(*counter).back(), "RAISE_OFF");
    counter->onStartDestroy();
    // Takes the fake clock out again, since the function is shared by the whole process and would
    // freeze the time for later tests.
    StopWatch::setTimeFunction(nullptr);
    m_actors.clear();
    QK_MojoManager::destroy();
}

TEST_F(RecapPageTest, AnAccountRewardReachesEveryPopupOnThePage)
{
    dancers({{PLAYER_0, 0.8f}});
    QK_UIPage_Recap* p = page(false);
    std::vector<QK_VortaPopup*> popups;
    for (const char* name : {"popup", "popup@1"})
    {
        popups.push_back(new (MemoryId::mId_Gameplay) QK_VortaPopup());
        // Both popups are children of the page's actor, and each gets a tape case on its own actor
        // before the page is entered.
        addActor(name, popups.back(), p->GetActor()).AddComponent(new (MemoryId::mId_Gameplay) TapeCase_Component(), 0);
    }
    // Made in the same way but without a parent, so it shows that the reward is passed to the
    // page's children and not to popups at large.
    auto* elsewhere = new (MemoryId::mId_Gameplay) QK_VortaPopup();
    addActor("not on the page", elsewhere).AddComponent(new (MemoryId::mId_Gameplay) TapeCase_Component(), 0);
    p->onEnterBegin();
    QK_TriggerVortaReward reward(QK_TriggerVortaReward::eFiveStars);
    // The event goes to the page alone, so a popup can learn of the reward only through it.
    p->onEvent(&reward);
    for (const QK_VortaPopup* popup : popups)
    {
        EXPECT_TRUE(popup->isDisplayed());
        EXPECT_EQ(popup->m_rewardType, QK_TriggerVortaReward::eFiveStars);
    }
    EXPECT_FALSE(elsewhere->isDisplayed());
    p->onExitBegin();
}

// The data cooker writes the results' templates without the game's
// classes; the game's factory makes its own page and widgets of them.
TEST(RecapCookedData, TemplatesReadBackAsTheGamesPageAndWidgets)
{
    // A local factory with just these six types: the cooked text names nothing else, and a name
    // that does not match would leave the read without its component.
    ObjectFactory templates("RecapTemplates");
    templates.RegisterObject<QK_UIPage_Recap_Template>();
    templates.RegisterObject<QK_PlayerRecapComponent_Template>();
    templates.RegisterObject<QK_WinnerPlayerRecapComponent_Template>();
    templates.RegisterObject<QK_UIWidgetGroup_Progression_Template>();
    templates.RegisterObject<QK_VortaPopup_Template>();
    templates.RegisterObject<QK_AvatarAnchor_Template>();
    std::string error;
    // The order of the component lines fixes the order of m_components, and the indexes below
    // count on it.
    Actor_Template* actor = QANTest::cookAndReadActor(
            "class Actor_Template\ncomponent QK_UIPage_Recap_Template\ncomponent QK_PlayerRecapComponent_Template mode=0\n"
            "component QK_WinnerPlayerRecapComponent_Template\ncomponent QK_UIWidgetGroup_Progression_Template\n"
            "component QK_VortaPopup_Template\ncomponent QK_AvatarAnchor_Template\n",
            QANTools::TemplateForm::LoadInPlace, templates, error);
    // Stops the test here on failure, as the lines below read through the pointer.
    ASSERT_NE(actor, nullptr) << error;
    ASSERT_EQ(actor->m_components.size(), 6u);
    std::vector<ActorComponent*> made;
    // Each template makes its own runtime component, so the casts below prove the pairing of
    // template and component class.
    for (const ActorComponent_Template* t : actor->m_components)
        made.push_back(t->createComponent());
    EXPECT_NE(DynamicCast<QK_UIPage_Recap>(made[0]), nullptr);
    EXPECT_NE(DynamicCast<QK_PlayerRecapComponent>(made[1]), nullptr);
    // Index 1 is the player panel, the one component given mode=0; the value is read through the
    // shared base template.
    EXPECT_EQ(s32(static_cast<const QK_UIWidgetGroup_Template*>(actor->m_components[1])->m_modeType), 0);
    EXPECT_NE(DynamicCast<QK_WinnerPlayerRecapComponent>(made[2]), nullptr);
    EXPECT_NE(DynamicCast<QK_UIWidgetGroup_Progression>(made[3]), nullptr);
    EXPECT_NE(DynamicCast<QK_VortaPopup>(made[4]), nullptr);
    EXPECT_NE(DynamicCast<QK_AvatarAnchor>(made[5]), nullptr);
    // The components were made outside an actor, so the test deletes them itself, and does so
    // before the template they came from.
    for (ActorComponent* component : made)
        deleteCategory(component);
    TemplateDatabase::destroyTemplate(actor);

    // Scenes place the widgets with their elements.
    std::vector<u8> bytes;
    EXPECT_TRUE(QANTools::cookActorInstance("actor p ui/panel.tpl\nwidget QK_PlayerRecapComponent box=300,80\n"
                                            "element path=ui/name.tpl name=name flag=Player_Name\n",
                                            bytes, error))
            << error;
    EXPECT_TRUE(QANTools::cookActorInstance("actor w ui/panel.tpl\nwidget QK_WinnerPlayerRecapComponent\n", bytes, error))
            << error;
    EXPECT_TRUE(QANTools::cookActorInstance("actor g ui/panel.tpl\nwidget QK_UIWidgetGroup_Progression\n"
                                            "element path=ui/count.tpl flag=UI_TXT_TOTAL_STARS\n",
                                            bytes, error))
            << error;
    // The same box field is accepted above for the player panel, so the refusal comes from the
    // kind of widget and not from the field.
    EXPECT_FALSE(QANTools::cookActorInstance("actor g ui/panel.tpl\nwidget QK_UIWidgetGroup_Progression box=3,3\n",
                                             bytes, error))
            << "a progression widget is no menu widget";

    // A page naming its coach picture is the results page's data.
    ASSERT_TRUE(QANTools::cookActorInstance("actor r ui/page.tpl\npage cursor=2 coach=ui_recap_coach\n", bytes, error))
            << error;
    ObjectFactory components("RecapComponents");
    components.RegisterObject<QK_UIPage_Recap>();
    // The components factory is a global setting. It is put back right after the read and before
    // the first ASSERT, so an early return cannot leave it pointing at a local object.
    ObjectFactory* previous = ActorComponent::getComponentsFactory();
    ActorComponent::setComponentsFactory(&components);
    QANTest::ActorPtr read = QANTest::newActor("r");
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    read->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    ActorComponent::setComponentsFactory(previous);
    EXPECT_FALSE(reader.hasError());
    const auto* recap = read->GetComponent<QK_UIPage_Recap>();
    ASSERT_NE(recap, nullptr);
    EXPECT_EQ(recap->m_actorName, String8("ui_recap_coach"));
    EXPECT_EQ(u32(recap->m_cursorActivationType), 2u);
    // An empty coach name and a coach on a radio group are both refused while cooking, so neither
    // reaches a reader.
    for (const char* bad : {"actor r ui/page.tpl\npage coach=\n", "actor r ui/page.tpl\nradiogroup coach=ui_recap_coach\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

TEST_F(RecapPageTest, HostileCookedPagesAreRefused)
{
    const auto cooked = [](const std::string& name) {
        QK_UIPage_Recap page;
        page.m_actorName = String8(name.c_str());
        ArchiveMemory archive(false);
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        page.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        // Copied out because the archive, which holds the written bytes, ends with this call.
        return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
    };
    const std::vector<u8> good = cooked("coach_picture");
    // "coach_picture" has 13 characters, so the length starts 17 bytes before the end: 4 for
    // itself and 13 for the name.
    std::vector<u8> hostile = good;
    // The name's length, the last field's first four bytes, made huge.
    const size_t at = good.size() - 4 - std::string("coach_picture").size();
    // Three of the four bytes are enough in either byte order: the length becomes at least
    // 8355711, with 13 bytes left to read.
    hostile[at] = hostile[at + 1] = hostile[at + 2] = 0x7F;
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
        bool ok;
    } cases[] = {{"whole", good, true},
                 {"a name longer than the record", hostile, false},
                 {"cut in the name", std::vector<u8>(good.begin(), good.end() - 3), false},
                 {"cut before the name", std::vector<u8>(good.begin(), good.begin() + long(at)), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveMemory archive(c.bytes.data(), u32(c.bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        QK_UIPage_Recap page;
        page.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(!reader.hasError(), c.ok);
        // After a failed read the name is not looked at; the error flag is what a caller has to go
        // by.
        if (c.ok)
        {
            EXPECT_EQ(page.m_actorName, String8("coach_picture"));
        }
    }
}

} // namespace
