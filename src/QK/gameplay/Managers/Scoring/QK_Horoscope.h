#pragma once

#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

enum EHoroscope : s32
{
    EHoroscope_Creative = 0,
    EHoroscope_Cute,
    EHoroscope_Energetic,
    EHoroscope_Exhausted,
    EHoroscope_GreatFinisher,
    EHoroscope_GreatStarter,
    EHoroscope_Smoother,
    EHoroscope_Twins,
    EHoroscope_Wild,
    EHoroscope_Agitated,
    EHoroscope_Accurate,
    EHoroscope_Max,
};

// What the horoscope needs of the running game; the game manager answers it.
class QK_HoroscopeSource
{
public:
    virtual ~QK_HoroscopeSource() = default;
    // 0..1 through the current song.
    virtual f32 getGameplayProgressRatio() const = 0;
    // False when no player record has this id.
    virtual bool getPlayerCoach(u32 player, QK_CoachId& coach) const = 0;
    virtual u32 getCoachMaxMoves(QK_CoachId coach) const = 0;
    virtual const HoroscopeParams& getHoroscopeParams() const = 0;
};

// Per-player counters fed after every rated move, from which a one-word
// portrait of each player's dancing is picked at the end of the song.
class QK_Horoscope
{
public:
    static constexpr u32 PAIR_COUNT = PLAYER_ID_COUNT * (PLAYER_ID_COUNT - 1) / 2;

    explicit QK_Horoscope(const QK_HoroscopeSource& source);
    virtual ~QK_Horoscope() = default;

    void init();
    void updateMovesCounter(u32 player);
    void updateScoreLevel(f32 score, u32 player);
    void updateEnergyLevel(f32 energyFactor, u32 player);
    void updateTotalScoreWithPart(f32 score, u32 player);
    void updateTotalEnergyWithPart(f32 energy, u32 player);
    void preUpdateTwin(f32 score, u32 player);
    void updateTwin();
    void updateDirectionCounter(int good, u32 player);
    void updateNotSureDirectionCounter(u32 player);
    void updateShakeCounter(f32 shake, u32 player);
    void computeHoroscope(int songParts);
    u32 getFinalHoroscope(u32 player) const { return m_finalHoroscope[player]; }

    // 0 for exactly 0, then 1, 2, 3 from 0.5 and 0.75 up.
    static f32 getScoreLevel(f32 score);
    static LocalisationId getLocalisationId(EHoroscope horoscope);
    // Shown where a horoscope has no text (no result yet).
    static constexpr const char* s_textNoHoroscope = "-";
    // Number of the slot pair (a < b) in the same-score table.
    static u32 pairIndex(u32 a, u32 b);

    int m_horoscopeReady = 0;
    f32 m_goodScores[PLAYER_ID_COUNT];
    f32 m_badScores[PLAYER_ID_COUNT];
    f32 m_lowEnergy[PLAYER_ID_COUNT];
    f32 m_highEnergy[PLAYER_ID_COUNT];
    f32 m_goodDirections[PLAYER_ID_COUNT];
    f32 m_badDirections[PLAYER_ID_COUNT];
    f32 m_sameScores[PAIR_COUNT];
    f32 m_shakes[PLAYER_ID_COUNT];
    f32 m_TotalEnergy1stPart[PLAYER_ID_COUNT];
    f32 m_TotalEnergy2ndPart[PLAYER_ID_COUNT];
    f32 m_totalScore1stPart[PLAYER_ID_COUNT];
    f32 m_totalScore2ndPart[PLAYER_ID_COUNT];
    f32 m_totalSongMoves[PLAYER_ID_COUNT];
    f32 m_totalMoves[PLAYER_ID_COUNT];
    f32 m_totalMoves1stPart[PLAYER_ID_COUNT];
    f32 m_ShakeDisableCounter[PLAYER_ID_COUNT];
    f32 m_DirectionDisableCounter[PLAYER_ID_COUNT];
    int m_coachInit[PLAYER_ID_COUNT];
    u32 m_coachId[PLAYER_ID_COUNT];
    f32 m_scoreLevelPrepareTwin[PLAYER_ID_COUNT];
    f32 m_finalHoroscopes[PLAYER_ID_COUNT][EHoroscope_Max] = {};
    u32 m_finalHoroscope[PLAYER_ID_COUNT];

private:
    bool inFirstHalf() const { return m_source.getGameplayProgressRatio() <= 0.5f; }

    const QK_HoroscopeSource& m_source;
};

} // namespace QAN
