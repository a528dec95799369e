// Move ratings: captures started for the players dancing a clip's coach, the
// progress fed on the beat, the bonus and malus rules applied to the
// adapter's results, and one feedback per player and move on the next update.

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// What a capture of one remote answers once ended.
struct Result
{
    // These defaults describe a plain capture: a negative shake means no shake was detected, and
    // -1 for both part counts means the direction is not sure. A test that lists only the first
    // three values gets neither the shake rule nor the direction rule.
    f32 score = 0.0f;
    f32 energy = 1.0f;
    f32 factor = 0.5f;
    f32 shake = -1.0f;
    s8 right = -1;
    s8 wrong = -1;
};

// Captures one move per remote, logs what it is asked and answers scripted
// results.
class FakeGestureAdapter : public GestureAdapter
{
public:
    int getGestureCaptureCount() const override { return int(captures.size()); }
    u64 getGestureCaptureDeviceId(int i) const override
    {
        // An index outside the list answers the all-ones id instead of reading past the vector.
        return i >= 0 && i < int(captures.size()) ? captures[std::size_t(i)] : u64(-1);
    }
    void startGestureCapture(u64 device, const MoveGestureResource&) override
    {
        // The call is logged before the refusal and duplicate checks, so the log shows what was
        // asked, while captures shows what was really started.
        log.push_back("start " + std::to_string(device));
        if (refused.count(device))
            return;
        for (u64 d : captures)
            if (d == device)
                return;
        // Reached only for a remote that has no capture yet, so one device appears at most once in
        // the list.
        captures.push_back(device);
    }
    f32 updateGestureCapture(u64 device, f32 progress) override
    {
        log.push_back("update " + std::to_string(device) + " " + std::to_string(progress));
        return 0.0f;
    }
    void endGestureCapture(u64 device) override
    {
        // Logged even when the remote has no capture, so ending twice leaves two log lines and
        // changes nothing else.
        log.push_back("end " + std::to_string(device));
        for (auto it = captures.begin(); it != captures.end(); ++it)
            if (*it == device)
            {
                // Erasing invalidates the iterator, so the loop must be left at once.
                captures.erase(it);
                return;
            }
    }
    // The answers come from the scripted results whether or not a capture ever ran. A caller that
    // reads a score without checking for a capture gets a plausible old value.
    f32 getGestureScore(u64 d) const override { return result(d).score; }
    f32 getGestureEnergy(u64 d) const override { return result(d).energy; }
    f32 getGestureEnergyFactor(u64 d) const override { return result(d).factor; }
    s8 getGestureSureRightDirectionPartsCount(u64 d) const override { return result(d).right; }
    s8 getGestureSureWrongDirectionPartsCount(u64 d) const override { return result(d).wrong; }
    f32 getGestureAutoCorrelationTime(u64 d) const override { return result(d).shake; }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // Swapping empties the log, so each call answers only what was logged since the previous
        // one.
        out.swap(log);
        return out;
    }

    std::map<u64, Result> results;
    // Remotes whose classifier the adapter refuses: their start captures nothing.
    std::set<u64> refused;
    std::vector<u64> captures;
    std::vector<std::string> log;

private:
    Result result(u64 device) const
    {
        auto it = results.find(device);
        // A remote without a script answers a default Result, hence a score of 0. It is returned
        // by value because that default is a temporary.
        return it == results.end() ? Result() : it->second;
    }
};

// Copy of one feedback event's fields, so a test can check them after the event is gone. The clip
// stays a plain pointer, and the fixture keeps its clips until the end.
struct Received
{
    QK_PlayerId player;
    f32 rating;
    f32 energy;
    f32 factor;
    const MoveClip* clip;
};

