/*
 * Checks a two-sided dance battle by feeding hand-made events to its referee state, screens and
 * module, then reading back what they announce. One fixture gives the referee scripted moves, a
 * controllable random generator and a log, so single rules can be traced with small numbers. A
 * second adds worlds and music lengths and walks the gameplay score beat by beat, handing launcher
 * events back to the referee, which lays the next blocks. The other tests cover actors, assets,
 * nodes, listeners, serialisation and preparation. The managers are made and destroyed around each
 * fixture, so set-up and tear-down order matters.
 */
#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Prepare_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Recap_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Transition_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetAsyncLoad.h"
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/MusicScore.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "app/gamemanager/EventReadBack.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The console's frame rate, so the computer's waiting time counts frames.
class SixtyFramesConsole : public SystemAdapter
{
public:
    f32 getfPs() override { return 60.0f; }
};

// A generator whose next float is `r`: the state before the linear step
// that yields r's 23 bits.
Seeder seederGiving(f32 r)
{
    // 1664525 is odd, so it has an inverse modulo 2^32.
    u32 inverse = 1;
    // Newton's iteration doubles the number of correct low bits each time. Starting from 1, which
    // is right modulo 2 for an odd factor, five rounds give 2, 4, 8, 16 and then all 32 bits. The
    // unsigned wrap-around is the modulo 2^32 the method needs.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 1664525u * inverse;
    // Scales r to a 23-bit integer and puts it in the top bits of the word, leaving the low 9 bits
    // zero. For r = 0.25 that is 2097152 shifted to 2^30. r must be at least 0 and below 1, since
    // 1.0 would wrap round to 0.
    const u32 next = u32(r * 8388608.0f) << 9;
    Seeder seeder;
    // Undoes next = value * 1664525 + 1013904223: the increment is subtracted first, then the
    // product is divided out by the inverse. Only the first draw is chosen this way; later draws
    // follow the generator's own sequence.
    seeder.m_value = (next - 1013904223u) * inverse;
    return seeder;
}

// What the battle tells its listeners, in order.
class BattleLog : public IEventListener
{
public:
    // Turns each event into one line holding its class and payload, so a test can compare order
    // and values in a single vector comparison. Floats go through std::to_string, which prints six
    // decimals, so expected lines must be built with the same call. Feedbacks go to a separate
    // list and therefore never disturb the expected lines.
    void onEvent(Event* event) override
    {
        if (const auto* hit = DynamicCast<QK_EventCoachHit>(event))
            m_lines.push_back("hit " + std::to_string(hit->m_coachId) + " " + std::to_string(hit->m_coachLife));
        else if (const auto* win = DynamicCast<QK_EventBattleCoachWin>(event))
            m_lines.push_back("win " + std::to_string(win->m_coachId));
        else if (const auto* end = DynamicCast<QK_EventSetRoundEndBeat>(event))
            m_lines.push_back("roundEnd " + std::to_string(end->m_endRoundBeat));
        else if (const auto* ai = DynamicCast<QK_EventBattleAIConnect>(event))
            m_lines.push_back("ai " + std::to_string(ai->m_isConnected) + " " + std::to_string(ai->m_coachTeam));
        else if (DynamicCast<QK_GameModuleEvent_Battle_Call_BattleEnd>(event))
            m_lines.push_back("battleEnd");
        else if (const auto* feedback = DynamicCast<QK_EventMoveFeedback>(event))
            m_feedbacks.push_back(feedback->m_feedback);
    }
    String8 getListenerName() const override { return String8("BattleLog"); }
    std::vector<std::string> m_lines;
    // Keeps the addresses, not copies, so a test can check that two sendings used the very same
    // object. The pointed-to feedback must still exist if its content is read later.
    std::vector<const QK_MoveFeedback*> m_feedbacks;
};

// The referee with the current round's moves given by the test: each move
// is a coach and the beat it starts on in the round's timeline.
class ScriptedRoundBattle : public QK_GSS_Gameplay_Battle
{
public:
    struct Move
    {
        u32 coach;
        s32 beat;
    };
    std::vector<Move> m_moves;

protected:
    // Replaces the count taken from a timeline by one over m_moves. The range is half open: a move
    // on beat `from` counts and one on beat `to` does not, so neighbouring windows such as 0 to 4
    // and 4 to 8 never count the same move twice.
    u32 countRoundMoves(u32 coach, s32 from, s32 to) const override
    {
        u32 count = 0;
        for (const Move& move : m_moves)
            count += move.coach == coach && move.beat >= from && move.beat < to ? 1u : 0u;
        return count;
    }
};

// A battle screen and its referee on a game manager with one player per
// coach, a module manager, a HUD manager, statistics and a conductor; the
// screen draws from the test's generator.
class Battle : public QANTest::ConductorFixture
{
protected:
    // A fixed seed keeps runs repeatable. Tests that depend on a particular draw assign a new
    // generator to m_random; the screen holds its address, so the assignment takes effect without
    // another setRandom.
    Battle() : m_random(1234u)
    {
        // The member objects are already constructed when this body starts, so the module, screen
        // and referee are built before the managers exist. The game manager is held by pointer
        // precisely so that it can be created here, after them.
        QK_GameModulesManager::create();
        QK_HUDManager::create();
        QK_GameStatsManager::create();
        QK_MoveInterface::create();
        m_game = std::make_unique<QK_GameManager>();
        m_screen.createSceneBatches();
        m_screen.setRandom(&m_random);
        // Attaches the module to the screen, which is how the final scores and round counts of the
        // referee end up in m_module, where the tests read them.
        m_screen.m_currentGMAttach.m_gameModule = &m_module;
        m_state.m_gameScreen = &m_screen;
        // Comes last because it registers the log on the HUD manager, the module manager and the
        // move interface, which have to exist by now.
        listen(true);
    }
    ~Battle() override
    {
        // The log is taken off the broadcasters while they still exist; the game manager goes
        // next, and the managers then go in the reverse order of their creation.
        listen(false);
        m_game.reset();
        QK_MoveInterface::destroy();
        QK_GameStatsManager::destroy();
        QK_HUDManager::destroy();
        QK_GameModulesManager::destroy();
    }
    void listen(bool on)
    {
        // One helper serves both directions, so the list of events below is written once and each
        // registration has its matching removal in the destructor.
        auto bind = [&](EventBroadcaster* from, u32 crc) {
            if (on)
                from->registerEvent(crc, &m_log);
            else
                from->unregisterEvent(crc, &m_log);
        };
        EventBroadcaster* hud = QK_HUDManager::getptr();
        EventBroadcaster* modules = QK_GameModulesManager::getptr();
        bind(hud, QK_EventCoachHit::GetClassCRCStatic());
        bind(hud, QK_EventBattleCoachWin::GetClassCRCStatic());
        bind(hud, QK_EventSetRoundEndBeat::GetClassCRCStatic());
        bind(modules, QK_EventBattleAIConnect::GetClassCRCStatic());
        bind(modules, QK_GameModuleEvent_Battle_Call_BattleEnd::GetClassCRCStatic());
        // Feedbacks are broadcast by the move interface, not by the HUD or module managers, hence
        // the different source.
        bind(QK_MoveInterface::get(), QK_EventMoveFeedback::GetClassCRCStatic());
    }
    // A dancing player on `coach`; the same player again changes side.
    void seat(QK_PlayerId player, QK_CoachId coach)
    {
        // Connects the player on first use only; later calls with the same id just change the side
        // and the state. That lets the loops below move a player about without connecting it
        // twice.
        if (!m_game->getPlayerById(player))
            m_game->connectPlayer(QK_Player(player, coach, u64(player) + 1, false));
        QK_Player* dancer = m_game->getPlayerById(player);
        // A failing ASSERT in a helper leaves only the helper, not the calling test. Here it
        // prevents the null pointer from being used in the two lines that follow.
        ASSERT_NE(dancer, nullptr);
        dancer->m_coachId = coach;
        dancer->m_state = QK_Player::PLAYER_INGAME;
    }
    // Nobody dances.
    void emptySides()
    {
        // Players stay connected and merely stop being in game, so a side counts as free although
        // its former player still exists and still carries its coach id.
        for (QK_Player& player : m_game->getPlayerVector())
            player.m_state = QK_Player::PLAYER_CONNECTED;
    }
    // A rating of a move of `coach` by `player`, through the state's events.
    void rate(QK_PlayerId player, u32 coach, f32 rating)
    {
        // The clip and the feedback are locals, so the pointers in the event are valid just for
        // the duration of processEvent. This suits a referee that takes the rating while handling
        // the event, but a test must not look at the clip afterwards.
        MoveClip clip;
        clip.m_coachId = QK_CoachId(coach);
        QK_MoveFeedback feedback;
        feedback.m_moveClip = &clip;
        feedback.m_playerId = player;
        feedback.m_feedback = rating;
        QK_EventMoveFeedback event(&feedback);
        m_state.processEvent(&event);
    }
    // The state as init leaves it for the first round of a coach.
    void startFight(u32 coach)
    {
        // Sets the coach, the screen and the fighting flag and nothing else. Lives, ratings, beats
        // and move counts stay as they were, which is why the loops that reuse the referee call
        // reset before this.
        m_screen.setCurCoach(coach);
        m_state.m_gameScreenBattle = &m_screen;
        // Marks the round as running without going through the music, so a test can set the local
        // beat by hand and call the evaluation directly.
        m_state.m_isFighting = 1;
    }

