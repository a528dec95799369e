#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/Brick.h"

#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Collects the move scores the module manager broadcasts.
class ScoreListener : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* score = DynamicCast<QK_EventMoveScore>(event))
            m_scores.push_back(score->m_moveScore);
    }
    String8 getListenerName() const override { return String8("ScoreListener"); }
    std::vector<f32> m_scores;
};

// A game manager with PLAYER_0 and the classic running state on a gameplay
// screen, each coach's move worth 0.1; a conductor whose gameplay score the
// test makes ready and plays.
class GameplayState : public QANTest::ConductorFixture
{
protected:
    GameplayState()
    {
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        modules().registerEvent(QK_EventMoveScore::GetClassCRCStatic(), &m_listener);
        m_state.m_gameScreen = &m_screen;
        for (f32& value : m_state.m_coachMoveValues)
            value = 0.1f;
    }
    ~GameplayState() override
    {
        modules().unregisterEvent(QK_EventMoveScore::GetClassCRCStatic(), &m_listener);
        m_game.reset();
        QK_GameModulesManager::destroy();
    }
    static QK_GameModulesManager& modules() { return *QK_GameModulesManager::getptr(); }

    // One rating of `coach`'s move, through the state's event dispatch.
    void rate(s32 coach, f32 rating, bool gold, bool withClip = true)
    {
        MoveClip clip;
        clip.m_coachId = QK_CoachId(coach);
        clip.m_goldMove = gold ? 1 : 0;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = withClip ? &clip : nullptr;
        feedback.m_playerId = PLAYER_0;
        feedback.m_feedback = rating;
        QK_EventMoveFeedback event(&feedback);
        m_state.processEvent(&event);
    }

    std::unique_ptr<QK_GameManager> m_game;
    QK_GS_Gameplay_Classic m_screen;
    QK_GSS_Gameplay_Classic m_state;
    ScoreListener m_listener;
};

TEST(GameplayMoveValues, OneRatedDanceOnFireFromTheSixthMoveTotalsOne)
{
    struct Case
    {
        u32 normal, goldAt; // goldAt: index of the one gold move, or past the end for none
        f32 onFire, expected;
    };
    const Case cases[] = {
        {3, 99, 1.5f, 1.0f / 3.0f},                // three normal moves
        {7, 99, 1.5f, 1.0f / 8.0f},                // 5 + 2 x 1.5
        {7, 99, 2.0f, 1.0f / 9.0f},                // 5 + 2 x 2
        {3, 1, 1.5f, 1.0f / 7.0f},                 // 1 + 5 + 1
        {6, 5, 1.5f, 1.0f / (5.0f + 5.0f * 1.5f)}, // the sixth is gold and on fire
        {0, 99, 1.5f, 0.0f},                       // a coach without moves
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.normal << " moves, gold at " << c.goldAt);
        std::vector<MoveClip> clips(c.normal);
        vector<MoveClip*> list;
        for (u32 i = 0; i < c.normal; ++i)
        {
            clips[i].m_goldMove = i == c.goldAt ? 1 : 0;
            list.push_back(&clips[i]);
        }
        u32 count = 0, gold = 0;
        EXPECT_FLOAT_EQ(QK_GSS_Gameplay_Base::computeMoveValue(list, c.onFire, count, gold), c.expected);
        EXPECT_EQ(count, c.normal);
        EXPECT_EQ(gold, c.goldAt < c.normal ? 1u : 0u);
    }
}

