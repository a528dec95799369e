/*
 * Counts, for each player slot, how the rated moves went and turns the counts into one EHoroscope
 * result per player. The update methods feed running counters; computeHoroscope divides them by
 * the number of moves, compares the shares with the thresholds from the source and stores the
 * outcome. Twin matching needs two steps per move: preUpdateTwin for the players, then updateTwin
 * once to compare and clear their levels. Player arguments index the arrays unchecked, so they
 * must be below PLAYER_ID_COUNT.
 */
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"

namespace QAN
{

// The source is kept by reference and must outlive this object. The counter arrays have no
// initialisers, so init has to run before any update.
QK_Horoscope::QK_Horoscope(const QK_HoroscopeSource& source) : m_source(source)
{
    init();
}

void QK_Horoscope::init()
{
    for (u32 p = 0; p < PLAYER_ID_COUNT; ++p)
    {
        // A per-player counter left out of this list would start with an indeterminate value.
        f32* counters[] = {m_goodScores, m_badScores, m_lowEnergy, m_highEnergy, m_goodDirections,
                           m_badDirections, m_shakes, m_TotalEnergy1stPart, m_TotalEnergy2ndPart,
                           m_totalScore1stPart, m_totalScore2ndPart, m_totalSongMoves, m_totalMoves,
                           m_totalMoves1stPart, m_ShakeDisableCounter, m_DirectionDisableCounter};
        for (f32* counter : counters)
            counter[p] = 0.0f;
        m_coachInit[p] = 0;
        m_coachId[p] = 0;
        // -1 marks a player without a score in the current move; 0 cannot, because it is a real
        // level.
        m_scoreLevelPrepareTwin[p] = -1.0f;
        m_finalHoroscope[p] = EHoroscope_Max;
    }
    for (f32& same : m_sameScores)
        same = 0.0f;
}

// With seven slots, (1,2) gives 7 - 1 + 0 = 6, right after the six pairs of slot 0, and (5,6)
// gives 35 - 15 + 0 = 20, the last entry. Equal slots would name another pair or fall outside the
// table.
u32 QK_Horoscope::pairIndex(u32 a, u32 b)
{
    // Pairs run (0,1) .. (0,6), (1,2) .. (5,6).
    return a * PLAYER_ID_COUNT - a * (a + 1) / 2 + (b - a - 1);
}

void QK_Horoscope::updateMovesCounter(u32 player)
{
    // A further move outdates an earlier result, so the flag stays down until computeHoroscope
    // runs again.
    m_horoscopeReady = 0;
    // This count is the divisor of the shares, so it must rise once for each move fed to the other
    // counters.
    m_totalMoves[player] += 1.0f;
    if (inFirstHalf())
        m_totalMoves1stPart[player] += 1.0f;
}

// Scores strictly between the two thresholds raise neither counter, so the good and bad shares
// need not add up to 1.
void QK_Horoscope::updateScoreLevel(f32 score, u32 player)
{
    const HoroscopeParams& params = m_source.getHoroscopeParams();
    if (score <= params.m_lvl_BadScore)
        m_badScores[player] += 1.0f;
    else if (score >= params.m_lvl_GoodScore)
        m_goodScores[player] += 1.0f;
}

// The low limit is inclusive but the high one is not: a factor equal to m_lvl_HighEnergy is not
// counted as high.
void QK_Horoscope::updateEnergyLevel(f32 energyFactor, u32 player)
{
    const HoroscopeParams& params = m_source.getHoroscopeParams();
    if (energyFactor <= params.m_lvl_LowEnergy)
        m_lowEnergy[player] += 1.0f;
    else if (energyFactor > params.m_lvl_HighEnergy)
        m_highEnergy[player] += 1.0f;
}

// Progress of exactly 0.5 still belongs to the first part. The two sums later decide between the
// starter and finisher results.
void QK_Horoscope::updateTotalScoreWithPart(f32 score, u32 player)
{
    (inFirstHalf() ? m_totalScore1stPart : m_totalScore2ndPart)[player] += score;
}

void QK_Horoscope::updateTotalEnergyWithPart(f32 energy, u32 player)
{
    (inFirstHalf() ? m_TotalEnergy1stPart : m_TotalEnergy2ndPart)[player] += energy;
}

void QK_Horoscope::preUpdateTwin(f32 score, u32 player)
{
    m_scoreLevelPrepareTwin[player] = getScoreLevel(score);
    QK_CoachId coach = COACH_NONE;
    // The coach is taken once per song and not followed afterwards.
    if (!m_coachInit[player] && m_source.getPlayerCoach(player, coach))
    {
        m_coachId[player] = u32(coach);
        m_coachInit[player] = 1;
    }
}

// Credits each pair that reached the same level in this move with the same coach. On one coach,
// levels 0, 2, 2 raise one pair, while three equal levels raise three.
void QK_Horoscope::updateTwin()
{
    for (u32 a = 0; a + 1 < PLAYER_ID_COUNT; ++a)
        for (u32 b = a + 1; b < PLAYER_ID_COUNT; ++b)
            if (m_scoreLevelPrepareTwin[a] >= 0.0f && m_scoreLevelPrepareTwin[a] == m_scoreLevelPrepareTwin[b] &&
                m_coachInit[a] == 1 && m_coachId[a] == m_coachId[b])
                m_sameScores[pairIndex(a, b)] += 1.0f;
    // Without this reset, a player who is not scored in the next move would be matched again on an
    // old level.
    for (f32& level : m_scoreLevelPrepareTwin)
        level = -1.0f;
}

void QK_Horoscope::updateDirectionCounter(int good, u32 player)
{
    (good ? m_goodDirections : m_badDirections)[player] += 1.0f;
}

void QK_Horoscope::updateNotSureDirectionCounter(u32 player)
{
    // Takes the move out of the divisor used for the direction shares.
    m_DirectionDisableCounter[player] += 1.0f;
}

void QK_Horoscope::updateShakeCounter(f32 shake, u32 player)
{
    // -1 takes the move out of the shake divisor; other negative values are ignored, and 0 counts
    // as a shake.
    if (shake == -1.0f)
        m_ShakeDisableCounter[player] += 1.0f;
    else if (shake >= 0.0f)
        m_shakes[player] += 1.0f;
}

// The levels are exact whole numbers, which lets updateTwin compare them with ==. A negative score
// gives 1, since only exactly 0 gives 0.
f32 QK_Horoscope::getScoreLevel(f32 score)
{
    if (score == 0.0f)
        return 0.0f;
    if (score < 0.5f)
        return 1.0f;
    if (score < 0.75f)
        return 2.0f;
    return 3.0f;
}

LocalisationId QK_Horoscope::getLocalisationId(EHoroscope horoscope)
{
    // Entries follow the order of EHoroscope, so a new enumerator needs its id at the same
    // position.
    static constexpr u32 ids[EHoroscope_Max] = {6839, 6333, 6842, 6371, 9104, 6334, 6845, 6846, 6840, 9478, 9479};
    if (horoscope >= 0 && horoscope < EHoroscope_Max)
        return LocalisationId(ids[horoscope]);
    return LocalisationId::Invalid;
}

// Runs in passes: shares per player, the twin pair, then the best result for everyone else. The
// move counters are only read, so a repeated call starts from the same data. A songParts of 0
// rules out the results that compare the two halves.
void QK_Horoscope::computeHoroscope(int songParts)
{
    const HoroscopeParams& t = m_source.getHoroscopeParams();
    for (u32 p = 0; p < PLAYER_ID_COUNT; ++p)
    {
        // The last pass skips players who already have a result, so an old one must be cleared
        // first.
        m_finalHoroscope[p] = EHoroscope_Max;
        for (f32& value : m_finalHoroscopes[p])
            value = 0.0f;
        if (m_coachInit[p] == 1)
            m_totalSongMoves[p] =
                m_coachId[p] < u32(COACH_COUNT) ? f32(m_source.getCoachMaxMoves(QK_CoachId(m_coachId[p]))) : 0.0f;
    }

    struct Ratios
    {
        f32 good = 0, bad = 0, low = 0, high = 0, right = 0, wrong = 0, shake = 0;
    };
    Ratios ratios[PLAYER_ID_COUNT];
    for (u32 p = 0; p < PLAYER_ID_COUNT; ++p)
    {
        const f32 total = m_totalMoves[p];
        // Leaves all shares at 0 and avoids dividing by zero.
        if (total == 0.0f)
            continue;
        Ratios& r = ratios[p];
        r.good = m_goodScores[p] / total;
        r.bad = m_badScores[p] / total;
        r.low = m_lowEnergy[p] / total;
        r.high = m_highEnergy[p] / total;
        // Unsure moves do not dilute the share: 6 good directions in 10 moves, 2 of them unsure,
        // give 6 / 8 = 0.75.
        const f32 d = total - m_DirectionDisableCounter[p];
        if (d != 0.0f)
        {
            r.right = m_goodDirections[p] / d;
            r.wrong = m_badDirections[p] / d;
        }
        const f32 s = total - m_ShakeDisableCounter[p];
        if (s != 0.0f)
            r.shake = m_shakes[p] / s;
    }

    // At most one pair are twins: the one with the highest share, the
    // earlier pair on a tie.
    f32 bestTwin = 0.0f;
    u32 twinA = 0, twinB = 0;
    for (u32 a = 0; a + 1 < PLAYER_ID_COUNT; ++a)
        for (u32 b = a + 1; b < PLAYER_ID_COUNT; ++b)
        {
            if (m_totalMoves[a] == 0.0f)
                continue;
            // The lower slot's move count is the divisor: 8 equal levels in 10 moves give 0.8.
            const f32 r = m_sameScores[pairIndex(a, b)] / m_totalMoves[a];
            if (r >= t.m_thd_TwinRatio && r > bestTwin)
            {
                bestTwin = r;
                twinA = a;
                twinB = b;
            }
        }
    if (bestTwin > 0.0f)
    {
        m_finalHoroscope[twinA] = EHoroscope_Twins;
        m_finalHoroscope[twinB] = EHoroscope_Twins;
    }

    for (u32 p = 0; p < PLAYER_ID_COUNT; ++p)
    {
        if (m_finalHoroscope[p] != EHoroscope_Max)
            continue;
        const Ratios& r = ratios[p];
        f32 best = 0.0f;
        u32 choice = EHoroscope_Max;
        // Records each passing value, but only a strictly greater one takes the choice. On a tie
        // the result considered first wins, so the order of the calls below matters, and a value
        // of 0 is never chosen.
        const auto consider = [&](EHoroscope result, bool passes, f32 value) {
            if (!passes)
                return;
            m_finalHoroscopes[p][result] = value;
            if (value > best)
            {
                best = value;
                choice = result;
            }
        };
        const f32 e1 = m_TotalEnergy1stPart[p], e2 = m_TotalEnergy2ndPart[p];
        const f32 s1 = m_totalScore1stPart[p], s2 = m_totalScore2ndPart[p];
        const bool energyParts = songParts != 0 && e1 + e2 > 0.0f;
        const bool scoreParts = songParts != 0 && s1 + s2 > 0.0f;
        // Energies of 6 and then 4 give (6 - 4) / 10 = 0.2; a rise gives a negative drop.
        const f32 energyDrop = energyParts ? (e1 - e2) / (e1 + e2) : 0.0f;
        const f32 finish = scoreParts ? (s2 - s1) / (s1 + s2) : 0.0f;
        const f32 start = scoreParts ? (s1 - s2) / (s1 + s2) : 0.0f;

        // Results with two conditions are ranked by the mean of both shares: 0.6 good and 0.4
        // wrong give 0.5.
        consider(EHoroscope_Creative, r.good >= t.m_thd_GoodScoreRatio && r.wrong >= t.m_thd_BadDirectionRatio,
                 (r.good + r.wrong) * 0.5f);
        consider(EHoroscope_Cute, r.bad >= t.m_thd_BadScoreRatio && r.low >= t.m_thd_LowEnergyRatio,
                 (r.bad + r.low) * 0.5f);
        consider(EHoroscope_Energetic, r.good >= t.m_thd_GoodScoreRatio && r.high >= t.m_thd_HighEnergyRatio,
                 (r.good + r.high) * 0.5f);
        consider(EHoroscope_Exhausted, energyParts && energyDrop >= t.m_thd_EnergyPartsRatio, energyDrop);
        consider(EHoroscope_GreatFinisher, scoreParts && finish >= t.m_thd_ScorePartsRatio, finish);
        consider(EHoroscope_GreatStarter, scoreParts && start >= t.m_thd_ScorePartsRatio, start);
        consider(EHoroscope_Smoother, r.good >= t.m_thd_GoodScoreRatio && r.low >= t.m_thd_LowEnergyRatio,
                 (r.good + r.low) * 0.5f);
        consider(EHoroscope_Wild, r.bad >= t.m_thd_BadScoreRatio && r.high >= t.m_thd_HighEnergyRatio,
                 (r.bad + r.high) * 0.5f);
        consider(EHoroscope_Agitated, r.shake >= t.m_thd_ShakeRatio, r.shake);
        consider(EHoroscope_Accurate, r.good >= t.m_thd_GoodScoreRatio && r.right >= t.m_thd_GoodDirectionRatio,
                 (r.good + r.right) * 0.5f);
        // A player for whom nothing was chosen still gets a result, so EHoroscope_Max does not
        // remain after this pass.
        m_finalHoroscope[p] = choice == u32(EHoroscope_Max) ? u32(EHoroscope_Creative) : choice;
    }
    m_horoscopeReady = 1;
}

} // namespace QAN