    Seeder m_random;
    std::unique_ptr<QK_GameManager> m_game;
    QK_GameModule_Gameplay_Battle m_module;
    QK_GS_Gameplay_Battle m_screen;
    ScriptedRoundBattle m_state;
    BattleLog m_log;
};

// Every few beats the side whose players rated lower on average loses life
// in proportion to the moves the other side completed.
TEST_F(Battle, HitsFollowTheAveragesOfTheWindowAndCostTheStrikersShareOfTheRound)
{
    struct Case
    {
        const char* name;
        f32 life1;                       // coach 1's life before the window
        std::vector<ScriptedRoundBattle::Move> moves;
        // Each pair is sent as a separate feedback event, in this order, so a player listed three
        // times has three ratings added up.
        std::vector<std::pair<QK_PlayerId, f32>> ratings0, ratings1;
        // The number of moves each side has in the whole round. It divides the striker's moves in
        // the window to give the damage: 3 moves out of 30 cost the other side 0.1 of its life.
        u32 roundMoves0, roundMoves1;
        f32 localBeat;
        std::vector<std::string> events;
        f32 lives[2];
        // The beat from which the next window is measured and the window's length, as they must
        // stand after the evaluation. A hit moves the beat and sets the length to 4; without a hit
        // the beat stays and the length grows by 4.
        s32 lastBeat, window;
    };
    // In the first case coach 0 has ratings of 3.0 over 3 moves, so 1.0, against 0.5 over 1 move,
    // and coach 1 drops from 1.0 to 0.9. In the fourth, 0.4 beats 0.3 because the player rated 0
    // is left out; averaging over both players would give 0.2 and reverse the hit. In the last,
    // 0.8 over 2 moves is 0.4 and loses to 0.5, and the single move of coach 1's 4 costs 0.25.
    const Case cases[] = {
        {"coach 0 strikes with 3 moves of its 30 in the round",
         1.0f,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}},
         {{PLAYER_0, 1.0f}, {PLAYER_0, 1.0f}, {PLAYER_0, 1.0f}},
         {{PLAYER_1, 0.5f}},
         30, 10, 4.0f,
         {"hit 1 " + std::to_string(0.9f)},
         {1.0f, 0.9f}, 4, 4},
        {"lives are not clamped",
         0.05f,
         {{0, 0}, {0, 1}, {0, 2}, {1, 0}},
         {{PLAYER_0, 1.0f}, {PLAYER_0, 1.0f}, {PLAYER_0, 1.0f}},
         {{PLAYER_1, 0.5f}},
         30, 10, 4.5f,
         {"hit 1 " + std::to_string(0.05f - 0.1f)},
         {1.0f, 0.05f - 0.1f}, 4, 4},
        {"a side without a move lands no hit and the window grows",
         1.0f,
         {{0, 0}, {0, 1}},
         {{PLAYER_0, 1.0f}},
         {},
         30, 10, 4.0f,
         {},
         {1.0f, 1.0f}, 0, 8},
        {"a player rated 0 adds nothing to the average",
         1.0f,
         {{0, 1}, {1, 1}},
         {{PLAYER_0, 0.4f}, {PLAYER_2, 0.0f}},
         {{PLAYER_1, 0.3f}, {PLAYER_3, 0.3f}},
         10, 10, 4.0f,
         {"hit 1 " + std::to_string(0.9f)},
         {1.0f, 0.9f}, 4, 4},
        {"the average is per move: two moves at 0.8 are weaker than one at 0.5",
         1.0f,
         {{0, 0}, {0, 2}, {1, 3}},
         {{PLAYER_0, 0.8f}},
         {{PLAYER_1, 0.5f}},
         20, 4, 4.0f,
         {"hit 0 " + std::to_string(1.0f - 0.25f)},
         {0.75f, 1.0f}, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left in the referee, since all cases share one fixture. It
        // has to come before the life and the moves of this case are set.
        m_state.reset();
        m_log.m_lines.clear();
        startFight(0);
        m_state.m_coachLifeRatio[1] = c.life1;
        m_state.m_moves = c.moves;
        m_screen.m_nbMovesInRound[0] = c.roundMoves0;
        m_screen.m_nbMovesInRound[1] = c.roundMoves1;
        for (const auto& [player, rating] : c.ratings0)
            rate(player, 0, rating);
        for (const auto& [player, rating] : c.ratings1)
            rate(player, 1, rating);
        // Not yet a whole window.
        m_state.m_curLocalBeat = 3.9f;
        m_state.updateHits();
        EXPECT_TRUE(m_log.m_lines.empty());
        m_state.m_curLocalBeat = c.localBeat;
        m_state.updateHits();
        EXPECT_EQ(m_log.m_lines, c.events);
        EXPECT_FLOAT_EQ(m_state.m_coachLifeRatio[0], c.lives[0]);
        EXPECT_FLOAT_EQ(m_state.m_coachLifeRatio[1], c.lives[1]);
        EXPECT_EQ(m_state.m_lastScoreLocalBeat, c.lastBeat);
        EXPECT_EQ(m_state.m_curHitDuration, c.window);
        // After a hit the collected ratings are used up, so coach 0's average falls to 0. Without
        // a hit they are kept for the longer window: in the third case coach 0's rating of 1.0
        // must still be there.
        const bool hit = !c.events.empty();
        EXPECT_EQ(m_state.computeCoachScoreAverage(0) == 0.0f, hit) << "the slots empty after a hit, kept otherwise";
    }
}

TEST_F(Battle, EqualAveragesAreBrokenByTheBattlesGenerator)
{
    // Both sides average 0.5 over one move, so the draw decides: 0.25 makes coach 0 lose life and
    // 0.75 makes coach 1 lose it. The damage is one move of 4, leaving 0.75 in either case.
    for (f32 r : {0.25f, 0.75f})
    {
        SCOPED_TRACE(r);
        m_state.reset();
        m_log.m_lines.clear();
        // Overwrites the generator in place just before the evaluation, so that the tie is settled
        // by this very draw.
        m_random = seederGiving(r);
        startFight(0);
        m_state.m_moves = {{0, 0}, {1, 0}};
        m_screen.m_nbMovesInRound[0] = m_screen.m_nbMovesInRound[1] = 4;
        rate(PLAYER_0, 0, 0.5f);
        rate(PLAYER_1, 1, 0.5f);
        m_state.m_curLocalBeat = 4.0f;
        m_state.updateHits();
        const u32 hit = r >= 0.5f ? 1 : 0;
        ASSERT_EQ(m_log.m_lines.size(), 1u);
        EXPECT_EQ(m_log.m_lines[0], "hit " + std::to_string(hit) + " " + std::to_string(0.75f));
    }
}

// A round whose music starts at local beat 64: the last evaluation is at
// local beat 0, so the window grows by 4 on every frame until it passes the
// current beat; after the first hit evaluations come every 4 beats.
TEST_F(Battle, ARoundStartingLateGrowsItsWindowEachFrameUntilItPassesTheBeat)
{
    startFight(1);
    m_state.m_curRoundLocalStartBeat = 64;
    // These beats count from the start of the round, while the referee's current beat counts in
    // the coach's music. The difference is the 64 set above, so round beat 7 is local beat 71.
    m_state.m_moves = {{0, 7}, {1, 7}, {0, 9}, {1, 10}};
    m_screen.m_nbMovesInRound[0] = m_screen.m_nbMovesInRound[1] = 10;
    m_state.m_curLocalBeat = 70.5f;
    u32 frames = 0;
    // The limit of 100 frames keeps the test from hanging if the window ever stopped growing; the
    // frame count checked afterwards would then show the failure.
    while (m_state.m_curHitDuration <= 70 && frames < 100)
    {
        m_state.updateHits();
        ++frames;
    }
    // 4 + 17 x 4 = 72 is the first window past beat 70.5.
    EXPECT_EQ(frames, 17u);
    EXPECT_EQ(m_state.m_curHitDuration, 72);
    // At 70.5 the window reaching to 72 is not complete, so another frame changes nothing. Before
    // that, windows up to local beat 68 covered round beats below 4, where neither side has a
    // move, and so could only grow.
    m_state.updateHits();
    EXPECT_EQ(m_state.m_curHitDuration, 72) << "past the beat, it waits";
    // Local beat 72 is round beat 8: both sides danced at round beat 7.
    rate(PLAYER_0, 0, 1.0f);
    rate(PLAYER_1, 1, 0.5f);
    m_state.m_curLocalBeat = 72.0f;
    m_state.updateHits();
    ASSERT_EQ(m_log.m_lines.size(), 1u);
    // The hit takes beat 72 as the new starting point and brings the window back to 4, which puts
    // the next evaluation at 72 + 4 = 76.
    EXPECT_EQ(m_state.m_lastScoreLocalBeat, 72);
    EXPECT_EQ(m_state.m_curHitDuration, 4);
    // The ratings arrive before the window closes, and 75.9 is still short of 76, so the log must
    // keep its single line. At 76 the window covers round beats 8 to 12, which holds both
    // remaining moves.
    m_state.m_curLocalBeat = 75.9f;
    rate(PLAYER_0, 0, 1.0f);
    rate(PLAYER_1, 1, 0.2f);
    m_state.updateHits();
    EXPECT_EQ(m_log.m_lines.size(), 1u);
    m_state.m_curLocalBeat = 76.0f;
    m_state.updateHits();
    EXPECT_EQ(m_log.m_lines.size(), 2u) << "moves at round beats 9 and 10";
}

