// The end-of-song horoscope: counters fed per rated move and the pick.

#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// A song the test steers by hand. Progress and coaches are plain fields read at each call, so a
// test can move the song on between two moves while the horoscope keeps using the same object.
class FakeSong : public QK_HoroscopeSource
{
public:
    f32 getGameplayProgressRatio() const override { return progress; }
    bool getPlayerCoach(u32 player, QK_CoachId& coach) const override
    {
        // A player missing from the map has no coach: the call returns false and leaves the output
        // argument as it was.
        auto it = coaches.find(player);
        if (it == coaches.end())
            return false;
        coach = it->second;
        return true;
    }
    // The coach is part of the count so that a test can tell whose maximum was used.
    u32 getCoachMaxMoves(QK_CoachId coach) const override { return 10u + u32(coach); }
    const HoroscopeParams& getHoroscopeParams() const override { return params; }

    f32 progress = 0.25f;
    std::map<u32, QK_CoachId> coaches;
    HoroscopeParams params;
};

// One rated move as the move interface feeds it.
struct Move
{
    // Cases fill these by position, so the field order matters. The defaults add little: a shake
    // of -2 counts neither as a shake nor as detection off, and direction -1 goes to the not-sure
    // counter.
    f32 score = 0.5f;
    f32 energyFactor = 1.0f;
    f32 energy = 1.0f;
    f32 shake = -2.0f;
    int direction = -1; // -1 not sure, 0 wrong, 1 right
};

void feed(QK_Horoscope& h, u32 player, const Move& m)
{
    h.updateMovesCounter(player);
    h.updateShakeCounter(m.shake, player);
    if (m.direction < 0)
        h.updateNotSureDirectionCounter(player);
    else
        h.updateDirectionCounter(m.direction, player);
    // The two energies are separate inputs: the factor is held against the low and high levels,
    // while the other is summed for the half of the song being played.
    h.updateEnergyLevel(m.energyFactor, player);
    h.updateTotalEnergyWithPart(m.energy, player);
    h.updateScoreLevel(m.score, player);
    h.updateTotalScoreWithPart(m.score, player);
    // This only notes the player's level for the current evaluation. Pairs are compared in
    // updateTwin, which has to run after all players of that evaluation were fed.
    h.preUpdateTwin(m.score, player);
}