// Listener that keeps the move feedbacks in the order they are sent; the tests rely on that order
// to match ratings to players and moves.
class FeedbackLog : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (auto* e = DynamicCast<QK_EventMoveFeedback>(event))
            received.push_back({e->m_feedback->m_playerId, e->m_feedback->m_feedback, e->m_feedback->m_energy,
                                e->m_feedback->m_energyFactor, e->m_feedback->m_moveClip});
    }
    String8 getListenerName() const override { return String8("FeedbackLog"); }
    std::vector<Received> take()
    {
        std::vector<Received> out;
        out.swap(received);
        return out;
    }
    std::vector<Received> received;
};

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// Sets up a game manager with its move interface on top of the conductor fixture. The fake adapter
// stands at the input side and the feedback log at the output side, so a test scripts results and
// reads ratings.
class MoveInterfaceTest : public QANTest::ConductorFixture
{
protected:
    void SetUp() override
    {
        QK_TimelineManager::create();
        addClock(GP, 0, 0);
        m_config.m_scoringParams.m_useBonusMalus = 1;
        m_game = std::make_unique<QK_GameManager>();
        // The manager gets the address of m_config, so a test can change the parameters later and
        // have them read again by another init.
        m_game->setConfigTemplate(&m_config);
        m_game->init();
        ASSERT_NE(QK_MoveInterface::get(), nullptr);
        // The interface exists only once the game manager's init has run, so the listener can't be
        // registered earlier.
        moves().registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), &m_feedback);
    }
    void TearDown() override
    {
        // The interface goes away with the game manager, as the next line checks. The timeline
        // manager, created first, is destroyed last.
        m_game.reset();
        EXPECT_EQ(QK_MoveInterface::get(), nullptr);
        QK_TimelineManager::destroy();
    }

    static QK_MoveInterface& moves() { return *QK_MoveInterface::get(); }

    // Makes a clip the fixture owns. The vector holds pointers, so a returned reference stays
    // valid when later clips make it grow.
    MoveClip& clip(QK_CoachId coach, f32 start, f32 end, s32 gold = 0, bool withClassifier = true)
    {
        auto c = std::make_unique<MoveClip>();
        c->m_coachId = coach;
        c->setStartPosition(start);
        c->setEndPosition(end);
        c->m_goldMove = gold;
        // Without a resource the clip is one the interface tracks but neither captures nor rates.
        if (withClassifier)
            c->m_moveGestureResourceID = ResourceID(&m_resource);
        m_clips.push_back(std::move(c));
        return *m_clips.back();
    }

    // Announces the clip through the timeline manager. The event lives on the stack and is handled
    // within the call, so captures have started when this returns.
    void begin(MoveClip& c)
    {
        QK_EventMoveClip_Begin e;
        e.m_moveClip = &c;
        QK_TimelineManager::get()->broadcastEvent(&e);
    }
    void end(MoveClip& c)
    {
        QK_EventMoveClip_End e;
        e.m_moveClip = &c;
        QK_TimelineManager::get()->broadcastEvent(&e);
    }
    // One frame of the game at a gameplay beat.
    void frame(f32 beat)
    {
        // The beat is set before the update, because the progress fed to the captures is worked
        // out from it.
        setBeat(GP, beat);
        m_game->update(1.0f / 60.0f);
    }

    // Plays one move of player 0's coach with the given result and answers
    // its rating.
    f32 rate(const Result& r, s32 gold = 0)
    {
        // Results are keyed by remote, so this needs player 0 connected with remote 0 on COACH_0.
        m_adapter.results[0] = r;
        MoveClip& c = clip(COACH_0, 0.0f, 4.0f, gold);
        begin(c);
        end(c);
        // The end only prepares the rating; this update sends it.
        moves().update(0.0f);
        const std::vector<Received> got = m_feedback.take();
        EXPECT_EQ(got.size(), 1u);
        // -1 lies outside the ratings' range, so a missing feedback can't pass for a rating of 0.
        return got.empty() ? -1.0f : got[0].rating;
    }

    // Declared before the game manager, so it is already the registered adapter when SetUp runs
    // init.
    FakeGestureAdapter m_adapter;
    QK_TrackingTagsCollection m_tags;
    QK_GameManagerConfig_Template m_config;
    std::unique_ptr<QK_GameManager> m_game;
    MoveGestureResource m_resource{Path("moves/m.msm")};
    std::vector<std::unique_ptr<MoveClip>> m_clips;
    FeedbackLog m_feedback;
};