// The computer takes a free side after two seconds of frames, COACH_0 when
// both are free, and leaves at once when a player takes its side.
TEST_F(Battle, TheComputerJoinsAFreeSideAfterTwoSecondsAndLeavesForAPlayer)
{
    SixtyFramesConsole console;
    QK_TrackingManager tracking;
    struct Case
    {
        const char* name;
        std::vector<std::pair<QK_PlayerId, QK_CoachId>> players;
        QK_CoachId expected;
    };
    // Covers each way the two sides can be occupied. With both sides free the first one is chosen,
    // and with both taken the computer must not join at all.
    const Case cases[] = {
        {"both sides free", {}, COACH_0},
        {"a player on the first side", {{PLAYER_0, COACH_0}}, COACH_1},
        {"a player on the second side", {{PLAYER_0, COACH_1}}, COACH_0},
        {"both sides taken", {{PLAYER_0, COACH_0}, {PLAYER_1, COACH_1}}, COACH_NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        emptySides();
        for (const auto& [player, coach] : c.players)
            seat(player, coach);
        // Resets after the players are seated, so the waiting time starts from zero with the sides
        // already as the case wants them.
        m_state.reset();
        m_log.m_lines.clear();
        u32 joinedAt = 0;
        // 130 frames are a little more than the two seconds needed, so a case where the computer
        // must stay out has had time to go wrong. The loop ends on the frame of joining, which
        // leaves no later events in the log.
        for (u32 frame = 1; frame <= 130 && !joinedAt; ++frame)
        {
            m_state.process(1.0f / 60.0f);
            if (m_state.isAIConnected())
                joinedAt = frame;
        }
        if (c.expected == COACH_NONE)
        {
            EXPECT_EQ(joinedAt, 0u);
            EXPECT_EQ(m_state.m_AICoachId, COACH_NONE);
            // With no side free the waiting time does not build up, so the computer cannot have
            // saved up seconds for the moment a side becomes free.
            EXPECT_EQ(m_state.m_AITimer, 0.0f);
            continue;
        }
        // Two seconds at 60 frames a second, within the float sum's rounding.
        EXPECT_GE(joinedAt, 120u);
        // Adding 1/60 as a float 120 times may land just below 2.0, in which case one more frame
        // is needed. Both results are accepted.
        EXPECT_LE(joinedAt, 121u);
        EXPECT_EQ(m_state.m_AICoachId, c.expected);
        EXPECT_EQ(m_log.m_lines, std::vector<std::string>{"ai 1 " + std::to_string(c.expected)});
        // Taken after the joining, so the check further down measures the leaving alone.
        const u32 changes = tracking.getBattleAIChangeCount();
        // The expected value has one bit per free side: 1 for the first, 2 for the second, and 3
        // when nobody dances.
        EXPECT_EQ(tracking.getBattleFreeSides(), c.players.empty() ? 3u : c.expected == COACH_0 ? 1u : 2u);
        // A player takes the computer's side: it leaves on that frame.
        seat(PLAYER_3, c.expected);
        m_state.process(1.0f / 60.0f);
        EXPECT_EQ(m_log.m_lines.back(), "ai 0 " + std::to_string(c.expected));
        EXPECT_EQ(tracking.getBattleAIChangeCount(), changes + 1);
        EXPECT_FALSE(m_state.isAIConnected());
        m_game->getPlayerById(PLAYER_3)->m_state = QK_Player::PLAYER_CONNECTED;
    }
}

// The computer's rating follows its lag in life: behind it rates better.
TEST_F(Battle, TheComputersRatingFollowsTheDifficultyTable)
{
    struct Case
    {
        f32 aiLife, otherLife;
        AIDifficulty difficulty;
        f32 r;
        f32 rating;
    };
    // Places each draw just below or just above a threshold. It is far larger than the generator's
    // step of 2^-23, so the rounding in seederGiving cannot push a draw across.
    const f32 e = 0.001f;
    // Two rows test each side of one threshold. A computer ahead by 0.2 is on easy and rates 0.75
    // below 0.1, 0.5 below 0.5 and 0.25 above. Within 0.1 either way it is on medium, with
    // thresholds 0.4 and 0.9. Behind by 0.2 it is on hard, with 0.7 and 0.9, so it rates 0.75 far
    // more often.
    const Case cases[] = {
        {1.0f, 0.8f, AIDIFFICULTY_EASY, 0.1f - e, 0.75f},   {1.0f, 0.8f, AIDIFFICULTY_EASY, 0.1f + e, 0.5f},
        {1.0f, 0.8f, AIDIFFICULTY_EASY, 0.5f - e, 0.5f},    {1.0f, 0.8f, AIDIFFICULTY_EASY, 0.5f + e, 0.25f},
        {1.0f, 0.9f, AIDIFFICULTY_MEDIUM, 0.4f - e, 0.75f}, {1.0f, 0.9f, AIDIFFICULTY_MEDIUM, 0.4f + e, 0.5f},
        {0.9f, 1.0f, AIDIFFICULTY_MEDIUM, 0.9f - e, 0.5f},  {0.9f, 1.0f, AIDIFFICULTY_MEDIUM, 0.9f + e, 0.25f},
        {0.8f, 1.0f, AIDIFFICULTY_HARD, 0.7f - e, 0.75f},   {0.8f, 1.0f, AIDIFFICULTY_HARD, 0.7f + e, 0.5f},
        {0.8f, 1.0f, AIDIFFICULTY_HARD, 0.9f - e, 0.5f},    {0.8f, 1.0f, AIDIFFICULTY_HARD, 0.9f + e, 0.25f},
    };
    startFight(0);
    // Runs the whole table with the computer on either side, which catches a comparison of lives
    // that takes one coach for the computer regardless of m_AICoachId.
    for (QK_CoachId ai : {COACH_0, COACH_1})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "computer on " << ai << ", lives " << c.aiLife << "/" << c.otherLife
                                            << ", r " << c.r);
            m_state.m_AICoachId = ai;
            m_state.m_coachLifeRatio[ai] = c.aiLife;
            m_state.m_coachLifeRatio[1 - ai] = c.otherLife;
            m_random = seederGiving(c.r);
            // An exact comparison is fine here, because 0.25, 0.5 and 0.75 have exact float
            // values.
            EXPECT_EQ(m_state.computeAIScore(), c.rating);
            EXPECT_EQ(m_state.m_AIDifficulty, c.difficulty);
        }
}

// Each computer move is rated on one feedback object the state owns, sent
// synchronously; moves of the players' side send nothing.
TEST_F(Battle, TheComputersMovesReuseOneFeedbackAndReachItsSidesTotal)
{
    SixtyFramesConsole console;
    seat(PLAYER_0, COACH_0);
    startFight(0);
    // 125 frames are more than the two seconds the computer waits, so it has taken the free side,
    // coach 1, when the moves end.
    for (u32 frame = 0; frame < 125; ++frame)
        m_state.process(1.0f / 60.0f);
    ASSERT_TRUE(m_state.isAIConnected());
    ASSERT_EQ(m_state.m_AICoachId, COACH_1);
    MoveClip theirs;
    theirs.m_coachId = COACH_1;
    MoveClip ours;
    ours.m_coachId = COACH_0;
    m_random = seederGiving(0.2f);
    // The players' own move is put between two of the computer's. Three moves end but two
    // feedbacks are expected, so the middle one must have been passed over.
    for (const MoveClip* clip : {&theirs, &ours, &theirs})
    {
        QK_EventMoveClip_End end;
        // The event wants a pointer to a non-const clip. The clips are not const objects, so
        // removing the const added by the loop variable is well defined.
        end.m_moveClip = const_cast<MoveClip*>(clip);
        m_state.processEvent(&end);
    }
    ASSERT_EQ(m_log.m_feedbacks.size(), 2u);
    // Both entries point to the object inside the referee, which also means that its content now
    // describes the last move sent.
    EXPECT_EQ(m_log.m_feedbacks[0], &m_state.m_AIFeedback);
    EXPECT_EQ(m_log.m_feedbacks[1], &m_state.m_AIFeedback);
    // The computer is not a player, so its feedback carries no player id; the clip's coach is what
    // assigns the rating to a side.
    EXPECT_EQ(m_state.m_AIFeedback.m_playerId, PLAYER_NONE);
    EXPECT_EQ(m_state.m_AIFeedback.m_moveClip, &theirs);
    EXPECT_GE(m_state.m_AIFeedback.m_energy, 0.0f);
    EXPECT_LT(m_state.m_AIFeedback.m_energy, 5.0f);
    // Delivered to the state as the module would, it counts for the computer.
    QK_EventMoveFeedback event(&m_state.m_AIFeedback);
    m_state.processEvent(&event);
    EXPECT_EQ(m_state.m_AITotalScore[1], m_state.m_AIFeedback.m_feedback);
    EXPECT_EQ(m_state.m_lastcoachScore[1][0], m_state.m_AIFeedback.m_feedback);
}

