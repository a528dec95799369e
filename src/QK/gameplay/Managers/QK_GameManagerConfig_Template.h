#pragma once

#include "core/Types.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"

namespace QAN
{

// How move ratings are bent by bonuses and penalties, and the thresholds the
// gesture adapter scores with.
struct ScoringParams
{
    static constexpr u32 DIRECTION_TENDENCY_COUNT = 10;
    // Entries of m_penaltyByNegativePartsDirectionTendency meaning "no penalty".
    static constexpr s32 NO_PENALTY = 999;

    s32 m_useBonusMalus = 1;
    f32 m_noMovePenaltyEnergyAmountCeil = 0.2f;
    f32 m_charityEnergyFactorFloor = 0.75f;
    f32 m_perfectMalusEnergyFactorCeil = 0.25f;
    f32 m_defaultDistanceLowThreshold = 0.8f;
    f32 m_defaultDistanceHighThreshold = 3.0f;
    f32 m_autoCorrelationDetectionThreshold = 0.6f;
    f32 m_partsDirectionNotSureTolerance = 0.05f;
    // Percentages by negative direction tendency (-1 first): a positive entry
    // caps the rating, a negative one is added to it.
    s32 m_penaltyByNegativePartsDirectionTendency[DIRECTION_TENDENCY_COUNT] = {
        NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY,
        NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY, NO_PENALTY};
    f32 m_onFireDefault = 1.5f;
    f32 m_onFireX360 = 1.5f;
    f32 m_onFireDurango = 1.5f;

    // Score multiplier of a player on fire.
    f32 onFire() const { return m_onFireDefault; }
};

// Levels and least shares of the horoscope tests.
struct HoroscopeParams
{
    f32 m_lvl_LowEnergy = 0.1f;
    f32 m_lvl_HighEnergy = 2.0f;
    f32 m_lvl_GoodScore = 0.1f;
    f32 m_lvl_BadScore = 0.9f;
    f32 m_thd_TwinRatio = 0.2f;
    f32 m_thd_GoodScoreRatio = 0.2f;
    f32 m_thd_BadDirectionRatio = 0.2f;
    f32 m_thd_BadScoreRatio = 0.2f;
    f32 m_thd_LowEnergyRatio = 0.2f;
    f32 m_thd_HighEnergyRatio = 0.2f;
    f32 m_thd_EnergyPartsRatio = 0.2f;
    f32 m_thd_ScorePartsRatio = 0.2f;
    f32 m_thd_ShakeRatio = 0.2f;
    f32 m_thd_GoodDirectionRatio = 0.2f;
};

// The game's configuration: what the generic layer reads, plus the scoring
// and horoscope tuning. Until the cooked configuration is loaded the game
// manager answers one with these defaults.
class QK_GameManagerConfig_Template : public GameManagerConfig_Template
{
public:
    ScoringParams m_scoringParams;
    HoroscopeParams m_horoscopeParams;
};

} // namespace QAN