// Runs one move per row through the whole path, from begin to feedback, and compares the final
// rating.
TEST_F(MoveInterfaceTest, RatingTable)
{
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    struct Case
    {
        const char* what;
        bool bonusMalus;
        Result result;
        s32 gold;
        // One entry of the direction penalty table; index -1: none.
        s32 entry, penalty;
        f32 expected;
    };
    // With the rules on, a score under 0.25 becomes 0, as 0.24 does, but an energy factor of 0.75
    // or more lifts it to 0.1. An energy of 0.1 gives 0 whatever the score or factor. A gold move
    // becomes 1 from 0.5 up and 0 below. With the rules off, the floor, the shake and the
    // direction penalty still apply, while the charity, the no-move, perfect and gold rules don't.
    const std::vector<Case> cases = {
        {"floor", true, {0.24f, 1, 0.5f}, 0, -1, 0, 0.0f},
        {"floor then charity", true, {0.24f, 1, 0.8f}, 0, -1, 0, 0.1f},
        {"perfect malus", true, {0.8f, 1, 0.2f}, 0, -1, 0, 0.74f},
        {"perfect kept with energy", true, {0.8f, 1, 0.5f}, 0, -1, 0, 0.8f},
        {"no move", true, {0.9f, 0.1f, 0.8f}, 0, -1, 0, 0.0f},
        {"r2 w0 no penalty", true, {0.9f, 1, 0.5f, -1, 2, 0}, 0, 4, 10, 0.9f},
        {"r0 w0 entry 4", true, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 4, 50, 0.5f},
        {"r0 w0 other entries unused", true, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 1, 50, 0.9f},
        {"r1 w1 entry 1", true, {0.9f, 1, 0.5f, -1, 1, 1}, 0, 1, 60, 0.6f},
        {"40% caps 0.9", true, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 4, 40, 0.4f},
        {"40% leaves 0.3", true, {0.3f, 1, 0.5f, -1, 0, 0}, 0, 4, 40, 0.3f},
        {"-40% of 0.9", true, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 4, -40, 0.5f},
        {"-40% of 0.5 under the floor", true, {0.5f, 1, 0.5f, -1, 0, 0}, 0, 4, -40, 0.0f},
        {"20% cap under the floor", true, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 4, 20, 0.0f},
        {"gold 0.5", true, {0.5f, 1, 0.5f}, 1, -1, 0, 1.0f},
        {"gold 0.49", true, {0.49f, 1, 0.5f}, 1, -1, 0, 0.0f},
        {"shake at the charity floor", true, {0.9f, 1, 0.75f, 0.3f}, 0, -1, 0, 0.1f},
        {"shake", true, {0.9f, 1, 0.5f, 0.0f}, 0, -1, 0, 0.0f},
        {"off: floor", false, {0.24f, 1, 0.8f}, 0, -1, 0, 0.0f},
        {"off: no move", false, {0.6f, 0.1f, 0.5f}, 0, -1, 0, 0.6f},
        {"off: perfect", false, {0.8f, 1, 0.2f}, 0, -1, 0, 0.8f},
        {"off: gold", false, {0.49f, 1, 0.5f}, 1, -1, 0, 0.49f},
        {"off: shake", false, {0.6f, 1, 0.8f, 0.3f}, 0, -1, 0, 0.0f},
        {"off: direction", false, {0.9f, 1, 0.5f, -1, 0, 0}, 0, 4, 40, 0.4f},
    };
    for (const Case& c : cases)
    {
        // Fresh parameters for each row, or a penalty entry set by an earlier row would carry
        // over.
        m_config.m_scoringParams = ScoringParams();
        m_config.m_scoringParams.m_useBonusMalus = c.bonusMalus ? 1 : 0;
        // The rows fit a tendency T = 3.5 * right - 0.5 * wrong - 5, read at entry -T - 1: 0 and 0
        // give -5 and entry 4, 1 and 1 give -2 and entry 1. A positive penalty caps the score, so
        // 40 turns 0.9 into 0.4 and leaves 0.3. A negative one is subtracted, so -40 turns 0.9
        // into 0.5. The floor comes afterwards: a cap of 20 gives 0.2, hence 0.
        if (c.entry >= 0)
            m_config.m_scoringParams.m_penaltyByNegativePartsDirectionTendency[c.entry] = c.penalty;
        // The interface takes up the changed parameters at init, so this must come before the move
        // is played.
        moves().init();
        EXPECT_FLOAT_EQ(rate(c.result, c.gold), c.expected) << c.what;
    }
}