// At the end each player's summed ratings become a ratio of the most its
// side could score over its moves; a side without moves scores 0.
TEST_F(Battle, FinalRatiosDivideByTheMostEachSideCouldScore)
{
    struct Case
    {
        u32 moves;
        f32 most;
    };
    // On fire (1.5 by default) from the sixth move.
    const Case cases[] = {{3, 3.0f}, {7, 5.0f + 2.0f * 1.5f}, {0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.moves);
        seat(PLAYER_0, COACH_0);
        seat(PLAYER_1, COACH_1);
        // Set again in each pass, because the computation replaces the sum by the ratio in the
        // same field and would otherwise work on its own earlier result.
        m_game->getPlayerById(PLAYER_0)->m_songScore = 2.4f;
        m_game->getPlayerById(PLAYER_1)->m_songScore = 1.2f;
        m_state.reset();
        startFight(0);
        m_state.m_nbCoachScore[0] = c.moves;
        m_state.m_nbCoachScore[1] = 4;
        // The computer is placed on the side that also has a player, so one pass shows both
        // divisions by the same 4 moves: 1.2 / 4 = 0.3 for the player and 2.0 / 4 = 0.5 for the
        // computer.
        m_state.m_AICoachId = COACH_1;
        m_state.m_AITotalScore[1] = 2.0f;
        m_state.computeFinalPlayerSongScore();
        const f32 ratio = m_game->getPlayerById(PLAYER_0)->m_songScore;
        // Checked apart from the value so that a division by zero is reported as such.
        EXPECT_FALSE(std::isnan(ratio));
        EXPECT_FLOAT_EQ(ratio, c.most > 0.0f ? 2.4f / c.most : 0.0f);
        EXPECT_FLOAT_EQ(m_game->getPlayerById(PLAYER_1)->m_songScore, 1.2f / 4.0f);
        EXPECT_FLOAT_EQ(m_module.m_AIScore, 0.5f);
    }
}

// A battle that played out books its statistics once; a cancelled one none,
// and leaves the computer's last score alone. Both report the rounds.
TEST_F(Battle, OnlyANormalEndCountsInTheStatistics)
{
    const auto battles = [] { return QK_GameStatsManager::getptr()->getBattleStats().m_playedCount; };
    // A value that no computation here produces: 2.5 over 5 moves gives 0.5. Finding 0.42 after
    // the cancelled battle proves the score was not written.
    m_module.m_AIScore = 0.42f;
    // The cancelled battle comes first, so the 0.42 is still in place when it is checked.
    for (bool cancel : {true, false})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "played out");
        m_log.m_lines.clear();
        startFight(0);
        m_state.m_curRound[0] = 3;
        m_state.m_curRound[1] = 1;
        m_state.m_AICoachId = COACH_1;
        m_state.m_nbCoachScore[1] = 5;
        m_state.m_AITotalScore[1] = 2.5f;
        // Read afresh in each pass, so the comparison does not depend on how many battles were
        // booked earlier.
        const u32 before = battles();
        if (cancel)
            m_state.cancel();
        else
        {
            // The outro's music sent the end of the map and the score stopped.
            QK_UIEventBase end;
            end.m_Tag = QK_UIEventBase::s_TranstionEndMap;
            // Set by hand, as no music plays in this fixture. Together with the end-of-map event
            // it lets process report success, after which terminate books a normal end.
            m_state.m_musicIsStarted = 1;
            m_state.processEvent(&end);
            ASSERT_EQ(m_state.process(1.0f / 60.0f), EGSState_ReturnSuccess);
            m_state.terminate();
        }
        EXPECT_EQ(battles(), before + (cancel ? 0u : 1u));
        EXPECT_EQ(m_module.m_sScoreResult[0], 3u);
        EXPECT_EQ(m_module.m_sScoreResult[1], 1u);
        EXPECT_FLOAT_EQ(m_module.m_AIScore, cancel ? 0.42f : 0.5f);
        // Both ways out announce the end of the battle exactly once, so listeners can close their
        // pages after a cancelled battle too.
        EXPECT_EQ(m_log.m_lines, std::vector<std::string>{"battleEnd"});
        EXPECT_EQ(m_state.m_endedNormally, 0) << "reset for the next battle";
    }
}


// A launcher's event as the tests name it, with its payload.
std::string describe(const Event* event)
{
    // Payloads are included because the beats are what the layout and flow tests check. An event
    // of a class not listed comes out as "?", which makes an unexpected launcher visible in a
    // comparison instead of dropping it.
    if (const auto* e = DynamicCast<QK_GameModuleEvent_Battle_PrepareNextRound>(event))
        return "PrepareNextRound " + std::to_string(e->m_lastRoundEndBeat);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_Battle_PrepareNextTransition>(event))
        return "PrepareNextTransition " + std::to_string(e->m_transitionBeat);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_Battle_Call_TransitionPage>(event))
        return "TransitionPage " + std::to_string(e->m_winingCoach);
    if (DynamicCast<QK_GameModuleEvent_Battle_RoundStart>(event))
        return "RoundStart";
    if (DynamicCast<QK_GameModuleEvent_Battle_RoundStop>(event))
        return "RoundStop";
    if (DynamicCast<QK_GameModuleEvent_Battle_TransitionStart>(event))
        return "TransitionStart";
    if (DynamicCast<QK_GameModuleEvent_Battle_TransitionStop>(event))
        return "TransitionStop";
    if (DynamicCast<QK_GameModuleEvent_Battle_End_TransitionPage>(event))
        return "EndTransitionPage";
    if (DynamicCast<QK_GameModuleEvent_Battle_Call_EndTransitionSound>(event))
        return "EndTransitionSound";
    if (const auto* e = DynamicCast<QK_UIEventBase>(event))
        return e->m_Tag == QK_UIEventBase::s_TranstionEndMap ? "EndOfMap" : "UIEvent";
    return "?";
}

// A whole battle on the gameplay score: every batch has a world with a root
// scene, each round's music a length, each transition map its length and
// its coach's round start beats. The launchers' events are delivered at
// their beats as the score would fire them; played blocks leave the score.
class BattleFlow : public Battle
{
protected:
    static constexpr s32 FIRST_ROUND = 96;
    static constexpr s32 ROUND = 64;

