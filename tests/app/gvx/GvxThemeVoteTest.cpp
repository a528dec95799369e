#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ThemeButtons.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox_GVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Theme = QK_GS_GVX_ThemeResult;
using Vote = QK_GS_GVX_Vote;

vector<QK_SongVoteResult> voteResults(std::initializer_list<f32> percentages)
{
    vector<QK_SongVoteResult> out;
    u64 id = 100;
    for (f32 p : percentages)
    {
        QK_SongVoteResult r;
        r.m_songId = id++;
        r.m_percentage = p;
        out.push_back(r);
    }
    return out;
}

// The two side buttons of a theme page, each the floor's checkbox on an
// actor of its own.
class GvxThemeButtons : public testing::Test
{
protected:
    using Box = QK_UIWidgetGroupMenu_Checkbox_GVX;
    void SetUp() override
    {
        m_savedThread = ThreadInfo::getThreadEngineIndex();
        if (!IdServer::getptr())
        {
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 64;
            m_ids = std::make_unique<IdServer>(table);
        }
        for (u32 i = 0; i < 2; ++i)
        {
            m_actors[i] = std::make_unique<Actor>();
            m_actors[i]->registerInIdServer();
            m_boxes[i] = new (MemoryId::mId_GameplayTemplate) Box();
            m_boxes[i]->setActor(m_actors[i].get());
            m_actors[i]->AddComponent(m_boxes[i], 0);
            m_boxes[i]->initializeStates();
            m_refs[i] = ActorRef(m_actors[i]->getRef());
        }
    }
    void TearDown() override
    {
        for (std::unique_ptr<Actor>& actor : m_actors)
        {
            actor->ClearComponents(1, 0);
            actor.reset();
        }
        if (m_ids)
        {
            m_ids.reset();
            ThreadInfo::registerThreadEngineIndex(m_savedThread);
        }
    }
    std::vector<std::string> labels(u32 i) const
    {
        std::vector<std::string> out;
        for (const String8& label : m_boxes[i]->getLabelHistory())
            out.emplace_back(label.cStr());
        return out;
    }

    std::unique_ptr<IdServer> m_ids;
    s32 m_savedThread = 0;
    std::unique_ptr<Actor> m_actors[2];
    Box* m_boxes[2] = {};
    ActorRef m_refs[2];
};

} // namespace

// Choosing a side checks its button and unchecks the other: the check holds
// under the cursor, and changing sides moves it, each with its tape label.
TEST_F(GvxThemeButtons, ChoosingASideChecksItsBoxAndUnchecksTheOther)
{
    QK_GS_GVX_ThemeSelection screen;
    screen.m_CommunityBtn1 = m_refs[0];
    screen.m_CommunityBtn2 = m_refs[1];
    screen.choose(0);
    EXPECT_EQ(screen.m_playerSelection, 0u);
    EXPECT_EQ(m_boxes[0]->getCurrentStateID(), ST_Checked);
    EXPECT_EQ(labels(0), std::vector<std::string>{"CHECKED"});
    EXPECT_EQ(m_boxes[1]->getCurrentStateID(), ST_Enabled);
    m_boxes[0]->changeState(ST_Highlighted);
    EXPECT_EQ(m_boxes[0]->getCurrentStateID(), ST_Checked) << "the cursor leaves the choice shown";

    screen.choose(1);
    EXPECT_EQ(screen.m_playerSelection, 1u);
    EXPECT_EQ(m_boxes[0]->getCurrentStateID(), ST_Enabled);
    EXPECT_EQ(labels(0), (std::vector<std::string>{"CHECKED", "UNCHECKED"}));
    EXPECT_EQ(m_boxes[1]->getCurrentStateID(), ST_Checked);

    screen.choose(2);
    EXPECT_EQ(screen.m_playerSelection, 1u) << "there are two sides only";
    EXPECT_EQ(m_boxes[1]->getCurrentStateID(), ST_Checked);
}

// The result screen's buttons are locked: no cursor changes their look.
TEST_F(GvxThemeButtons, LockedResultButtonsIgnoreTheCursor)
{
    for (u32 i = 0; i < 2; ++i)
    {
        checkGvxThemeButton(m_refs[i], 0);
        lockGvxThemeButton(m_refs[i]);
        m_boxes[i]->changeState(ST_Highlighted);
        EXPECT_EQ(m_boxes[i]->getCurrentStateID(), ST_Enabled) << i;
        EXPECT_EQ(m_boxes[i]->m_locked, 1) << i;
    }
}