// Player 1 holds remote 3, so a mix-up of player id and device id would show: the adapter is asked
// by remote, the counters are kept by player.
TEST_F(MoveInterfaceTest, CountersFollowTheRules)
{
    m_game->connectPlayer(QK_Player(PLAYER_1, COACH_0, 3, false));
    QK_Horoscope& horoscope = moves().getHoroscopeCounters();
    QK_AchievementScoring& achievements = moves().getAchievementScoring();
    m_adapter.results[3] = {0.9f, 1, 0.5f, -1, 2, 0};
    MoveClip& a = clip(COACH_0, 0, 4);
    begin(a);
    // The counters change at the end of the move, before any update sends the rating; the checks
    // below depend on it.
    end(a);
    // The direction: T = 2, good.
    EXPECT_EQ(horoscope.m_goodDirections[PLAYER_1], 1.0f);
    EXPECT_EQ(horoscope.m_badDirections[PLAYER_1], 0.0f);
    // This counter rises for a move whose shake time is negative.
    EXPECT_EQ(horoscope.m_ShakeDisableCounter[PLAYER_1], 1.0f);
    EXPECT_EQ(horoscope.m_totalMoves[PLAYER_1], 1.0f);
    EXPECT_EQ(achievements.m_totalMoves[PLAYER_1], 1.0f);
    EXPECT_EQ(achievements.goodMoves(PLAYER_1), 1.0f);
    // T = -0.5 * 20 - 5 = -15, past the table's ten entries: counted bad,
    // and no penalty read from beyond the table.
    m_adapter.results[3] = {0.9f, 1, 0.5f, -1, 0, 20};
    // A tendency of -15 would ask for entry 14. The rating stays 0.9, as checked on got[1] below.
    MoveClip& b = clip(COACH_0, 4, 8);
    begin(b);
    end(b);
    EXPECT_EQ(horoscope.m_badDirections[PLAYER_1], 1.0f);
    // Not sure of the direction; a shake.
    m_adapter.results[3] = {0.9f, 1, 0.5f, 0.5f, -1, -1};
    MoveClip& c = clip(COACH_0, 8, 12, 1);
    begin(c);
    end(c);
    EXPECT_EQ(horoscope.m_shakes[PLAYER_1], 1.0f);
    EXPECT_EQ(horoscope.m_DirectionDisableCounter[PLAYER_1], 0.0f) << "the shake skips the direction rule";
    // The gold move counts in the total although the shake rates it 0.
    EXPECT_EQ(achievements.totalGoldMoves(PLAYER_1), 1.0f);
    // One update delivers all three waiting ratings, in the order the moves ended.
    moves().update(0.0f);
    const std::vector<Received> got = m_feedback.take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FLOAT_EQ(got[1].rating, 0.9f);
    EXPECT_EQ(got[2].rating, 0.0f);
    // Tracking by band: two perfects, one failed move.
    const QK_TrackingTag_LEVEL_STOP& tag = m_tags.tagLevelStop;
    EXPECT_EQ(tag.m_ADVMOVEP->getPlayerValue(PLAYER_1), 2);
    EXPECT_EQ(tag.m_ADVMOVEF->getPlayerValue(PLAYER_1), 1);
    EXPECT_FALSE(tag.m_ADVMOVEG->isPlayerSet(PLAYER_1));
    // A player who was never counted reads as the default of -1, which tells him apart from one
    // counted at zero.
    EXPECT_EQ(tag.m_ADVMOVEG->getPlayerValue(PLAYER_1), -1);
    EXPECT_FALSE(tag.m_ADVMOVEP->isPlayerSet(PLAYER_0));
}