    // m_table is declared before m_ids and is therefore already filled when the id server receives
    // it. Changing the order of the two members would hand over an uninitialised table.
    BattleFlow() : m_ids(m_table)
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        // Takes thread index 0, the one whose table has a size, before the scenes below register
        // their ids. The index found before is kept so that the destructor can put it back.
        ThreadInfo::registerThreadEngineIndex(0);
        for (u32 index = 0; index < QK_GS_Gameplay_Battle::BATCH_COUNT; ++index)
        {
            m_worlds.push_back(std::make_unique<World>());
            auto* root = new (MemoryId::mId_Scene) Scene();
            root->registerInIdServer();
            m_worlds.back()->addScene(root);
            QK_ScenesBatch* batch = m_screen.getSceneBatchAt(index);
            batch->m_world = m_worlds.back().get();
            batch->m_useAlternateWorld = 1;
            // Batch 3 holds coach 0's transition map with 8 beats, batch 6 coach 1's with 12, and
            // batch 8 the first round with 96. The rest get the usual 64 beats. The different
            // lengths let the expected beats show which map was used.
            m_music[index].m_structure.m_endBeat = index == 3 ? 8 : index == 6 ? 12 : index == 8 ? FIRST_ROUND : ROUND;
            // The music is registered under the root scene's id, so the conductor finds a length
            // from the scene a batch holds. It points into m_music, so it must be unregistered
            // before that array goes.
            m_conductor.registerSceneData(root->getUID(), &m_music[index]);
        }
        // The rounds' start beats in each coach's music.
        const s32 starts[2][4] = {{0, 100, 200, 300}, {0, 50, 150, 250}};
        for (u32 coach = 0; coach < 2; ++coach)
        {
            auto* config = new (MemoryId::mId_Serialization) QK_BattleSceneConfig();
            for (u32 round = 0; round < 4; ++round)
                config->m_startBeats[round] = starts[coach][round];
            rootOf(coach ? 6 : 3)->m_sceneConfigs.m_sceneConfigs.push_back(config);
        }
    }
    ~BattleFlow() override
    {
        // Needs the root scenes' ids, so it runs while the worlds still exist.
        for (u32 index = 0; index < QK_GS_Gameplay_Battle::BATCH_COUNT; ++index)
            m_conductor.unregisterSceneData<MusicTrackData>(rootOf(index)->getUID());
        // The screen belongs to the base fixture and outlives the worlds. Its batches let go of
        // their plain pointers before the worlds are destroyed.
        for (u32 index = 0; index < QK_GS_Gameplay_Battle::BATCH_COUNT; ++index)
            m_screen.getSceneBatchAt(index)->m_world = nullptr;
        // Cleared explicitly so that the scenes go while this thread still has the index they were
        // registered under.
        m_worlds.clear();
        // A negative index means the thread had none before, and then the one taken in the
        // constructor is removed again.
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    Scene* rootOf(u32 index) const { return m_worlds[index]->getRootScene(); }

    // Walks the score beat by beat up to `last`; before each decision the
    // round's winner in `winners` gets the longer life.
    std::vector<std::string> play(s32 last, const std::vector<u32>& winners)
    {
        std::vector<std::string> fired;
        // Remembers each brick together with the event type, since a launcher can have one event
        // at its start and another at its end and both must fire, once each.
        std::set<std::pair<const Brick*, int>> done;
        u32 decided = 0;
        MusicScore* score = m_conductor.getScore(MusicScoreType_Gameplay);
        for (s32 beat = 0; beat <= last; ++beat)
        {
            // Handling an event can add blocks to the score, which would upset the loops over it.
            // So after each event the search starts again from the first block, until nothing is
            // left for this beat. This also catches bricks laid for the current beat: at beat 95
            // PrepareNextTransition lays the page launcher that fires at 95 as well.
            for (bool again = true; again;)
            {
                again = false;
                for (const Block* block : score->getBlocks())
                {
                    for (const Brick* brick : block->getBricks())
                    {
                        const auto* launcher = dynamic_cast<const QK_EventLauncherBrick*>(brick->getImplementation());
                        const BrickDescriptor& d = brick->getDescriptor();
                        // Records each music brick when it is first seen, before any event of that
                        // pass is handled, because its block will have left the score by the end
                        // of the walk.
                        if (dynamic_cast<const MusicTrackBrick*>(brick->getImplementation()) &&
                            m_musicSeen.insert(brick).second)
                            m_musicStarts.push_back(std::to_string(d.m_absoluteStartBeat) + "," +
                                                    std::to_string(d.m_localStartBeat) + "," +
                                                    std::to_string(d.m_duration));
                        for (int type : {int(OnStart), int(OnStop)})
                        {
                            Event* event = launcher ? launcher->getEvent(EventLauncherType(type)) : nullptr;
                            const s32 at =
                                    type == OnStart ? d.m_absoluteStartBeat : d.m_absoluteStartBeat + d.m_duration;
                            // The order of the tests matters: the pair is entered in `done` only
                            // when the beat matches, so looking at a brick early does not use up
                            // its event. A launcher laid for a beat already past would not fire,
                            // and the missing line would fail the test.
                            if (!event || at != beat || !done.insert({brick, type}).second)
                                continue;
                            // The winner is decided while this event is handled, so the lives have
                            // to be set just before it is delivered. Once `winners` is used up the
                            // lives are left as they are.
                            if (DynamicCast<QK_GameModuleEvent_Battle_PrepareNextTransition>(event) &&
                                decided < winners.size())
                            {
                                const u32 winner = winners[decided++];
                                m_state.m_coachLifeRatio[winner] = 1.0f;
                                m_state.m_coachLifeRatio[1 - winner] = 0.5f;
                            }
                            fired.push_back(std::to_string(beat) + " " + describe(event));
                            m_state.processEvent(event);
                            again = true;
                            break;
                        }
                        if (again)
                            break;
                    }
                    if (again)
                        break;
                }
            }
            // Played blocks leave the score, and the batches they held go back.
            for (u32 i = score->getBlocks().size(); i-- > 0;)
            {
                const Block* block = score->getBlocks()[i];
                s32 end = 0;
                // A block's bricks end on different beats, so the latest end counts. In the
                // transition laid at 96 the page ends at 103, but the block stays until its music
                // ends at 104.
                for (const Brick* brick : block->getBricks())
                    end = std::max(end, brick->getDescriptor().m_absoluteStartBeat + brick->getDescriptor().m_duration);
                if (!block->getBricks().empty() && end <= beat)
                    m_conductor.removeBlock(MusicScoreType_Gameplay, block->getId());
            }
            // Runs after the removals of each beat, so batches whose blocks have just gone are
            // available before a later round or transition needs one.
            m_state.removeScenebatch();
        }
        return fired;
    }

    // Only the first entry has a size; the others are zero by the rules of aggregate
    // initialisation. This matches the thread index 0 taken in the constructor.
    u32 m_table[IdServer::ThreadsWithTable] = {256};
    IdServer m_ids;
    s32 m_previousIndex = -1;
    std::vector<std::unique_ptr<World>> m_worlds;
    // Each music brick the score held: absolute start, local start, length.
    std::set<const Brick*> m_musicSeen;
    std::vector<std::string> m_musicStarts;
    MusicTrackData m_music[QK_GS_Gameplay_Battle::BATCH_COUNT];
};

// Coach 0 dances the first round; the rounds go to 1, 1, 0 and 1, so coach 1
// reaches three wins and plays its outro, after which the map ends.
TEST_F(BattleFlow, RoundsTransitionsAndTheOutroFollowTheirBeats)
{
    QK_TrackingManager tracking;
    m_screen.setCurCoach(0);
    QK_GSS_Prepare_Battle prepare;
    // Sets the battle screen directly instead of calling init, which would draw the first coach at
    // random and look for the song's maps. Coach 0 therefore stays the first to dance.
    prepare.m_gameScreenBattle = &m_screen;
    EXPECT_EQ(prepare.process(1.0f / 60.0f), EGSState_ReturnRunning);
    EXPECT_EQ(prepare.bricksAddedToConductor, 1);
    ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.m_freeSceneBatch.size(), 5u);

    // The last event is due at beat 392. Walking on to 400 would reveal any round or transition
    // laid after the outro.
    const std::vector<std::string> fired = play(400, {1, 1, 0, 1});
    // A round's preparation comes 20 beats before its end and the decision 1 beat before: 96 - 20
    // = 76 and 96 - 1 = 95. The transition page spans the transition's length but starts a beat
    // early, so with 8 beats it runs from 95 to 103. The next round starts where the transition
    // ends, 96 + 8 = 104, and lasts 64 beats to 168.
    const std::vector<std::string> expected = {
        // Coach 0's first round: its music's whole length.
        "0 RoundStart", "76 PrepareNextRound 96", "95 PrepareNextTransition 96", "95 TransitionPage 1",
        "96 RoundStop", "96 TransitionStart", "97 EndTransitionSound",
        // Coach 0's transition map lasts 8 beats.
        "103 EndTransitionPage", "104 TransitionStop",
        "104 RoundStart", "148 PrepareNextRound 168", "167 PrepareNextTransition 168", "167 TransitionPage 1",
        "168 RoundStop", "168 TransitionStart", "169 EndTransitionSound",
        // After a round of coach 1, its 12-beat transition whoever won.
        "179 EndTransitionPage", "180 TransitionStop",
        "180 RoundStart", "224 PrepareNextRound 244", "243 PrepareNextTransition 244", "243 TransitionPage 0",
        "244 RoundStop", "244 TransitionStart", "245 EndTransitionSound", "255 EndTransitionPage",
        "256 TransitionStop",
        "256 RoundStart", "300 PrepareNextRound 320", "319 PrepareNextTransition 320", "319 TransitionPage 1",
        "320 RoundStop", "320 TransitionStart", "321 EndTransitionSound", "327 EndTransitionPage",
        "328 TransitionStop",
        // The outro: no next round, no decision; its music ends the map.
        "328 RoundStart", "391 EndOfMap", "392 RoundStop"};
    EXPECT_EQ(fired, expected);
    // Each round start announces the round's end and each decision its winner. The outro adds an
    // end beat and no winner, and the end of the battle is not announced before terminate runs.
    EXPECT_EQ(m_log.m_lines, (std::vector<std::string>{"roundEnd 96", "win 1", "roundEnd 168", "win 1", "roundEnd 244",
                                                       "win 0", "roundEnd 320", "win 1", "roundEnd 392"}));
    EXPECT_EQ(m_state.m_curRound[0], 1u);
    EXPECT_EQ(m_state.m_curRound[1], 3u);
    EXPECT_EQ(m_state.m_outro, 1);
    EXPECT_EQ(m_state.m_winRoundNumber, 3u);
    EXPECT_EQ(m_state.m_transitionSend, 1);

    // Each round's music from its round's start beat in its coach's music,
    // each transition's from its start.
    EXPECT_EQ(m_musicStarts, (std::vector<std::string>{"0,0,96", "96,0,8", "104,50,64", "168,0,12", "180,150,64",
                                                        "244,0,12", "256,100,64", "320,0,8", "328,250,64"}));
    // The outro played out: the battle ends normally with the round counts.
    m_state.m_musicIsStarted = 1;
    EXPECT_EQ(m_state.process(1.0f / 60.0f), EGSState_ReturnSuccess);
    m_state.terminate();
    EXPECT_EQ(m_module.m_sScoreResult[0], 1u);
    EXPECT_EQ(m_module.m_sScoreResult[1], 3u);
    EXPECT_EQ(QK_GameStatsManager::getptr()->getBattleStats().m_playedCount, 1u);
    // Tracking: one battle, four rounds after the first, one normal end.
    EXPECT_EQ(tracking.getBattleStartCount(), 1u);
    EXPECT_EQ(tracking.getBattleRoundCount(), 4u);
    EXPECT_EQ(tracking.getBattleEndCount(1), 1u);
    EXPECT_EQ(tracking.getBattleEndCount(0), 0u);
}