// Shown points are the raw scores rounded from 2000 a point; a tie on screen
// between different raw scores lowers the loser by one, never below 0; both
// buttons win on an equal display, and the mojo goes only to a valid player
// whose side won or tied.
TEST(GvxThemeResult, ScoresTieNudgeAndMojo)
{
    struct Case
    {
        s32 rawA, rawB;
        f32 a, b;
        bool aWinsOnOwn; // the player on side A, A the winning community
        bool mojoValid;  // a valid player on side A gets the mojo
    };
    const Case cases[] = {
        {5000, 4000, 3, 2, true, true},   {5400, 5000, 3, 2, true, true},  {5000, 5400, 2, 3, false, false},
        {5000, 5000, 3, 3, false, true},  {600, 800, 0, 0, false, true},   {0, 0, 0, 0, false, true},
        {2999, 1000, 1, 1 - 1, true, true}, {-2000, 0, -1, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rawA) + " against " + std::to_string(c.rawB));
        const Theme::Shown shown = Theme::displayedScores(c.rawA, c.rawB);
        EXPECT_EQ(shown.m_a, c.a);
        EXPECT_EQ(shown.m_b, c.b);
        EXPECT_EQ(Theme::winsMojo(true, c.aWinsOnOwn, shown), c.mojoValid);
        EXPECT_FALSE(Theme::winsMojo(false, c.aWinsOnOwn, shown)) << "an invalid player gets nothing";
    }
    // 50 points or less (ratio × 13333) is not taking part.
    EXPECT_FALSE(Theme::isPlayerScoreValid(0.0f));
    EXPECT_FALSE(Theme::isPlayerScoreValid(50.0f / 13333.0f - 1e-7f));
    EXPECT_TRUE(Theme::isPlayerScoreValid(51.0f / 13333.0f));
}

// The winner is the first strictly greater percentage: ties go to the first,
// 0 % never wins.
TEST(GvxVote, Winner)
{
    EXPECT_EQ(Vote::findWinner(voteResults({20.0f, 50.0f, 30.0f})), 1u);
    EXPECT_EQ(Vote::findWinner(voteResults({40.0f, 40.0f, 20.0f})), 0u);
    EXPECT_EQ(Vote::findWinner(voteResults({0.0f, 60.0f, 60.0f})), 1u);
    EXPECT_EQ(Vote::findWinner(voteResults({0.0f, 0.0f})), Vote::NO_WINNER);
    EXPECT_EQ(Vote::findWinner(voteResults({})), Vote::NO_WINNER);
}