TEST(Horoscope, CountersOfOneMove)
{
    FakeSong song;
    QK_Horoscope h(song);
    // Until a horoscope has been computed, the getter answers EHoroscope_Max.
    EXPECT_EQ(h.getFinalHoroscope(0), u32(EHoroscope_Max));

    struct Case
    {
        const char* name;
        Move move;
        f32 bad, good, low, high, shakes, shakeOff;
    };
    // The limits differ in kind: a score of 0.9 is still bad and a factor of 0.1 already low, but
    // a factor of 2.0 is not yet high.
    const Case cases[] = {
        {"score at the bad level is bad", {0.9f, 1.0f}, 1, 0, 0, 0, 0, 0},
        {"score above the bad level is good", {0.95f, 1.0f}, 0, 1, 0, 0, 0, 0},
        {"energy at the high level is neither", {0.95f, 2.0f}, 0, 1, 0, 0, 0, 0},
        {"energy at the low level is low", {0.95f, 0.1f}, 0, 1, 1, 0, 0, 0},
        {"energy above the high level is high", {0.95f, 2.01f}, 0, 1, 0, 1, 0, 0},
        {"shake -1 is detection off", {0.95f, 1.0f, 1.0f, -1.0f}, 0, 1, 0, 0, 0, 1},
        {"shake 0 is a shake", {0.95f, 1.0f, 1.0f, 0.0f}, 0, 1, 0, 0, 1, 0},
        {"shake -3 counts nothing", {0.95f, 1.0f, 1.0f, -3.0f}, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Every case feeds player 2, so without this the counts would add up from case to case.
        h.init();
        feed(h, 2, c.move);
        EXPECT_EQ(h.m_badScores[2], c.bad) << c.name;
        EXPECT_EQ(h.m_goodScores[2], c.good) << c.name;
        EXPECT_EQ(h.m_lowEnergy[2], c.low) << c.name;
        EXPECT_EQ(h.m_highEnergy[2], c.high) << c.name;
        EXPECT_EQ(h.m_shakes[2], c.shakes) << c.name;
        EXPECT_EQ(h.m_ShakeDisableCounter[2], c.shakeOff) << c.name;
    }

    // The halves follow the song's progress, 0.5 still being the first.
    h.init();
    song.progress = 0.5f;
    feed(h, 1, {0.8f, 1.0f, 3.0f});
    song.progress = 0.51f;
    feed(h, 1, {0.4f, 1.0f, 5.0f});
    EXPECT_EQ(h.m_totalMoves[1], 2.0f);
    EXPECT_EQ(h.m_totalMoves1stPart[1], 1.0f);
    EXPECT_FLOAT_EQ(h.m_totalScore1stPart[1], 0.8f);
    EXPECT_FLOAT_EQ(h.m_totalScore2ndPart[1], 0.4f);
    EXPECT_EQ(h.m_TotalEnergy1stPart[1], 3.0f);
    EXPECT_EQ(h.m_TotalEnergy2ndPart[1], 5.0f);
}

TEST(Horoscope, TwinsArePairsOfOneCoachAtTheSameLevel)
{
    FakeSong song;
    song.coaches = {{0, COACH_1}, {1, COACH_1}, {2, COACH_2}, {3, COACH_2}};
    QK_Horoscope h(song);
    // Ten evaluations: players 0 and 1 match in 3 (30 %), players 2 and 3 in 2
    // (20 %, also past the threshold but lower); level 0 matches too.
    for (int e = 0; e < 10; ++e)
    {
        // Outside the matching evaluations, 0.6 and 0.3 fall into different levels. Players 0 and
        // 2 then share 0.6, and 1 and 3 share 0.3, in seven evaluations, more than either real
        // pair; their coaches differ, so this must not make twins of them.
        feed(h, 0, {e < 3 ? 0.0f : 0.6f});
        feed(h, 1, {e < 3 ? 0.0f : 0.3f});
        feed(h, 2, {e < 2 ? 0.8f : 0.6f});
        feed(h, 3, {e < 2 ? 0.8f : 0.3f});
        h.updateTwin();
    }
    // A player without a move this evaluation (level -1) never matches.
    feed(h, 4, {0.6f});
    h.updateTwin();
    EXPECT_EQ(h.m_sameScores[QK_Horoscope::pairIndex(0, 1)], 3.0f);
    EXPECT_EQ(h.m_sameScores[QK_Horoscope::pairIndex(2, 3)], 2.0f);
    EXPECT_EQ(h.m_sameScores[QK_Horoscope::pairIndex(5, 6)], 0.0f);
    // Pairs are numbered row by row with the lower player first. Player 0 has six partners at 0 to
    // 5, so (1, 2) follows at 6, and the 21 pairs of players 0 to 6 end at 20.
    EXPECT_EQ(QK_Horoscope::pairIndex(0, 6), 5u);
    EXPECT_EQ(QK_Horoscope::pairIndex(1, 2), 6u);
    EXPECT_EQ(QK_Horoscope::pairIndex(5, 6), 20u);

    h.computeHoroscope(1);
    EXPECT_EQ(h.m_horoscopeReady, 1);
    // Only the pair with the most matches becomes twins: 3 beats 2, so players 2 and 3 get another
    // result.
    EXPECT_EQ(h.getFinalHoroscope(0), u32(EHoroscope_Twins));
    EXPECT_EQ(h.getFinalHoroscope(1), u32(EHoroscope_Twins));
    EXPECT_NE(h.getFinalHoroscope(2), u32(EHoroscope_Twins));
    EXPECT_NE(h.getFinalHoroscope(3), u32(EHoroscope_Twins));
    // Player 2 dances COACH_2, for which the fake song answers 10 + 2.
    EXPECT_EQ(h.m_totalSongMoves[2], 12.0f);
    // Absent players end as Creative.
    EXPECT_EQ(h.getFinalHoroscope(6), u32(EHoroscope_Creative));
    // One more move makes the computed result out of date, which clears the ready flag.
    feed(h, 0, {});
    EXPECT_EQ(h.m_horoscopeReady, 0);
}

TEST(Horoscope, ThePickTakesTheStrictlyBestTest)
{
    struct Case
    {
        const char* name;
        std::vector<Move> first, second;
        int songParts;
        EHoroscope expected;
    };
    // Song-part tests are off (songParts 0) where a case shows a ratio test.
    const Move goodWrongCalm{0.95f, 1.0f, 1.0f, -2.0f, 0};
    // With a bad level of 0.9 and a high level of 2.0, this move is good, high in energy and in
    // the right direction; the others vary one or more of these.
    const Move goodRightHigh{0.95f, 3.0f, 1.0f, -2.0f, 1};
    const Move goodHigh{0.95f, 3.0f, 1.0f, -2.0f, -1};
    const Move badLow{0.5f, 0.05f, 1.0f, -2.0f, -1};
    const Move goodRight{0.95f, 1.0f, 1.0f, -2.0f, 1};
    const Move shaken{0.5f, 1.0f, 1.0f, 0.0f, -1};
    // The 9.0 is the summed energy. The factor stays at 1.0, between the low and high levels, so
    // this move feeds the comparison of halves but not the high-energy count.
    const Move strong{0.95f, 1.0f, 9.0f, -2.0f, -1};
    const Move weak{0.5f, 1.0f, 1.0f, -2.0f, -1};
    // This and the next differ in score alone, 0.95 against 0.2; their energy is the same, so only
    // the score separates the two halves.
    const Move high{0.95f, 1.0f, 1.0f, -2.0f, -1};
    const Move low{0.2f, 1.0f, 1.0f, -2.0f, -1};
    // In the tie case both moves are good, one is high in energy, one wrong and one right in
    // direction. The last case repeats the GreatStarter moves with song parts off and falls back
    // to Creative.
    const Case cases[] = {
        {"no moves", {}, {}, 1, EHoroscope_Creative},
        {"Creative, Energetic and Accurate tie", {goodWrongCalm, goodRightHigh}, {}, 0, EHoroscope_Creative},
        {"Energetic", {goodHigh, goodHigh}, {}, 0, EHoroscope_Energetic},
        {"Cute", {badLow, badLow}, {}, 0, EHoroscope_Cute},
        {"Agitated", {shaken, shaken}, {}, 0, EHoroscope_Agitated},
        {"Accurate", {goodRight}, {}, 0, EHoroscope_Accurate},
        {"Exhausted", {strong}, {weak}, 1, EHoroscope_Exhausted},
        {"GreatStarter", {high, high}, {low, low}, 1, EHoroscope_GreatStarter},
        {"GreatFinisher", {low, low}, {high, high}, 1, EHoroscope_GreatFinisher},
        {"song parts off", {high, high}, {low, low}, 0, EHoroscope_Creative},
    };
    for (const Case& c : cases)
    {
        FakeSong song;
        QK_Horoscope h(song);
        // Progress 0.2 puts the first list into the first half of the song; 0.8 below puts the
        // second list into the other.
        song.progress = 0.2f;
        for (const Move& m : c.first)
            feed(h, 0, m);
        song.progress = 0.8f;
        for (const Move& m : c.second)
            feed(h, 0, m);
        h.computeHoroscope(c.songParts);
        EXPECT_EQ(h.getFinalHoroscope(0), u32(c.expected)) << c.name;
        // The extra check is chosen by the word "tie" in the case name, so renaming that case
        // would silently drop it.
        if (std::string(c.name).find("tie") != std::string::npos)
        {
            // A real tie: the later tests reached the same value.
            EXPECT_EQ(h.m_finalHoroscopes[0][EHoroscope_Creative], 0.75f);
            EXPECT_EQ(h.m_finalHoroscopes[0][EHoroscope_Energetic], 0.75f);
        }
    }
}

// EHoroscope_Max is no horoscope, so it maps to the invalid id rather than to a text.
TEST(Horoscope, LocalisationIds)
{
    EXPECT_EQ(QK_Horoscope::getLocalisationId(EHoroscope_Creative).value, 6839u);
    EXPECT_EQ(QK_Horoscope::getLocalisationId(EHoroscope_GreatFinisher).value, 9104u);
    EXPECT_EQ(QK_Horoscope::getLocalisationId(EHoroscope_Accurate).value, 9479u);
    EXPECT_EQ(QK_Horoscope::getLocalisationId(EHoroscope_Max), LocalisationId::Invalid);
}

} // namespace