// Only players 0 and 1 may be captured: player 2 dances another coach and player 3 has no remote.
TEST_F(MoveInterfaceTest, CapturesFollowTheCoachAndTheBeat)
{
    m_game->connectPlayer(QK_Player(PLAYER_2, COACH_1, 2, false));
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    m_game->connectPlayer(QK_Player(PLAYER_1, COACH_0, 1, false));
    m_game->connectPlayer(QK_Player(PLAYER_3, COACH_0, QK_Player::NO_DEVICE, false));
    // Players were connected in the order 2, 0, 1, 3, yet the records are sorted by id, which
    // fixes the order of the starts and ratings below.
    ASSERT_EQ(m_game->getPlayerByIndex(0).m_playerId, PLAYER_0);
    ASSERT_EQ(m_game->getPlayerByIndex(2).m_playerId, PLAYER_2);
    m_adapter.results[0] = {0.8f, 1, 0.5f};
    m_adapter.results[1] = {0.6f, 2, 0.6f};
    m_adapter.take();

    // Begins at score beat 10, lasts 4 beats.
    setBeat(GP, 10.0f);
    // The conductor has to take up beat 10 before the begin, since the move remembers the beat it
    // began at.
    m_conductor.update();
    // The positions 100 and 104 matter only by their difference. Progress runs from the beat of
    // the begin: (11 - 10) / 4 = 0.25, then (12 - 10) / 4 = 0.5.
    MoveClip& c = clip(COACH_0, 100, 104);
    begin(c);
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"start 0", "start 1"}));
    frame(11.0f);
    // The same beat again feeds nothing.
    frame(11.0f);
    frame(12.0f);
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"update 0 0.250000", "update 1 0.250000",
                                                          "update 0 0.500000", "update 1 0.500000"}));
    end(c);
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"end 0", "end 1"}));
    EXPECT_TRUE(m_feedback.take().empty()) << "ratings wait for the next update";
    // The move is dropped at its end, while its ratings are held apart until the next update.
    EXPECT_EQ(moves().getMoveInstanceCount(), 0u);
    frame(12.5f);
    const std::vector<Received> got = m_feedback.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].player, PLAYER_0);
    EXPECT_FLOAT_EQ(got[0].rating, 0.8f);
    EXPECT_EQ(got[1].player, PLAYER_1);
    EXPECT_FLOAT_EQ(got[1].rating, 0.6f);
    // The energy is passed on as the adapter gave it and isn't limited to 1 like a score.
    EXPECT_FLOAT_EQ(got[1].energy, 2.0f);
    EXPECT_FLOAT_EQ(got[1].factor, 0.6f);
    EXPECT_EQ(got[1].clip, &c);
    frame(13.0f);
    EXPECT_TRUE(m_feedback.take().empty());

    // A clip without classifier is tracked, never captured nor rated; an end
    // without a begin is ignored.
    MoveClip& bare = clip(COACH_0, 0, 4, 0, false);
    begin(bare);
    EXPECT_EQ(moves().getMoveInstanceCount(), 1u);
    end(bare);
    end(clip(COACH_0, 0, 4));
    frame(14.0f);
    EXPECT_TRUE(m_adapter.take().empty());
    EXPECT_TRUE(m_feedback.take().empty());
    EXPECT_EQ(moves().getMoveInstanceCount(), 0u);
}

// One remote runs a single capture, so a second move begun meanwhile must not claim the first
// one's result.
TEST_F(MoveInterfaceTest, AnOverlappingClipOfTheCoachGetsNoCopiedRating)
{
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    m_adapter.results[0] = {0.8f, 1, 0.5f};
    MoveClip& first = clip(COACH_0, 0, 4);
    MoveClip& second = clip(COACH_0, 2, 6);
    begin(first);
    frame(1.0f);
    begin(second);
    // Drops whatever the second begin and the earlier frame logged, leaving only the next frame to
    // check.
    m_adapter.take();
    frame(2.0f);
    // Only the first move drives its capture.
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"update 0 0.500000"}));
    end(first);
    frame(3.0f);
    ASSERT_EQ(m_feedback.take().size(), 1u);
    end(second);
    frame(4.0f);
    // The adapter still answers 0.8 for remote 0 here, so silence shows that the interface
    // remembers which move owned the capture.
    EXPECT_TRUE(m_feedback.take().empty()) << "the second move was never captured";
    EXPECT_EQ(moves().getMoveInstanceCount(), 0u);
    EXPECT_EQ(m_adapter.captures.size(), 0u);
}

// A refused start reports nothing back. The only sign is that the remote is absent from the
// adapter's captures, while its score still answers 0.9.
TEST_F(MoveInterfaceTest, ARefusedClassifierLeavesTheMoveUnratedInsteadOfRepeatingTheLastRating)
{
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    m_game->connectPlayer(QK_Player(PLAYER_1, COACH_0, 1, false));
    // Both remotes hold a good result from an earlier move.
    m_adapter.results[0] = {0.9f, 1, 0.5f};
    m_adapter.results[1] = {0.9f, 1, 0.5f};
    m_adapter.refused = {0};
    MoveClip& c = clip(COACH_0, 0, 4);
    begin(c);
    frame(1.0f);
    end(c);
    frame(2.0f);
    const std::vector<Received> got = m_feedback.take();
    ASSERT_EQ(got.size(), 1u) << "the refused remote must get no rating";
    EXPECT_EQ(got[0].player, PLAYER_1);
    EXPECT_EQ(moves().getMoveInstanceCount(), 0u);
}