// The vote closes at the last vote time, waits for results while the module
// is still after its song, counts them up from 0 over 2 s and then holds the
// final values; the winner's mojo is due only when its reward exists.
TEST(GvxVote, ClosesWaitsAndCountsUp)
{
    const vector<QK_SongVoteResult> results = voteResults({25.0f, 62.6f, 12.4f});
    struct Case
    {
        const char* name;
        std::vector<u32> rewards; // per candidate
        bool mojo;
    };
    const Case cases[] = {
        {"the winner earns mojo", {0, 1, 0}, true},
        {"the winner earns none", {1, 0, 1}, false},
        {"the rewards list stops before the winner", {1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vote vote;
        for (u32 r : c.rewards)
        {
            QK_SongVoteInfo info;
            info.m_mojoReward = r;
            vote.m_mojoRewards.push_back(info);
        }
        Vote::Frame f;
        f.m_lastVoteTime = 10.0;
        f.m_afterSong = true;
        f.m_results = &results;
        f.m_now = 9.9;
        EXPECT_FALSE(vote.step(f));
        EXPECT_EQ(vote.m_voteSongState, Vote::GVX_VoteSongState_Vote);
        f.m_now = 10.0;
        vote.step(f);
        EXPECT_EQ(vote.m_voteSongState, Vote::GVX_VoteSongState_WaitResult);
        f.m_now = 11.0;
        vote.step(f);
        EXPECT_EQ(vote.m_voteSongState, Vote::GVX_VoteSongState_WaitResult) << "results wait while after the song";
        f.m_afterSong = false;
        vote.step(f);
        ASSERT_EQ(vote.m_voteSongState, Vote::GVX_VoteSongState_ShowResults);
        EXPECT_EQ(vote.m_lastWinnerSong, 1u);
        const std::pair<f64, std::vector<f32>> frames[] = {
            {11.0, {0, 0, 0}}, {11.5, {6, 16, 3}}, {12.0, {13, 31, 6}}, {12.9, {24, 59, 12}}};
        for (const auto& [now, shown] : frames)
        {
            f.m_now = now;
            EXPECT_FALSE(vote.step(f));
            ASSERT_EQ(vote.getShownValues().size(), 3u);
            for (u32 i = 0; i < 3; ++i)
                EXPECT_EQ(vote.getShownValues()[i], shown[i]) << "at " << now << " cover " << i;
        }
        f.m_now = 13.0;
        EXPECT_EQ(vote.step(f), c.mojo);
        EXPECT_EQ(vote.m_voteSongState, Vote::GVX_VoteSongState_ShowWinner);
        EXPECT_EQ(vote.getShownValues()[1], 63.0f) << "the final value";
        f.m_now = 20.0;
        EXPECT_FALSE(vote.step(f)) << "the mojo is due once";
        EXPECT_EQ(vote.getShownValues()[1], 63.0f);
    }
    EXPECT_STREQ(Vote::percentageText(63.0f).cStr(), " 63 %");
    EXPECT_STREQ(Vote::percentageText(100.0f).cStr(), "100 %");
}

// Seating under the coaches by coach count: a second player on coach 0 of
// two sits in slot 1, a third is not seated; one coach seats by device.
TEST(GvxCoachSelection, SeatsByCoachCount)
{
    using Coach = QK_GS_GVX_CoachSelection;
    struct Case
    {
        u32 coaches;
        s32 coach;
        u32 device;
        std::vector<u32> taken;
        s32 slot;
    };
    const Case cases[] = {
        {2, 0, 0, {}, 0},     {2, 0, 1, {0}, 1},     {2, 0, 2, {0, 1}, -1}, {2, 1, 0, {}, 2},
        {3, 1, 0, {1}, 2},    {3, 2, 0, {}, 3},      {3, 0, 0, {0}, -1},    {4, 3, 0, {}, 3},
        {1, COACH_NONE, 2, {}, 2}, {1, 0, 5, {}, -1}, {2, COACH_NONE, 0, {}, -1}, {2, 2, 0, {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.coaches) + " coaches, coach " + std::to_string(c.coach));
        bool used[Coach::SLOT_COUNT] = {};
        for (u32 t : c.taken)
            used[t] = true;
        EXPECT_EQ(Coach::seatFor(c.coaches, c.coach, c.device, used), c.slot);
    }
    EXPECT_EQ(Coach::picturesNeeded(1), 0u) << "one coach requests no picture";
    EXPECT_EQ(Coach::picturesNeeded(3), 3u);
}

// The first player's choice: a coach event chooses that coach, unless the
// game manager no longer gives him one (a deselection); the newly chosen
// coach plays the second player's mark only as the middle one of three.
TEST(GvxCoachSelection, ChoiceAndItsCheckLabel)
{
    using Coach = QK_GS_GVX_CoachSelection;
    struct Case
    {
        QK_CoachId previous, coach;
        bool hasCoach;
        QK_CoachId choice;
    };
    const Case cases[] = {
        {COACH_NONE, COACH_1, true, COACH_1},
        {COACH_1, COACH_0, true, COACH_0},
        {COACH_1, COACH_1, false, COACH_NONE},
        {COACH_NONE, COACH_1, false, COACH_1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Coach::nextChoice(c.previous, c.coach, c.hasCoach), c.choice)
            << "from " << int(c.previous) << " with " << int(c.coach);
    EXPECT_STREQ(Coach::checkedLabel(COACH_1, 3), "CHECKED_P2");
    EXPECT_STREQ(Coach::checkedLabel(COACH_1, 2), "CHECKED_P1");
    EXPECT_STREQ(Coach::checkedLabel(COACH_0, 3), "CHECKED_P1");
}

// Coach results: rounded values, a shown tie at the top lowered for every
// coach below the winner's raw score, and the bonus for a valid first player
// on the winner.
TEST(GvxCoachResult, ValuesTieAndBonus)
{
    struct Case
    {
        u32 count;
        s32 raw[4];
        s32 winner;
        std::vector<u32> shown;
        u32 max;
    };
    const Case cases[] = {
        {2, {5000, 4000}, 0, {3, 2}, 3},
        {2, {5000, 5400}, 1, {2, 3}, 3},
        {3, {5400, 5000, 5200}, 0, {3, 2, 2}, 3},
        {2, {600, 800}, 1, {0, 0}, 0},
        {4, {2000, 4000, 6000, 8000}, 3, {1, 2, 3, 4}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " coaches, winner " + std::to_string(c.winner));
        QK_GS_GVX_CoachResult result;
        result.computeValues(c.count, c.raw, c.winner);
        EXPECT_EQ(result.m_maxScore, c.max);
        for (u32 i = 0; i < c.count; ++i)
            EXPECT_EQ(result.m_coachesActorsTarget[i], c.shown[i]) << "coach " << i;
        result.m_playerScoreValid = 1;
        EXPECT_TRUE(result.winsBonus(c.winner, c.winner));
        EXPECT_FALSE(result.winsBonus(s32(c.count), c.winner)) << "an inactive coach";
        result.m_playerScoreValid = 0;
        EXPECT_FALSE(result.winsBonus(c.winner, c.winner)) << "an invalid score";
    }
}
