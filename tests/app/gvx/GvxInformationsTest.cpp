/*
 * Drives the information screen, the party recap popup, the live group overlay and the session
 * recap without a running game. Time, server figures and frame flags are passed in as arguments,
 * so each test steps the clock itself. The fixture installs a module and a mojo manager, and the
 * screens reach their widgets through actor references. For the information screen, enter picks
 * what to show, processFrame or an input moves it on, and m_needToUpdateConnection tells how it
 * leaves. The live group reports through the return value of processFrame instead.
 */
#include "GvxWidgetActors.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Informations.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_LiveGroup.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapScores.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyRecap.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;
using Info = QK_GS_GVX_Informations;
using Recap = QK_UIWidgetGroupMenu_PartyRecap;

// One frame at 60 a second; some of the time tolerances below are multiples of it.
constexpr f32 kFrame = 1.0f / 60;

// The floor's module in the manager's slot, and widgets each on an actor of
// its own, with text elements where a test reads a label.
class GvxInformations : public testing::Test
{
protected:
    // The module manager has to exist before the module can be put in its slot. The fixture keeps
    // a plain pointer to the module and does not delete it itself.
    void SetUp() override
    {
        QK_GameModulesManager::create();
        m_module = new (MemoryId::mId_GameplayMisc) GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
        QK_MojoManager::create();
    }
    // Undoes SetUp in reverse. The widgets go first, while the managers are still there: hiding a
    // recap, for one, can pay mojo.
    void TearDown() override
    {
        m_actors.clear();
        QK_MojoManager::destroy();
        QK_GameModulesManager::destroy();
    }
    template <class T> T* add() { return m_actors.add<T>(); }
    // A text element of `widget` under that flag.
    UITextBox* addText(QK_UIWidgetGroup& widget, const char* flag) { return m_actors.addText(widget, flag); }
    // The screens hold references to actors, not to components, so a widget is passed as the
    // reference of the actor it sits on.
    static ActorRef refOf(const ActorComponent* c) { return ActorRef(c->GetActor()->getRef()); }
    // The gains counted are those since the last song start, so notifySongStart brings this back
    // to 0.
    u32 mojoGains(EMojoGainType type) const
    {
        const vector<stMojoGain>& gains = QK_MojoManager::getptr()->getMojoGainsSinceLastSongStart();
        return u32(std::count_if(gains.begin(), gains.end(), [type](const stMojoGain& g) { return g.m_type == type; }));
    }
    // A stay of one song, ready for its recap.
    void endedStay(u32 countries = 0)
    {
        // The stay lasts 3725 s, below the saved 5000 s, and earns 3 stars, below the saved 10, so
        // it beats neither best. A test that wants a record changes one of these values
        // afterwards. Country ids start at 1 and are appended to those already in the list.
        GVX_PartyStats& stats = m_module->m_currentPartyStats;
        stats.m_ready = 1;
        stats.m_mapsCount = 1;
        stats.m_startTime = 100.0;
        stats.m_endTime = 100.0 + 3725.0;
        stats.m_stars = 3;
        stats.m_savedStars = 10;
        stats.m_savedDuration = 5000.0f;
        for (u32 i = 0; i < countries; ++i)
            stats.m_countriesMet.push_back(i + 1);
    }

    // Widgets handed out by add stay in here until TearDown, so they outlive the screens that
    // refer to them.
    QKGvxTest::WidgetActors m_actors;
    GVX* m_module = nullptr;
};

} // namespace