// A capture is tied to the remote held at the begin, so changing a player's remote in mid-move
// leaves one that no player holds.
TEST_F(MoveInterfaceTest, ACaptureWhoseRemoteLeftEveryPlayerEndsAtTheNextUpdate)
{
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    m_game->connectPlayer(QK_Player(PLAYER_1, COACH_0, 1, false));
    MoveClip& c = clip(COACH_0, 0, 4);
    begin(c);
    ASSERT_EQ(m_adapter.captures.size(), 2u);
    // Player 0 now plays with another remote.
    m_game->getPlayerById(PLAYER_0)->setDeviceId(QK_Player::DEVICE_MAIN, 5);
    m_adapter.take();
    frame(1.0f);
    // Remote 0 gets no progress. It is ended after the remaining capture has been fed (1 - 0) / 4
    // = 0.25.
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"update 1 0.250000", "end 0"}));
    EXPECT_EQ(m_adapter.captures, (std::vector<u64>{1}));
    // The result is still read through the remote of the begin.
    end(c);
    // The move's end asks for remote 0 again although its capture is gone, so an adapter must
    // accept an end without a capture.
    EXPECT_EQ(m_adapter.take(), (std::vector<std::string>{"end 0", "end 1"}));
    frame(2.0f);
    // Both players are rated: player 0's result comes from remote 0, not from remote 5, which he
    // holds now.
    EXPECT_EQ(m_feedback.take().size(), 2u);
}

TEST_F(MoveInterfaceTest, WithoutAdapterNothingIsCapturedOrRated)
{
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    // Another adapter took the registration and went: none is left.
    {
        // Constructing a second adapter replaces the registered one, and its destruction clears
        // the registration, so m_adapter is still alive but can't be found.
        FakeGestureAdapter other;
    }
    ASSERT_EQ(GestureAdapter::getptr(), nullptr);
    MoveClip& c = clip(COACH_0, 0, 4);
    begin(c);
    frame(1.0f);
    end(c);
    frame(2.0f);
    EXPECT_TRUE(m_feedback.take().empty());
    // The move's bookkeeping is cleaned up at its end even when there was nothing to capture.
    EXPECT_EQ(moves().getMoveInstanceCount(), 0u);
    // Registers the fixture's adapter again before TearDown.
    m_adapter.become_singleton();
}

TEST_F(MoveInterfaceTest, TheGameManagerStartsTheRatingsFromItsConfiguration)
{
    EXPECT_EQ(moves().getBonusMalusFlags(), 0x17u);
    EXPECT_EQ(m_adapter.m_defaultDistanceLowThreshold, 0.8f);
    EXPECT_EQ(m_adapter.m_defaultDistanceHighThreshold, 3.0f);
    EXPECT_EQ(m_adapter.m_autoCorrelationDetectionThreshold, 0.6f);
    EXPECT_EQ(m_adapter.m_partsDirectionNotSureTolerance, 0.05f);
    m_config.m_scoringParams.m_useBonusMalus = 0;
    // A second init on a running manager reads the configuration again, so the flags drop to 0
    // without a new manager.
    m_game->init();
    EXPECT_EQ(moves().getBonusMalusFlags(), 0u);
    // The horoscope reads the game manager's players, progress and tuning.
    m_game->connectPlayer(QK_Player(PLAYER_0, COACH_2, 0, false));
    m_game->addCoachMaxMoves(COACH_2, 3);
    // The ratio must be set before the move ends, because the counters read it then; 0.7 puts the
    // move outside the first part.
    m_game->setGameplayProgressRatio(0.7f);
    m_adapter.results[0] = {0.9f, 1, 0.5f};
    MoveClip& c = clip(COACH_2, 0, 4);
    begin(c);
    end(c);
    EXPECT_EQ(moves().getHoroscopeCounters().m_totalMoves1stPart[PLAYER_0], 0.0f) << "second half";
    EXPECT_EQ(moves().getHoroscopeCounters().m_coachId[PLAYER_0], u32(COACH_2));
    moves().computeFinalHoroscope();
    EXPECT_NE(moves().getHoroscope(PLAYER_0), u32(EHoroscope_Max));
    // EHoroscope_Max stands for no result, which is also the answer for a player that doesn't
    // exist.
    EXPECT_EQ(moves().getHoroscope(PLAYER_NONE), u32(EHoroscope_Max));
    // Unloading the game's resources takes the ratings away.
    m_game->unloadGameResources();
    // TearDown later resets a game manager whose interface is already gone, so that path has to
    // work too.
    EXPECT_EQ(QK_MoveInterface::get(), nullptr);
}