// Every brick of the gameplay score: its name (a timeline brick's with its
// item type), its beats (absolute, local, duration) and a launcher's events
// with their payloads.
std::vector<std::string> scoreLayout(const Conductor& conductor)
{
    // Lists blocks and bricks in score order, so both the set of bricks and the order in which
    // they were added are compared.
    std::vector<std::string> out;
    for (const Block* block : conductor.getScore(MusicScoreType_Gameplay)->getBlocks())
        for (const Brick* brick : block->getBricks())
        {
            const ConductorBrick* impl = brick->getImplementation();
            std::string name = impl->getBrickName().cStr();
            // Timeline bricks share one name; the item type is what separates moves, pictos, gold
            // moves and lyrics.
            if (const auto* timeline = dynamic_cast<const QK_TimelineBrick*>(impl))
                name += " " + std::to_string(u32(timeline->getType()));
            if (const auto* launcher = dynamic_cast<const QK_EventLauncherBrick*>(impl))
                for (int type : {int(OnStart), int(OnStop)})
                    if (const Event* event = launcher->getEvent(EventLauncherType(type)))
                    {
                        name += type == OnStart ? " start:" : " stop:";
                        name += describe(event);
                    }
            const BrickDescriptor& d = brick->getDescriptor();
            out.push_back(name + " @" + std::to_string(d.m_absoluteStartBeat) + "," +
                          std::to_string(d.m_localStartBeat) + "," + std::to_string(d.m_duration));
        }
    return out;
}