// Whether entering shows the party recap, the gauge or nothing, how it
// then leaves, and that any visit marks the player as knowing the mode.
TEST_F(GvxInformations, WhatEnteringShows)
{
    // toNext, stars, last and unlocked are passed to makeFacts in that order. Its fifth argument
    // is fixed at 3, the song already known, so 7 counts as a new unlock and 3 does not.
    struct Case
    {
        const char* name;
        int knows;
        int asked;
        f32 toNext, stars, last;
        u64 unlocked;
        bool stayEnded;
        int jauge, recap;
        Info::eNeedToUpdateConnection step;
    };
    // All bits set means that no song was unlocked.
    const u64 none = ~u64(0);
    // The gain is measured against the scale: from 50 to 55 of 100 is exactly 5 % and too little,
    // 55.5 is enough. A new unlock goes before an ended stay, and an ended stay before a big gain.
    // A first visit suppresses the gauge even with a new unlock, but not the recap.
    const Case cases[] = {
        {"a first visit never shows the gauge", 0, 1, 100, 80, 50, 7, false, 0, 0, Info::eNeedToUpdateConnection_GoAndExit},
        {"exactly 5 % is no big gain", 1, 1, 100, 55, 50, none, false, 0, 0, Info::eNeedToUpdateConnection_GoAndExit},
        {"more than 5 % is", 1, 1, 100, 55.5f, 50, none, false, 1, 0, Info::eNeedToUpdateConnection_GoAndWait},
        {"a gain nobody asked about", 1, 0, 100, 80, 50, none, false, 0, 0, Info::eNeedToUpdateConnection_GoAndExit},
        {"a new unlock without a gain", 1, 1, 100, 50, 50, 7, false, 1, 0, Info::eNeedToUpdateConnection_None},
        {"the same song unlocked again", 1, 1, 100, 50, 50, 3, false, 0, 0, Info::eNeedToUpdateConnection_GoAndExit},
        {"an ended stay over a big gain", 1, 1, 100, 80, 50, none, true, 0, 1, Info::eNeedToUpdateConnection_None},
        {"a new unlock over an ended stay", 1, 1, 100, 50, 50, 7, true, 1, 0, Info::eNeedToUpdateConnection_None},
        {"an ended stay on a first visit", 0, 0, 100, 50, 50, none, true, 0, 1, Info::eNeedToUpdateConnection_None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The module is shared by all cases, so whatever an earlier one left in it is reset,
        // including its stay.
        m_module->m_playerKnowsGVX = c.knows;
        m_module->m_hasDataToSave = 0;
        m_module->clearPartyStats();
        if (c.stayEnded)
            endedStay();
        Info screen;
        Recap* recap = add<Recap>();
        screen.m_partyRecapWidget = refOf(recap);
        screen.m_needToDisplayJauge = c.asked;
        screen.enter(Info::makeFacts(c.toNext, c.stars, c.last, c.unlocked, 3), m_module, 0.0);
        EXPECT_EQ(screen.m_needToDisplayJauge, c.jauge);
        EXPECT_EQ(screen.m_needToDisplayRecapPopup, c.recap);
        EXPECT_EQ(recap->IsDisplayed(), c.recap != 0);
        EXPECT_EQ(screen.m_needToUpdateConnection, c.step);
        EXPECT_EQ(m_module->m_playerKnowsGVX, 1);
        // A save is due on a first visit or when something was shown. A player who knows the mode
        // and sees nothing must leave the flag at 0.
        EXPECT_EQ(m_module->m_hasDataToSave != 0, c.knows == 0 || c.jauge || c.recap);
        // The widget lives on after this round's screen, so its popup is closed here.
        recap->HidePopup();
    }
}

// Without an unlock the gauge fills the whole scale in 2.5 s but stops one
// star short, even when the server reports more; it then unpacks and the
// screen goes home.
TEST_F(GvxInformations, GaugeStopsOneStarShortWithoutUnlock)
{
    // Without this the visit would count as a first one and enter would drop the gauge.
    m_module->m_playerKnowsGVX = 1;
    m_module->m_lastNbCurrentStars = 50;
    auto* gauge = add<QK_UIWidgetGroupMenu>();
    UITextBox* label = addText(*gauge, "text_unlockSong");
    Info screen;
    screen.m_jaugeCommunautaire = refOf(gauge);
    screen.m_needToDisplayJauge = 1;
    // The server reports 150 stars on a scale of 100. The target is still 100 - 1 = 99, and the
    // gauge starts from the 50 seen last time, hence the ratio of 0.5.
    screen.enter(Info::makeFacts(100, 150, 50, ~u64(0), 3), m_module, 0.0);
    ASSERT_EQ(screen.m_needToDisplayJauge, 1);
    EXPECT_FLOAT_EQ(screen.m_currentStarsNbToReach, 99.0f);
    EXPECT_FLOAT_EQ(screen.jaugeRatio(), 0.5f);
    // The speed follows from the scale: 100 stars in 2.5 s is 40 a second, so 50 to 99 takes about
    // 1.2 s. The 5 s bound makes a stuck gauge fail instead of hanging the test.
    f32 t = 0.0f;
    while (screen.m_currentJaugeCommunautaireState != Info::JaugeCommunautaireState_Unpacking && t < 5.0f)
    {
        screen.processFrame(kFrame, 0.0);
        t += kFrame;
    }
    // 49 stars at 40 a second, after the frame that starts the filling.
    EXPECT_NEAR(t, 49.0f / 40.0f + kFrame, 2 * kFrame);
    EXPECT_FLOAT_EQ(screen.m_currentStarsNb, 99.0f);
    EXPECT_FLOAT_EQ(screen.jaugeRatio(), 0.99f);
    EXPECT_EQ(label->getLoc(), LocalisationId(Info::LOCID_GVX_STARSTONEWSONG));
    // The history keeps earlier labels, so PACKING can still be found after UNPACKING has followed
    // it.
    const vector<String8>& played = gauge->getLabelHistory();
    EXPECT_NE(std::find(played.begin(), played.end(), String8("PACKING")), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), String8("UNPACKING")), played.end());
    // The unpacking state comes first; the request to go home is checked one frame later.
    screen.processFrame(kFrame, 0.0);
    EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_GoAndExit);
}