// Uses a bare game manager without config or init: the player records, coach counts and singleton
// registration don't depend on either.
TEST(QK_GameManagerPlayers, RecordsByIdAndDevice)
{
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_3, COACH_0, 3, false));
    // A player without an id is dropped, so the count below is 3 and device 7 finds nobody. A
    // missing coach, as for player 0, is accepted.
    game.connectPlayer(QK_Player(PLAYER_NONE, COACH_0, 7, false));
    game.connectPlayer(QK_Player(PLAYER_2, COACH_1, 2, false));
    game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
    ASSERT_EQ(game.getPlayerCount(), 3u);
    EXPECT_EQ(game.getPlayerByIndex(0).m_playerId, PLAYER_0);
    EXPECT_EQ(game.getPlayerByIndex(1).m_playerId, PLAYER_2);
    EXPECT_EQ(game.getPlayerByIndex(2).m_playerId, PLAYER_3);
    EXPECT_EQ(game.getPlayerId(QK_Player::DEVICE_MAIN, 2), PLAYER_2);
    EXPECT_EQ(game.getPlayerId(QK_Player::DEVICE_MAIN, 7), PLAYER_NONE);
    game.getPlayerById(PLAYER_2)->setDeviceId(QK_Player::DEVICE_OPTIONAL, 9);
    EXPECT_EQ(game.getPlayerId(QK_Player::DEVICE_OPTIONAL, 9), PLAYER_2);
    // The main and optional devices are looked up separately, so an id held in one slot isn't
    // found through the other.
    EXPECT_EQ(game.getPlayerId(QK_Player::DEVICE_MAIN, 9), PLAYER_NONE);
    EXPECT_EQ(game.getPlayerById(PLAYER_1), nullptr);
    // A slot past the last one answers NO_DEVICE instead of reading beyond the table.
    EXPECT_EQ(game.getPlayerById(PLAYER_0)->getDeviceId(QK_Player::DEVICE_MAX), QK_Player::NO_DEVICE);
    game.addCoachMaxMoves(COACH_1, 3);
    // COACH_COUNT is one past the last coach: the add is ignored and the read answers 0.
    game.addCoachMaxMoves(COACH_COUNT, 3);
    EXPECT_EQ(game.getCoachMaxMoves(COACH_1), 3u);
    EXPECT_EQ(game.getCoachMaxMoves(COACH_COUNT), 0u);
    game.setGameplayProgressRatio(0.4f);
    game.resetGameplaySession();
    EXPECT_EQ(game.getCoachMaxMoves(COACH_1), 0u);
    EXPECT_EQ(game.getGameplayProgressRatio(), 0.0f);
    EXPECT_EQ(QK_GameManager::getptr(), &game);
}

// The default of -1 marks a player as unset and must not enter the sum.
TEST(QK_TrackingTagAttrib_PlayersI32, CountsFromOneOnTheFirstIncrement)
{
    QK_TrackingTagAttrib_PlayersI32 attrib("X", 0, 0, nullptr, -1);
    attrib.addPlayerValue(2, 1);
    attrib.addPlayerValue(2, 1);
    attrib.addPlayerValue(6, 1); // past the table: ignored
    // Two increments give 2; counting up from the default would give -1 + 2 = 1.
    EXPECT_EQ(attrib.getPlayerValue(2), 2);
    EXPECT_TRUE(attrib.isPlayerSet(2));
    EXPECT_EQ(attrib.getPlayerValue(0), -1);
    EXPECT_FALSE(attrib.isPlayerSet(0));
    EXPECT_EQ(attrib.getPlayerValue(6), -1);
    // Reset brings back both the default value and the unset state.
    attrib.reset();
    EXPECT_EQ(attrib.getPlayerValue(2), -1);
    EXPECT_FALSE(attrib.isPlayerSet(2));
}

} // namespace