// A round's block: its video, video consumer and timelines (pictos and gold
// moves ahead by the picto offset, lyrics by the lyric offset), its start
// and stop, and 20 beats before its end the next rounds' preparation, but
// not for the outro; its music ends on the next decision, or for the outro
// on the end of the map.
TEST_F(BattleFlow, ARoundAndItsMusicLayTheirBricksAndTheOutroEndsTheMap)
{
    const std::string move = std::to_string(u32(TimelineItemType_Move));
    const std::string picto = std::to_string(u32(TimelineItemType_Picto));
    const std::string gold = std::to_string(u32(TimelineItemType_EventGoldmove));
    const std::string lyric = std::to_string(u32(TimelineItemType_Lyric));
    // The offsets are read from the game manager rather than written as numbers, so the expected
    // beats follow its settings. Only the start moves ahead; the local start and the length stay
    // the same.
    const s32 pictoAt = 200 - m_game->getPictoTrackOffset();
    const s32 lyricAt = 200 - m_game->getLyricTrackOffset();
    auto at = [](s32 beat, s32 local, s32 length) {
        return " @" + std::to_string(beat) + "," + std::to_string(local) + "," + std::to_string(length);
    };
    struct Case
    {
        const char* name;
        std::function<void()> build;
        std::vector<std::string> bricks;
    };
    QK_ScenesBatch_Gameplay* round = m_screen.getBattleBatch(9);
    // With a start of 200 and 64 beats the round ends at 264, so its preparation lies at 244 and
    // the music's last launcher at 263. The final argument of the two builders marks the outro: 1
    // removes the preparation and changes the decision into the end of the map.
    const Case cases[] = {
        {"a round",
         [&] { m_screen.addRoundBrickToConductor(round, 200, 64, 0); },
         {"Vexo " + at(200, 0, 64), "Legacy" + at(200, 0, 64), "QK_Timeline " + move + at(200, 0, 64),
          "QK_Timeline " + picto + at(pictoAt, 0, 64), "QK_Timeline " + gold + at(pictoAt, 0, 64),
          "QK_Timeline " + lyric + at(lyricAt, 0, 64),
          "QK_EventLauncher start:RoundStart stop:RoundStop" + at(200, 0, 64),
          "QK_EventLauncher start:PrepareNextRound 264" + at(244, 0, 1)}},
        {"the outro", [&] { m_screen.addRoundBrickToConductor(round, 200, 64, 1); },
         {"Vexo " + at(200, 0, 64), "Legacy" + at(200, 0, 64), "QK_Timeline " + move + at(200, 0, 64),
          "QK_Timeline " + picto + at(pictoAt, 0, 64), "QK_Timeline " + gold + at(pictoAt, 0, 64),
          "QK_Timeline " + lyric + at(lyricAt, 0, 64),
          "QK_EventLauncher start:RoundStart stop:RoundStop" + at(200, 0, 64)}},
        {"coach 1's third round's music", [&] { m_screen.addAudioBrickToConductor(1, 2, 200, 64, 0); },
         {"MusicTrack" + at(200, 150, 64), "QK_EventLauncher start:PrepareNextTransition 264" + at(263, 0, 1)}},
        {"coach 0's outro music", [&] { m_screen.addAudioBrickToConductor(0, 3, 200, 64, 1); },
         {"MusicTrack" + at(200, 300, 64), "QK_EventLauncher start:EndOfMap" + at(263, 0, 1)}},
        {"a transition after coach 0's round, won by coach 1",
         [&] {
             // The field is written first and the setter called after it, so coach 0 is the one
             // who has just danced and coach 1 the one to come. The 8 beats show that the map of
             // coach 0 is used, while the page names the winner, 1.
             m_screen.m_curCoach = 0;
             m_screen.setCurCoach(1);
             m_screen.addTransitionBrickToConductor(1, 64);
         },
         {"MusicTrack" + at(64, 0, 8), "QK_EventLauncher start:TransitionStart stop:TransitionStop" + at(64, 0, 8),
          "QK_EventLauncher start:TransitionPage 1 stop:EndTransitionPage" + at(63, 0, 8),
          "QK_EventLauncher start:EndTransitionSound" + at(65, 0, 1)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The score keeps the bricks of the earlier cases, so those present before the build are
        // counted and cut off from the front of the new listing.
        const size_t before = scoreLayout(m_conductor).size();
        c.build();
        std::vector<std::string> added = scoreLayout(m_conductor);
        added.erase(added.begin(), added.begin() + std::ptrdiff_t(before));
        // Whatever the video brick's name holds after "Vexo" is cut out, leaving the beats. The
        // result has two spaces before the @, just as the expected lines have.
        for (std::string& line : added)
            if (line.rfind("Vexo", 0) == 0)
                line = "Vexo " + line.substr(line.find(" @"));
        EXPECT_EQ(added, c.bricks);
    }
    // Left by the last case, the transition, so the cases cannot be reordered without touching
    // this check.
    EXPECT_EQ(m_screen.m_lastTransitionDuration, 8);
    EXPECT_EQ(QK_GS_Gameplay_Battle::getBattleRoundName(0), String8("RoundA"));
    EXPECT_EQ(QK_GS_Gameplay_Battle::getBattleRoundName(3), String8("Outro"));
    EXPECT_TRUE(QK_GS_Gameplay_Battle::getBattleRoundName(4).isEmpty());
    EXPECT_EQ(m_screen.getRoundLocalStartBeat(1, 1), 50);
    EXPECT_EQ(m_screen.getRoundLocalStartBeat(0, 4), 0) << "past the last round";
}

// The stage's actors come by registration tag and go with their
// unregistration; the battle is ready only with all of them and every menu
// asset. A ready HUD portrait or gauge is told to the HUD, the gauge under
// the second coach.
TEST_F(Battle, StageActorsAndMenuAssetsMakeTheBattleReady)
{
    Actor background, opening, closing, stage, bare;
    auto* tapes = new (MemoryId::mId_GameplayMisc) TapeCase_Component();
    stage.AddComponent(tapes, 0);
    // Sends either the registration or the unregistration for a tag. The events are locals handed
    // straight to the screen, so no broadcaster is involved.
    auto reply = [&](const char* tag, Actor* actor, bool gone) {
        if (gone)
        {
            QK_EventUnregistration event;
            event.m_tag = StringID(tag);
            event.m_actor = actor;
            m_screen.processEvent(&event);
            return;
        }
        QK_EventRegistrationReply event;
        event.m_tag = StringID(tag);
        event.m_actor = actor;
        m_screen.processEvent(&event);
    };
    reply("backgroundBattle", &background, false);
    reply("beginTransitionSound", &opening, false);
    reply("transitionSound", &closing, false);
    // The tag alone is not enough: this actor has no tape case component, so the screen must keep
    // its pointer null until the stage itself answers with the same tag.
    reply("BattleGenericTapes", &bare, false);
    reply("HitTape", &stage, false);
    EXPECT_EQ(m_screen.m_targetBackground, &background);
    EXPECT_EQ(m_screen.m_soundBeginTransition, &opening);
    EXPECT_EQ(m_screen.m_soundEndTransition, &closing);
    EXPECT_EQ(m_screen.m_genericStageTCC, nullptr) << "an actor without a tape case";
    reply("BattleGenericTapes", &stage, false);
    EXPECT_EQ(m_screen.m_genericStageTCC, tapes);
    EXPECT_FALSE(m_screen.isNeededElementReady()) << "no menu asset yet";

    // The assets as the menu assets manager hands them out, made ready.
    struct Listener : IEventListener
    {
        void onEvent(Event* event) override
        {
            if (const auto* ready = DynamicCast<QK_GameModuleEvent_Battle_HudAssetReady>(event))
                m_ready.push_back({ready->m_coachId, ready->m_assetType, ready->m_menuAsset});
        }
        String8 getListenerName() const override { return String8("HudAssets"); }
        struct Ready
        {
            QK_CoachId coach;
            BattleHudAssetType type;
            const QK_MenuAsset* asset;
        };
        std::vector<Ready> m_ready;
    } hud;
    QK_GameModulesManager::getptr()->registerEvent(QK_GameModuleEvent_Battle_HudAssetReady::GetClassCRCStatic(), &hud);
    std::vector<std::unique_ptr<QK_MenuAssetAsyncLoad>> assets;
    // All five are created with the same type and name, although two serve as portraits and one as
    // the gauge. The kinds reported below can therefore come only from the slot in the screen that
    // holds the asset.
    for (u32 i = 0; i < 5; ++i)
        assets.push_back(
                std::make_unique<QK_MenuAssetAsyncLoad>(MenuAssetType_BattleBackground, nullptr, StringID("default")));
    m_screen.m_backgroundAsset[0] = assets[0].get();
    m_screen.m_backgroundAsset[1] = assets[1].get();
    m_screen.m_hudCoachAsset[0] = assets[2].get();
    m_screen.m_hudCoachAsset[1] = assets[3].get();
    m_screen.m_hudGaugeAsset = assets[4].get();
    // Each asset tells its clients when it changes.
    for (auto& asset : assets)
        asset->addClient(&m_screen);
    // The screen is told of this change as well, but a gauge that is still preparing must not be
    // announced to the HUD.
    assets[4]->changeStatus(MenuAssetStatus_Preparing);
    EXPECT_TRUE(hud.m_ready.empty()) << "an asset not ready yet counts for nothing";
    // Made ready in index order: the two backgrounds produce no HUD event, then follow the
    // portraits of coach 0 and coach 1 and finally the gauge, which fixes the order of the three
    // entries checked below.
    for (auto& asset : assets)
        asset->changeStatus(MenuAssetStatus_Ready);
    EXPECT_TRUE(m_screen.isNeededElementReady());
    ASSERT_EQ(hud.m_ready.size(), 3u);
    EXPECT_EQ(hud.m_ready[0].coach, COACH_0);
    EXPECT_EQ(hud.m_ready[0].type, BattleHudAssetType_Coach);
    EXPECT_EQ(hud.m_ready[1].coach, COACH_1);
    EXPECT_EQ(hud.m_ready[2].coach, COACH_1) << "the gauge";
    EXPECT_EQ(hud.m_ready[2].type, BattleHudAssetType_Gauge);
    EXPECT_EQ(hud.m_ready[2].asset, assets[4].get());
    // The listener is a local object, so it is taken off the manager before the test ends.
    QK_GameModulesManager::getptr()->unregisterEvent(QK_GameModuleEvent_Battle_HudAssetReady::GetClassCRCStatic(),
                                                     &hud);

    // Going, each takes its part away.
    reply("transitionSound", &closing, true);
    EXPECT_EQ(m_screen.m_soundEndTransition, nullptr);
    // Losing a single actor is enough to make the battle unready again, even though the menu
    // assets are all still ready.
    EXPECT_FALSE(m_screen.isNeededElementReady());
    reply("BattleGenericTapes", &stage, true);
    EXPECT_EQ(m_screen.m_genericStageTCC, nullptr);
    // The screen belongs to the fixture and outlives the local actors and assets, so it is reset
    // while they still exist, and before the stage loses its tape case.
    m_screen.reset();
    stage.ClearComponents(1, 0);
}

// The module: seven nodes, the gameplay screen, the transition page and the
// HUD up together, the recap after the battle and two ways to the main menu.
TEST_F(Battle, TheModuleStartsTheBattleWithItsTransitionPageAndHud)
{
    QK_TrackingTagsCollection tags;
    auto* pause = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
    auto* hud = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
    // Both screens are shared through the manager's common screens and are deleted by this test at
    // the end, so they are marked persistent before a module gets hold of them.
    pause->m_persistent = 1;
    hud->m_persistent = 1;
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    modules.m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = pause;
    modules.m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = hud;
    {
        // The inner scope destroys the module before the common screens are taken back and
        // deleted, as its nodes refer to them.
        QK_GameModule_Gameplay_Battle module;
        module.setupNodesFlow();
        ASSERT_EQ(module.getFlowNodeCount(), 7u);
        const char* names[] = {"Battle_Gameplay", "Battle_Gameplay", "Battle_HUD", "Battle_Pause",
                               "Battle_Recap",    "Battle_Quit",     "Pause_Quit"};
        for (u32 i = 0; i < 7; ++i)
            EXPECT_EQ(module.getFlowNode(i)->getName(), String8(names[i])) << i;
        // The cast is unchecked and valid for nodes 0 to 4, which hold screens. Nodes 5 and 6 lead
        // to another module and are examined with DynamicCast instead.
        auto screenOf = [&](u32 i) { return static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(i))->m_screen; };
        EXPECT_TRUE(DynamicCast<QK_GS_Gameplay_Battle>(screenOf(0)));
        // The first two nodes have the same name, so the class of their screen is what tells the
        // gameplay from the transition page.
        EXPECT_TRUE(DynamicCast<QK_GS_Transition_Battle>(screenOf(1)));
        EXPECT_EQ(screenOf(2), hud);
        EXPECT_EQ(screenOf(3), pause);
        EXPECT_TRUE(DynamicCast<QK_GS_Recap_Battle>(screenOf(4)));
        EXPECT_EQ(module.getFlowNode(2)->m_autoPrepare, 0);
        EXPECT_EQ(module.m_currentStartupConfig, 0);
        const vector<u32>& atStart = module.getStartupConfig(0).m_nodesAtStart;
        // The order is part of the check: gameplay first, then the HUD, then the transition page.
        // The pause and the recap are not started and are reached through links.
        EXPECT_EQ(std::vector<u32>(atStart.begin(), atStart.end()), (std::vector<u32>{0, 2, 1}));
        struct Link
        {
            u32 from;
            const char* name;
            u32 to;
        };
        // After the battle the recap leads to node 5, while leaving from the pause goes to node 6.
        // These are separate nodes because they enter the main menu with different start-up
        // configurations, 1 and 3.
        for (const Link& link : {Link{0, "next", 4}, Link{0, "hud", 2}, Link{0, "pause", 3}, Link{3, "next", 6},
                                 Link{4, "next", 5}})
        {
            bool found = false;
            const QK_GM_FlowNode* from = module.getFlowNode(link.from);
            for (u32 i = 0; i < from->getConnectionCount(); ++i)
                if (from->getConnectionAt(i).m_name == StringID(link.name))
                    found = from->getConnectionAt(i).m_node == module.getFlowNode(link.to);
            EXPECT_TRUE(found) << link.from << " " << link.name;
        }
        const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(module.getFlowNode(5));
        const auto* pauseQuit = DynamicCast<QK_GM_FlowNodeModule>(module.getFlowNode(6));
        ASSERT_TRUE(quit && pauseQuit);
        EXPECT_EQ(quit->m_module, EGameModule_MainMenu);
        EXPECT_EQ(quit->m_startupConfig, 1);
        EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
        EXPECT_EQ(pauseQuit->m_module, EGameModule_MainMenu);
        EXPECT_EQ(pauseQuit->m_startupConfig, 3);
        EXPECT_EQ(pauseQuit->m_applyConfigOnActivation, 0);
        EXPECT_EQ(DynamicCast<QK_GS_Page>(screenOf(1))->getRelatedPageFriendlyName(),
                  String8("ui_menu_page_battle_transition"));
        EXPECT_EQ(DynamicCast<QK_GS_Page>(screenOf(4))->getRelatedPageFriendlyName(), String8("ui_bat_recappage"));
    }
    modules.m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = nullptr;
    modules.m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_HUD] = nullptr;
    deleteCategory(pause);
    deleteCategory(hud);
}