// A scale of 0 (no next unlock): the ratio is 0 and the label says so.
TEST_F(GvxInformations, NoNextUnlockShowsRatioZeroAndItsText)
{
    auto* gauge = add<QK_UIWidgetGroupMenu>();
    UITextBox* label = addText(*gauge, "text_unlockSong");
    Info screen;
    screen.m_jaugeCommunautaire = refOf(gauge);
    screen.m_needToDisplayJauge = 1;
    // The fields are set by hand instead of through enter. The target of -1 is the scale of 0 less
    // one star, and the ratio must be exactly 0 rather than the result of dividing 5 by 0.
    screen.m_currentStarsNbToUnlock = 0.0f;
    screen.m_currentStarsNbToReach = -1.0f;
    screen.m_currentStarsNb = 5.0f;
    screen.displayJaugeCommunautaire(kFrame);
    EXPECT_EQ(screen.jaugeRatio(), 0.0f);
    EXPECT_EQ(label->getLoc(), LocalisationId(Info::LOCID_GVX_NONEXTUNLOCK));
}

// An unlocked song the database does not hold: its message waits far away,
// the gauge still fills to the win, and the message's steps end the screen.
TEST_F(GvxInformations, UnlockedSongMissingFromTheDatabase)
{
    m_module->m_playerKnowsGVX = 1;
    auto* gauge = add<QK_UIWidgetGroupMenu>();
    auto* cover = add<QK_UIWidgetGroupMenu_CoverSongVoteGVX>();
    Info screen;
    screen.m_jaugeCommunautaire = refOf(gauge);
    screen.m_messageUnlock = refOf(cover);
    screen.m_needToDisplayJauge = 1;
    // Song 7 is new against the known 3, so the one-star gap does not apply and the gauge may fill
    // all 20 stars. Starting from 0 it uses the full 2.5 s.
    screen.enter(Info::makeFacts(20, 20, 0, 7, 3), m_module, 0.0);
    EXPECT_FALSE(cover->isEnabled());
    EXPECT_EQ(cover->m_locked, 1);
    EXPECT_FLOAT_EQ(cover->getAbsolutePosition().m_x, QK_UIWidgetGroup::QK_UI_farAway.m_x);
    f32 t = 0.0f;
    // No step is requested while the gauge fills or the message shows, so the loop measures the
    // whole visit. The 20 s bound ends it if the request never comes.
    while (screen.m_needToUpdateConnection == Info::eNeedToUpdateConnection_None && t < 20.0f)
    {
        screen.processFrame(kFrame, 0.0);
        t += kFrame;
    }
    EXPECT_EQ(screen.m_currentJaugeCommunautaireState, Info::JaugeCommunautaireState_Win_Playing);
    EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_GoAndExit);
    // 2.5 s of filling, then the 4 s the unlocked song shows.
    EXPECT_NEAR(t, 6.5f, 0.2f);
}

