#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"

namespace QAN
{

// Per-player move statistics of the song being played: the recap screens
// read them to report the song. Cleared when a song's gameplay starts.
class QK_AchievementScoring
{
public:
    QK_AchievementScoring();

    void reset();
    void updateMovesCounter(u32 player);
    // score: the move's final rating in 0..1; goldMove non-zero for a gold move.
    void updateMove(const f32& score, int goldMove, u32 player);
    void updateSweatVals(const f64& time, const f32& calories, u32 player);

    f32 goodMoves(u32 player) const { return m_goodMoves[player]; }
    u32 bestCombo(u32 player) const { return m_bestCombo[player]; }
    f32 totalGoldMoves(u32 player) const { return m_totalGoldMoves[player]; }
    f32 goldMoves(u32 player) const { return m_goldMoves[player]; }
    f32 badMoves(u32 player) const { return m_badMoves[player]; }
    int doingCombo(u32 player) const { return m_doingCombo[player]; }
    f32 calsInSweatMode(u32 player) const { return m_calsInSweatMode[player]; }
    f64 timeInSweatMode(u32 player) const { return m_timeInSweatMode[player]; }

    f32 m_totalMoves[PLAYER_ID_COUNT];
    f32 m_goodMoves[PLAYER_ID_COUNT];
    f32 m_unsureMoves[PLAYER_ID_COUNT];
    f32 m_badMoves[PLAYER_ID_COUNT];
    f32 m_totalGoldMoves[PLAYER_ID_COUNT];
    f32 m_goldMoves[PLAYER_ID_COUNT];
    int m_doingCombo[PLAYER_ID_COUNT];
    u32 m_currentCombo[PLAYER_ID_COUNT];
    u32 m_bestCombo[PLAYER_ID_COUNT];
    f64 m_timeInSweatMode[PLAYER_ID_COUNT];
    f32 m_calsInSweatMode[PLAYER_ID_COUNT];

private:
    void endCombo(u32 player);
};

} // namespace QAN
