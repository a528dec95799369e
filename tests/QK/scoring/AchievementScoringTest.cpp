// Per-player move statistics: the good/unsure/bad bands, combos and gold moves.

#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;

// Exactly 0.5 and exactly 0.25 both count as unsure: a good move scores above 0.5, a bad one below
// 0.25. The near misses 0.5000001 and 0.2499999 pin the side each limit belongs to.
TEST(AchievementScoring, ScoresFallIntoTheirBands)
{
    struct Case
    {
        f32 score;
        f32 good, unsure, bad;
    };
    const Case cases[] = {
        {0.5f, 0, 1, 0}, {0.5000001f, 1, 0, 0}, {0.25f, 0, 1, 0}, {0.2499999f, 0, 0, 1}, {1.0f, 1, 0, 0}, {0.0f, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        QK_AchievementScoring s;
        s.updateMovesCounter(3);
        s.updateMove(c.score, 0, 3);
        EXPECT_EQ(s.goodMoves(3), c.good) << c.score;
        EXPECT_EQ(s.m_unsureMoves[3], c.unsure) << c.score;
        EXPECT_EQ(s.badMoves(3), c.bad) << c.score;
        EXPECT_EQ(s.m_totalMoves[3], 1.0f);
        EXPECT_EQ(s.goodMoves(2) + s.badMoves(2) + s.m_totalMoves[2], 0.0f) << "another player";
    }
}

TEST(AchievementScoring, OnlyEndedCombosCountAsBest)
{
    struct Case
    {
        const char* name;
        std::vector<f32> scores;
        u32 best, current;
        int doing;
    };
    // A run reaches the best only when a move that is not good ends it, so five goods leave the
    // best at 0. Ending a run does not clear its length: in the fourth case 0.3 ends a run of 1,
    // the current count stays 1 and only doingCombo drops to 0. The next good move starts again
    // from 1.
    const Case cases[] = {
        {"good good bad good", {0.9f, 0.8f, 0.1f, 0.7f}, 2, 1, 1},
        {"five goods", {0.9f, 0.9f, 0.9f, 0.9f, 0.9f}, 0, 5, 1},
        {"unsure ends a combo", {0.9f, 0.9f, 0.9f, 0.5f, 0.9f}, 3, 1, 1},
        {"a shorter combo keeps the best", {0.9f, 0.9f, 0.0f, 0.9f, 0.3f}, 2, 1, 0},
        {"nothing good", {0.1f, 0.3f}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        QK_AchievementScoring s;
        for (f32 score : c.scores)
            s.updateMove(score, 0, 0);
        EXPECT_EQ(s.bestCombo(0), c.best) << c.name;
        EXPECT_EQ(s.m_currentCombo[0], c.current) << c.name;
        EXPECT_EQ(s.doingCombo(0), c.doing) << c.name;
    }
}

TEST(AchievementScoring, GoldMovesMetAndHitAndTheReset)
{
    QK_AchievementScoring s;
    // The second argument marks a gold move. Both marked moves count as met, but only 0.51 is a
    // hit; the unmarked 0.9 adds to neither.
    s.updateMove(0.5f, 1, 1);
    s.updateMove(0.51f, 1, 1);
    s.updateMove(0.9f, 0, 1);
    EXPECT_EQ(s.totalGoldMoves(1), 2.0f);
    EXPECT_EQ(s.goldMoves(1), 1.0f);
    s.updateSweatVals(61.5, 12.0f, 1);
    // The newer values replace the earlier ones: the time reads 90.0, not the sum 151.5.
    s.updateSweatVals(90.0, 20.5f, 1);
    EXPECT_EQ(s.timeInSweatMode(1), 90.0);
    EXPECT_EQ(s.calsInSweatMode(1), 20.5f);

    s.reset();
    EXPECT_EQ(s.totalGoldMoves(1), 0.0f);
    EXPECT_EQ(s.goodMoves(1), 0.0f);
    EXPECT_EQ(s.m_currentCombo[1], 0u);
    EXPECT_EQ(s.doingCombo(1), 0);
    EXPECT_EQ(s.timeInSweatMode(1), 0.0);
}

} // namespace