// The drop action of the first player leaves, except once the way home is
// already on (the gauge then ends the screen); other players do nothing.
TEST_F(GvxInformations, DropActionLeavesExceptWhileWaiting)
{
    struct Case
    {
        Info::eNeedToUpdateConnection before;
        QK_PlayerId player;
        Info::eNeedToUpdateConnection after;
    };
    const Case cases[] = {
        {Info::eNeedToUpdateConnection_None, PLAYER_0, Info::eNeedToUpdateConnection_GoAndExit},
        {Info::eNeedToUpdateConnection_GoAndWait, PLAYER_0, Info::eNeedToUpdateConnection_GoAndExit},
        {Info::eNeedToUpdateConnection_Wait, PLAYER_0, Info::eNeedToUpdateConnection_Wait},
        {Info::eNeedToUpdateConnection_None, PLAYER_1, Info::eNeedToUpdateConnection_None},
    };
    Info screen;
    screen.changeStatus(EGSStatus_Active);
    for (const Case& c : cases)
    {
        // The trace number holds the starting step in its tens and the player in its units.
        SCOPED_TRACE(int(c.before) * 10 + int(c.player));
        // One screen serves all the cases, so the step left by the previous one is overwritten.
        screen.m_needToUpdateConnection = c.before;
        screen.receiveInput(c.player, Pad_WiiSideWay, 1.0f, StringID(Info::DROP_ACTION_ID));
        EXPECT_EQ(screen.m_needToUpdateConnection, c.after);
    }
    screen.m_needToUpdateConnection = Info::eNeedToUpdateConnection_None;
    // Same player, pad and step as the first case that leaves, so the action id alone makes the
    // difference.
    screen.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, StringID(0x0B12DD20u));
    EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_None) << "only the drop action";
}

// The party recap leaves after 10 s, or at once when the popup closes.
TEST_F(GvxInformations, PartyRecapEndsAfterTenSecondsOrWhenClosed)
{
    for (bool closed : {false, true})
    {
        SCOPED_TRACE(closed ? "closed" : "timed out");
        endedStay();
        Info screen;
        Recap* recap = add<Recap>();
        screen.m_partyRecapWidget = refOf(recap);
        // The visit starts at 1000 s on the clock, which puts the limit at 1010 s. With no gain
        // and no new unlock, the ended stay alone decides what is shown.
        screen.enter(Info::makeFacts(100, 50, 50, ~u64(0), 3), m_module, 1000.0);
        ASSERT_EQ(screen.m_needToDisplayRecapPopup, 1);
        if (closed)
        {
            // Hiding the popup does not move the screen by itself. The close event does, and since
            // no node is set up here to pass it on, the test hands it over directly.
            recap->HidePopup();
            EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_None)
                << "the event reaches the screen through its node";
            QK_UIEventBase event(GVX::s_ClosePartyRecapId, String8(), ObjectRef());
            screen.processEvent(&event);
            EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_GoAndExit);
            continue;
        }
        screen.processFrame(kFrame, 1009.9);
        EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_None);
        EXPECT_TRUE(recap->IsDisplayed());
        // The limit is read from the clock in the second argument, not from summed frame times: a
        // single frame carries the screen from 1009.9 to 1010.1 and past it.
        screen.processFrame(kFrame, 1010.1);
        EXPECT_EQ(screen.m_needToUpdateConnection, Info::eNeedToUpdateConnection_GoAndExit);
        EXPECT_FALSE(recap->IsDisplayed());
        // Leaving clears the stay and hides the popup.
        screen.exitInformations();
        EXPECT_EQ(m_module->getPartyStats().m_ready, 0);
    }
}

// ---------------------------------------------------------------- party recap