TEST_F(GameplayState, RatingsBecomePointsForTheHud)
{
    struct Case
    {
        s32 coach;
        f32 rating;
        bool gold, onFire;
        f32 points;
    };
    const Case cases[] = {
        {0, 0.8f, false, false, 0.08f},
        {2, 1.0f, false, false, 0.1f},
        {0, 0.49f, true, false, 0.0f},     // a gold move below half earns nothing
        {0, 0.5f, true, false, 0.25f},     // from half, five times
        {1, 0.6f, false, true, 0.09f},     // on fire: 1.5 x rating x value
        {1, 0.6f, true, true, 0.45f},      // on fire and gold
        {6, 1.0f, false, false, 0.0f},     // no seventh coach
        {-1, 1.0f, false, false, 0.0f},    // no coach at all
    };
    LogSilencer silence;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "coach " << c.coach << " rating " << c.rating << " gold " << c.gold);
        m_game->getPlayerById(PLAYER_0)->m_onFireBar = c.onFire ? 20 : 0;
        m_listener.m_scores.clear();
        rate(c.coach, c.rating, c.gold);
        EXPECT_NEAR(m_state.m_scoreValue, c.points, 1e-6f);
        ASSERT_EQ(m_listener.m_scores.size(), 1u) << "every rated move is broadcast";
        EXPECT_NEAR(m_listener.m_scores[0], c.points, 1e-6f);
    }
    EXPECT_EQ(silence.count(), 1u) << "the coaches outside 0 to 5 are reported once";

    // A feedback without its move clip is neither scored nor broadcast.
    m_listener.m_scores.clear();
    m_state.m_scoreValue = 0.5f;
    rate(0, 1.0f, false, false);
    EXPECT_EQ(m_state.m_scoreValue, 0.0f);
    EXPECT_TRUE(m_listener.m_scores.empty());
    QK_EventMoveFeedback empty;
    m_state.processEvent(&empty);
    EXPECT_TRUE(m_listener.m_scores.empty());
    // A move score is no move feedback to score again.
    QK_EventMoveScore score;
    m_state.processEvent(&score);
    EXPECT_TRUE(m_listener.m_scores.empty());
}

TEST_F(GameplayState, TheEndEventStartsOneTransition)
{
    auto* transition = new (MemoryId::mId_GameplayMisc) QK_GS_TransitionScreen();
    modules().m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Transition] = transition;
    EXPECT_TRUE(m_state.isTransitionOver());
    QK_UIEventBase end;
    end.m_Tag = QK_UIEventBase::s_TranstionEndMap;
    m_state.processEvent(&end);
    EXPECT_EQ(m_state.m_transitionSend, 1);
    EXPECT_EQ(transition->m_transitionWanted, 1);
    EXPECT_FALSE(m_state.isTransitionOver());
    modules().transitionOver();
    EXPECT_TRUE(m_state.isTransitionOver());
    // A second transition would take the token back to "not over".
    m_state.processEvent(&end);
    EXPECT_TRUE(m_state.m_transitionOver.isOver()) << "a second end event starts nothing";
}

TEST_F(GameplayState, TheClassicSongWaitsForItsScoreAndPausesOnlyOnceItPlays)
{
    // The score is not ready: the state keeps running, the music stopped,
    // and Start from the first player opens nothing.
    Brick* clock = addClock(MusicScoreType_Gameplay, 0, 0);
    auto* brick = static_cast<QANTest::LoggingBrick*>(clock->getImplementation());
    brick->m_ready = false;
    m_conductor.update();
    ASSERT_FALSE(m_conductor.isReady(MusicScoreType_Gameplay));
    EXPECT_EQ(m_state.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_state.m_musicIsStarted, 0);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(0);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay)) << "no resume before the music started";

    // Ready: the state resumes it; pausing and resuming follow the screen,
    // and a resume while it plays changes nothing.
    brick->m_ready = true;
    for (int i = 0; i < 3 && !m_conductor.isReady(MusicScoreType_Gameplay); ++i)
        m_conductor.update();
    ASSERT_TRUE(m_conductor.isReady(MusicScoreType_Gameplay));
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_state.m_musicIsStarted, 1);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(0);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(1);
    EXPECT_FALSE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    m_state.onPauseSwitch(0);
    EXPECT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));

    // A forced result ends the state at the next frame, whatever the music.
    m_state.m_inputReturnValue = EGSState_ReturnSuccess;
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnSuccess);
    m_state.m_inputReturnValue = EGSState_ReturnNA;

    // The score played out: the song is over.
    m_conductor.pause(MusicScoreType_Gameplay);
    EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.terminate(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.m_isFinished, 1);
}

} // namespace
