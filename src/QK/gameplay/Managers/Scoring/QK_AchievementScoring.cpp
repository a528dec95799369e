/*
 * Sorts each rated move of a player into good, unsure or bad, and tracks gold moves and the
 * longest run of good moves. updateMove() drives the counters and closes a run through endCombo().
 * Player numbers index the arrays unchecked, so they must be below PLAYER_ID_COUNT.
 */
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"

namespace QAN
{

namespace
{

// Ratings above this are good moves; from the unsure floor up to it inclusive, unsure.
constexpr f32 ACHIEVEMENT_GOOD_ABOVE = 0.5f;
constexpr f32 ACHIEVEMENT_UNSURE_FROM = 0.25f;

} // namespace

QK_AchievementScoring::QK_AchievementScoring()
{
    reset();
}

void QK_AchievementScoring::reset()
{
    for (u32 p = 0; p < PLAYER_ID_COUNT; ++p)
    {
        m_totalMoves[p] = 0.0f;
        m_goodMoves[p] = 0.0f;
        m_unsureMoves[p] = 0.0f;
        m_badMoves[p] = 0.0f;
        m_totalGoldMoves[p] = 0.0f;
        m_goldMoves[p] = 0.0f;
        m_doingCombo[p] = 0;
        m_currentCombo[p] = 0;
        m_bestCombo[p] = 0;
        m_timeInSweatMode[p] = 0.0;
        m_calsInSweatMode[p] = 0.0f;
    }
}

void QK_AchievementScoring::updateMovesCounter(u32 player)
{
    // Separate from updateMove(), so this total matches the three ratings only if callers pair the
    // calls.
    m_totalMoves[player] += 1.0f;
}

void QK_AchievementScoring::endCombo(u32 player)
{
    if (!m_doingCombo[player])
        return;
    m_doingCombo[player] = 0;
    // The best is updated only here; a run still going is not yet in it.
    if (m_currentCombo[player] > m_bestCombo[player])
        m_bestCombo[player] = m_currentCombo[player];
}

void QK_AchievementScoring::updateMove(const f32& score, int goldMove, u32 player)
{
    if (goldMove)
        m_totalGoldMoves[player] += 1.0f;
    // Ratings 0.8, 0.6, 0.5 give a run of 2, which 0.5 ends as unsure.
    if (score > ACHIEVEMENT_GOOD_ABOVE)
    {
        if (m_doingCombo[player])
            ++m_currentCombo[player];
        else
        {
            m_doingCombo[player] = 1;
            m_currentCombo[player] = 1;
        }
        m_goodMoves[player] += 1.0f;
        if (goldMove)
            m_goldMoves[player] += 1.0f;
    }
    else if (score >= ACHIEVEMENT_UNSURE_FROM)
    {
        endCombo(player);
        m_unsureMoves[player] += 1.0f;
    }
    else
    {
        endCombo(player);
        m_badMoves[player] += 1.0f;
    }
}

void QK_AchievementScoring::updateSweatVals(const f64& time, const f32& calories, u32 player)
{
    // Overwrites, so callers pass running totals, not increments.
    m_timeInSweatMode[player] = time;
    m_calsInSweatMode[player] = calories;
}

} // namespace QAN
