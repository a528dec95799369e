#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace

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