// The UI events from init to terminate, the battle's flow events from
// prepare to unprepare; each activation counts once for tracking.
TEST_F(Battle, TheModuleListensToTheBattleOnlyWhilePrepared)
{
    QK_TrackingTagsCollection tags;
    // The fixture does not create this manager, yet the module listens to it for ended moves. It
    // is destroyed after the inner scope, once the module is gone.
    QK_TimelineManager::create();
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    const u32 flow[] = {QK_GameModuleEvent_Battle_RoundStart::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_PrepareNextTransition::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_End_TransitionPage::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_Call_EndTransitionSound::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_Call_BattleEnd::GetClassCRCStatic(),
                        QK_EventRegistrationReply::GetClassCRCStatic(),
                        QK_EventUnregistration::GetClassCRCStatic()};
    {
        QK_GameModule_Gameplay_Battle module;
        // Sums up the registrations as text: the UI part first, then the battle part. If some
        // battle events are registered and others not, it says "partly", so one forgotten
        // registration or removal fails the comparison.
        auto listening = [&] {
            std::string out;
            out += modules.isEventRegistered(QK_UIEventWidgetValidated::GetClassCRCStatic(), &module) ? "ui" : "-";
            bool all = true, none = true;
            for (u32 crc : flow)
            {
                const bool on = modules.isEventRegistered(crc, &module);
                all = all && on;
                none = none && !on;
            }
            const bool moves =
                    QK_MoveInterface::get()->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), &module);
            const bool clips =
                    QK_TimelineManager::get()->isEventRegistered(QK_EventMoveClip_End::GetClassCRCStatic(), &module);
            out += all && moves && clips ? " battle" : none && !moves && !clips ? " -" : " partly";
            return out;
        };
        EXPECT_EQ(listening(), "- -");
        module.init();
        EXPECT_EQ(listening(), "ui -");
        // Initialised, as the module manager's update leaves it.
        module.m_status = EGMStatus_InitReady;
        module.prepare(0);
        EXPECT_EQ(listening(), "ui battle");
        module.unprepare();
        EXPECT_EQ(listening(), "ui -");
        module.terminate();
        EXPECT_EQ(listening(), "- -");

        tags.tagPlayerRecap.m_NUBAT->setValue(0);
        // Activating with 0 must not count, while the two calls with 1 must bring the counter to
        // exactly 2. The counter is set to 0 first so that the result is absolute.
        module.activate(0);
        EXPECT_EQ(tags.tagPlayerRecap.m_NUBAT->getValue(), 0);
        module.activate(1);
        module.activate(1);
        EXPECT_EQ(tags.tagPlayerRecap.m_NUBAT->getValue(), 2);
        module.activate(0);
    }
    QK_TimelineManager::destroy();
}

// The battle's events carry their payloads only while delivered: read back,
// each has its default payload.
TEST(BattleEvents, EachIsSerialisedAsItsBaseOnly)
{
    ObjectFactory factory("battleEvents");
    registerBattleEvents(factory);
    QK_MenuAssetAsyncLoad asset(MenuAssetType_BattleBackground, nullptr, StringID("hudCoach"));
    struct Case
    {
        std::function<Event*()> make;
        std::function<bool(const Event&)> isDefault;
    };
    // Each payload is given a value other than its default, such as 96 against 0, so a payload
    // that was written after all would show up when read back. The two events without a payload
    // are checked by class and sender alone.
    const Case cases[] = {
        {[] { return new (MemoryId::mId_Serialization) QK_GameModuleEvent_Battle_RoundStart(); },
         [](const Event&) { return true; }},
        {[] {
             auto* e = new (MemoryId::mId_Serialization) QK_GameModuleEvent_Battle_PrepareNextRound();
             e->m_lastRoundEndBeat = 96;
             return e;
         },
         [](const Event& e) {
             return static_cast<const QK_GameModuleEvent_Battle_PrepareNextRound&>(e).m_lastRoundEndBeat == 0;
         }},
        {[] {
             auto* e = new (MemoryId::mId_Serialization) QK_GameModuleEvent_Battle_PrepareNextTransition();
             e->m_transitionBeat = 96;
             return e;
         },
         [](const Event& e) {
             return static_cast<const QK_GameModuleEvent_Battle_PrepareNextTransition&>(e).m_transitionBeat == 0;
         }},
        {[] {
             auto* e = new (MemoryId::mId_Serialization) QK_GameModuleEvent_Battle_Call_TransitionPage();
             e->m_winingCoach = 1;
             return e;
         },
         [](const Event& e) {
             return static_cast<const QK_GameModuleEvent_Battle_Call_TransitionPage&>(e).m_winingCoach == 0;
         }},
        {[&] {
             return new (MemoryId::mId_Serialization)
                     QK_GameModuleEvent_Battle_HudAssetReady(COACH_1, &asset, BattleHudAssetType_Gauge);
         },
         [](const Event& e) {
             const auto& ready = static_cast<const QK_GameModuleEvent_Battle_HudAssetReady&>(e);
             return ready.m_coachId == COACH_0 && !ready.m_menuAsset && ready.m_assetType == BattleHudAssetType_Coach;
         }},
        {[] { return new (MemoryId::mId_Serialization) QK_GameModuleEvent_Battle_Call_BattleEnd(); },
         [](const Event&) { return true; }},
    };
    for (u32 i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        Event* written = cases[i].make();
        // The sender belongs to the base, so it must survive the round trip. The value differs per
        // case, which shows that each event was really read back and not taken from the one
        // before.
        written->setSender(ObjectRef(0x01000200u + i));
        Event* read = QANTest::readBackEvent(written, factory);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetObjectClassCRC(), written->GetObjectClassCRC());
        EXPECT_EQ(read->getSender(), ObjectRef(0x01000200u + i));
        EXPECT_TRUE(cases[i].isDefault(*read));
        // The test owns both the original and the copy, so both are deleted in each pass.
        deleteCategory(read);
        deleteCategory(written);
    }
}

// The transition page stays up until the battle ends.
TEST(BattlePages, TheTransitionPageRunsUntilTheBattleEnds)
{
    QK_GSS_TransitionBattle state;
    EXPECT_EQ(state.init(), EGSState_ReturnSuccess);
    // The end of a round must not close the page, because the same page serves all transitions of
    // a battle.
    QK_GameModuleEvent_Battle_RoundStop stop;
    state.processEvent(&stop);
    EXPECT_EQ(state.process(1.0f / 60.0f), EGSState_ReturnRunning);
    QK_GameModuleEvent_Battle_Call_BattleEnd end;
    state.processEvent(&end);
    EXPECT_EQ(state.process(1.0f / 60.0f), EGSState_ReturnSuccess);
    // init has to clear the end noted above; otherwise the page of a second battle would finish on
    // its first frame.
    EXPECT_EQ(state.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(state.process(1.0f / 60.0f), EGSState_ReturnRunning) << "the next battle starts over";
}


// The preparation draws the first coach from the battle's generator and
// announces it; a song that does not name two known related songs cannot be
// fought: the preparation stops there instead of waiting for maps that will
// never load.
TEST_F(Battle, ThePreparationAnnouncesTheFirstCoachAndRefusesASongWithoutItsTwoSongs)
{
    struct Announced : IEventListener
    {
        void onEvent(Event* event) override
        {
            if (const auto* first = DynamicCast<QK_UIEventBattleCoach1stRound>(event))
                m_coaches.push_back(first->m_coachId);
        }
        String8 getListenerName() const override { return String8("FirstCoach"); }
        std::vector<QK_CoachId> m_coaches;
    } announced;
    QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBattleCoach1stRound::GetClassCRCStatic(), &announced);
    for (f32 r : {0.75f, 0.25f})
    {
        SCOPED_TRACE(r);
        // Sets the draw that chooses the coach, with the limit at 0.5: 0.75 gives coach 1 and 0.25
        // gives coach 0. It must come before init, where the draw is made.
        m_random = seederGiving(r);
        // A new preparation in each pass starts without the data error of the previous one, while
        // the screen is shared and must take over the new coach.
        QK_GSS_Prepare_Battle prepare;
        prepare.m_gameScreen = &m_screen;
        // init reports success even though the songs are missing. The problem is kept in
        // m_dataError, so the coach is still drawn and announced before the preparation stops.
        EXPECT_EQ(prepare.init(), EGSState_ReturnSuccess);
        const QK_CoachId first = r >= 0.5f ? COACH_1 : COACH_0;
        ASSERT_FALSE(announced.m_coaches.empty());
        EXPECT_EQ(announced.m_coaches.back(), first);
        EXPECT_EQ(m_screen.m_curCoach, u32(first));
        EXPECT_EQ(prepare.m_dataError, 1) << "no current song, so no related songs";
        EXPECT_TRUE(prepare.m_coach1_AudioMapPath.isEmpty());
        EXPECT_EQ(m_screen.getBattleBatch(QK_GS_Gameplay_Battle::BATCH_FIRST_ROUND)->getStatus(),
                  EGSLoadingStatus_None)
                << "nothing loads";
        // The state keeps running without laying a brick, so the score stays empty and the battle
        // does not start.
        EXPECT_EQ(prepare.process(1.0f / 60.0f), EGSState_ReturnRunning);
        EXPECT_EQ(prepare.bricksAddedToConductor, 0);
        EXPECT_TRUE(m_conductor.getScore(MusicScoreType_Gameplay)->getBlocks().empty());
    }
    // One announcement for each init: process must not repeat it.
    EXPECT_EQ(announced.m_coaches.size(), 2u);
    QK_GameModulesManager::getptr()->unregisterEvent(QK_UIEventBattleCoach1stRound::GetClassCRCStatic(), &announced);
}

} // namespace