TEST(GvxPartyRecap, DurationAndItsText)
{
    struct Case
    {
        u32 seconds;
        const char* text;
    };
    // At most two units are shown, so 3725 s loses its last 5 s. Zero minutes after an hour are
    // dropped, as in "1 h", while zero seconds after a minute stay, as in "1 min0 s".
    const Case cases[] = {
        {3725, "1 h2 min"}, {59, "59 s"}, {3600, "1 h"}, {60, "1 min0 s"}, {0, "0 s"}, {7261, "2 h1 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Recap::durationText(c.seconds, String8("h"), String8("min"), String8("s")).cStr()),
                  c.text)
            << c.seconds;
    GVX_PartyStats stats;
    stats.m_startTime = 100.0;
    stats.m_endTime = 3825.0;
    // An ended stay ignores the current time: 3825 - 100 is 3725, whatever the 5000 says.
    EXPECT_EQ(Recap::partyDuration(stats, 5000.0), 3725u);
    // A negative end marks a stay still running, measured up to the time passed in: 158.5 - 100 is
    // 58.5, counted as 59.
    stats.m_endTime = -1.0;
    EXPECT_EQ(Recap::partyDuration(stats, 158.5), 59u) << "a running stay counts the second under way";
    EXPECT_EQ(Recap::GetActorFlag(0), String8("Flag1"));
    EXPECT_EQ(Recap::GetActorFlag(6), String8("Flag7"));
    // Index 7 is one past the last slot and gives an empty name.
    EXPECT_TRUE(Recap::GetActorFlag(7).isEmpty());
}

// Eight countries: the first seven take the flag slots in order and the
// rest is counted; figures show as "+ n"; beaten bests play their records.
TEST_F(GvxInformations, PartyRecapFillsItsFiguresFlagsAndRecords)
{
    endedStay(8);
    // The largest float stands for no saved duration. A plain comparison would find 3725 s below
    // it and miss the record.
    m_module->m_currentPartyStats.m_savedDuration = std::numeric_limits<f32>::max();
    Recap* recap = add<Recap>();
    UITextBox* more = addText(*recap, "AndMore_Value");
    UITextBox* stars = addText(*recap, "Stars_Value");
    recap->DisplayPopup(10.0f);
    ASSERT_TRUE(recap->IsDisplayed());
    // Country ids run from 1 to 8, so slot i holds i + 1, and the eighth is left for the "( 1 )"
    // checked below.
    for (u32 i = 0; i < FLAG_ID_COUNT; ++i)
        EXPECT_EQ(recap->m_flagAssets[i].countryId, i + 1) << i;
    EXPECT_EQ(std::string(more->getText().cStr()), "( 1 )");
    EXPECT_EQ(std::string(stars->getText().cStr()), "+ 3");
    EXPECT_EQ(recap->m_newRecordTimePlayed, 1) << "no saved duration is always a record";
    // 3 stars do not beat the saved 10, so the duration is the one record played.
    EXPECT_EQ(recap->m_newRecordStarsPlayed, 0);
    EXPECT_EQ(recap->m_newRecordScorePlayed, 0);
    const vector<String8>& played = recap->getLabelHistory();
    EXPECT_NE(std::find(played.begin(), played.end(), String8("APPEAR_RECORD_1")), played.end());
    recap->HidePopup();
    EXPECT_NE(std::find(played.begin(), played.end(), String8("DISAPPEAR_RECORD_1")), played.end());
    EXPECT_EQ(recap->m_flagAssets[0].countryId, Recap::NO_COUNTRY) << "hiding lets the flags go";
}

// A record pays one reward 2 s after showing, or when hidden before that;
// never a second one.
TEST_F(GvxInformations, PartyRecapPaysOneRecordReward)
{
    // The two times lie on either side of the 2 s delay: at 1 s the reward is still pending when
    // the popup hides, at 3 s it has been paid.
    for (f32 hideAt : {1.0f, 3.0f})
    {
        SCOPED_TRACE(hideAt);
        // Restarts the count of gains, so the reward of the first round is not counted in the
        // second.
        QK_MojoManager::getptr()->notifySongStart();
        endedStay();
        // 20 stars beat the saved 10, which is the record that sets the reward waiting.
        m_module->m_currentPartyStats.m_stars = 20;
        Recap* recap = add<Recap>();
        recap->DisplayPopup(10.0f);
        ASSERT_EQ(recap->m_mojoWaiting, 1);
        for (f32 t = 0.0f; t < hideAt; t += kFrame)
            recap->Update(kFrame);
        EXPECT_EQ(mojoGains(eMojoGainType_GVX_RecapNewRecord), hideAt > 2.0f ? 1u : 0u);
        recap->HidePopup();
        // Hiding pays a reward still pending and adds nothing to one already paid, so both rounds
        // end at 1.
        EXPECT_EQ(mojoGains(eMojoGainType_GVX_RecapNewRecord), 1u);
        // 200 frames are about 3.3 s, longer than the delay, so a timer still running after the
        // hide would show up as a second reward.
        for (int i = 0; i < 200; ++i)
            recap->Update(kFrame);
        EXPECT_EQ(mojoGains(eMojoGainType_GVX_RecapNewRecord), 1u);
    }
}

// ---------------------------------------------------------------- live group

namespace
{

using Live = QK_GS_GVX_LiveGroup;

// The fields not set here keep their defaults, which do not hold back a leave: the leave test
// below ends on such a frame.
Live::Frame liveFrame(bool song, bool ingame, bool interlude)
{
    Live::Frame f;
    f.m_songPlaying = song;
    f.m_ingameActive = ingame;
    f.m_interludeActive = interlude;
    return f;
}

} // namespace

// The first frame takes no input; a resume while the song hands over to
// the interlude waits until one of them has gone.
TEST(GvxLiveGroup, ResumeHeldWhileBothSongAndInterludeRun)
{
    Live screen;
    EXPECT_FALSE(screen.acceptsInput());
    EXPECT_EQ(screen.processFrame(liveFrame(true, true, false)), EGSState_ReturnRunning);
    EXPECT_TRUE(screen.acceptsInput());
    screen.m_askToCloseLiveGroup = 1;
    // m_songPlaying is already false here. The close is held because ingame and interlude are both
    // active, and the request is remembered in m_delayClosingLiveGroup.
    EXPECT_EQ(screen.processFrame(liveFrame(false, true, true)), EGSState_ReturnRunning);
    EXPECT_EQ(screen.m_delayClosingLiveGroup, 1);
    EXPECT_EQ(screen.processFrame(liveFrame(false, true, true)), EGSState_ReturnRunning);
    // With ingame gone the held close goes through, without being asked for again.
    EXPECT_EQ(screen.processFrame(liveFrame(false, false, true)), EGSState_ReturnSuccess);
    EXPECT_EQ(screen.m_delayClosingLiveGroup, 0);
}

// Leaving: no input once asked; the leave waits for the transition and the
// home connection, then counts a quit during a song or between songs.
TEST(GvxLiveGroup, LeaveCountedDuringASongOrBetweenSongs)
{
    QK_TrackingTagsCollection tags;
    for (bool song : {true, false})
    {
        SCOPED_TRACE(song ? "during a song" : "between songs");
        // Taken as a baseline, so the checks compare increases and do not need the counters to
        // start at 0.
        const s32 qs = tags.tagPlayerRecap.m_NBGVXQS->getValue();
        const s32 qi = tags.tagPlayerRecap.m_NBGVXQI->getValue();
        Live screen;
        screen.processFrame(liveFrame(song, song, !song));
        screen.m_askToLeaveSession = 1;
        EXPECT_FALSE(screen.acceptsInput());
        // Nothing blocks the leave on this frame, yet it still returns running: the first frame
        // after the request just starts the leave.
        EXPECT_EQ(screen.processFrame(liveFrame(song, song, !song)), EGSState_ReturnRunning);
        EXPECT_EQ(screen.m_leavingSession, 1);
        EXPECT_FALSE(screen.acceptsInput());
        // The two conditions are withheld one after the other, so each is shown to block the leave
        // by itself.
        Live::Frame waiting = liveFrame(song, song, !song);
        waiting.m_transitionOver = false;
        EXPECT_EQ(screen.processFrame(waiting), EGSState_ReturnRunning);
        waiting.m_transitionOver = true;
        waiting.m_homeReady = false;
        EXPECT_EQ(screen.processFrame(waiting), EGSState_ReturnRunning);
        // Comparing the sum is enough to show that neither counter moved during the wait.
        EXPECT_EQ(tags.tagPlayerRecap.m_NBGVXQS->getValue() + tags.tagPlayerRecap.m_NBGVXQI->getValue(), qs + qi);
        EXPECT_EQ(screen.processFrame(liveFrame(song, song, !song)), EGSState_ReturnSuccess);
        EXPECT_EQ(tags.tagPlayerRecap.m_NBGVXQS->getValue(), qs + (song ? 1 : 0));
        EXPECT_EQ(tags.tagPlayerRecap.m_NBGVXQI->getValue(), qi + (song ? 0 : 1));
        EXPECT_EQ(screen.m_leavingSession, 0);
    }
}

// ---------------------------------------------------------------- session recap

// Mojo and the reward come once, 2 s after entry, only for players in game.
TEST(GvxRecapScores, MojoOnceTwoSecondsInForPlayersInGame)
{
    using Scores = QK_GS_GVX_RecapScores;
    struct Case
    {
        const char* name;
        std::vector<Scores::LocalPlayer> players;
        u32 mojo;
        int reward;
    };
    // The third player has a full score but is not in game and adds nothing, so the first case
    // totals 5 + 1 = 6. The reward is a single one for the screen, not one per player.
    const Case cases[] = {
        {"two players in game", {{true, 0.9f}, {true, 0.2f}, {false, 1.0f}}, 5 + 1, 1},
        {"nobody in game", {{false, 0.9f}}, 0, 0},
        {"in game without a score", {{true, 0.0f}}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vector<Scores::LocalPlayer> players;
        for (const Scores::LocalPlayer& p : c.players)
            players.push_back(p);
        Scores screen;
        u32 total = 0;
        f32 grantedAt = -1.0f;
        f32 t = 0.0f;
        // 300 frames make 5 s, well past the grant at 2 s, so a second grant would raise the
        // total.
        for (int i = 0; i < 300; ++i)
        {
            t += kFrame;
            const u32 mojo = screen.updateMojo(kFrame, players);
            // Keeps the time of the first grant; -1 means none has come yet.
            if (mojo && grantedAt < 0.0f)
                grantedAt = t;
            total += mojo;
        }
        EXPECT_EQ(total, c.mojo);
        EXPECT_EQ(screen.m_vortaPopupTriggered, c.reward);
        if (c.mojo)
        {
            EXPECT_NEAR(grantedAt, 2.0f, 1.5f * kFrame);
        }
    }
}

// + (or back) from the first player closes the overlay, but not on its
// first frame nor once a leave is asked; other buttons and players do not.
TEST_F(GvxInformations, LiveGroupInputClosesOnlyWhenItMay)
{
    struct Case
    {
        const char* name;
        bool firstFrameDone;
        bool leaveAsked;
        QK_PlayerId player;
        u32 action;
        int closes;
    };
    // Each refused case differs from the first accepted one in a single condition, so a failure
    // points to the rule that broke.
    const Case cases[] = {
        {"+ after the first frame", true, false, PLAYER_0, GVX::LIVE_GROUP_ACTION_ID, 1},
        {"back after the first frame", true, false, PLAYER_0, GVX::BACK_ACTION_ID, 1},
        {"+ on the first frame", false, false, PLAYER_0, GVX::LIVE_GROUP_ACTION_ID, 0},
        {"+ with a leave asked", true, true, PLAYER_0, GVX::LIVE_GROUP_ACTION_ID, 0},
        {"+ from another player", true, false, PLAYER_1, GVX::LIVE_GROUP_ACTION_ID, 0},
        {"another button", true, false, PLAYER_0, 0x0B12DD20u, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_GS_GVX_LiveGroup screen;
        // One frame with default flags is enough to open the screen to input; cases that skip it
        // send their button before any frame has run.
        if (c.firstFrameDone)
            screen.processFrame(QK_GS_GVX_LiveGroup::Frame());
        screen.m_askToLeaveSession = c.leaveAsked;
        screen.receiveInput(c.player, Pad_WiiSideWay, 1.0f, StringID(c.action));
        EXPECT_EQ(screen.m_askToCloseLiveGroup, c.closes);
    }
}
