/*
 * Checks tracking events, the rules that judge them and the cooked list of rules. A TrackingStat
 * holds the fixed part: its kind, comparison, compare value, starting value and trigger behaviour.
 * A TrackingValue holds the running value and the triggered flag, which handleStat changes as
 * values are fed in. The tests seed the running value from the rule first, because the increment
 * and decrement kinds work on what is already there.
 */
#include "core/strings/StringID.h"
#include "engine/display/CookedTestSupport.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "engine/tracking/QK_TrackingStatsData_Template.h"
#include "engine/tracking/TrackingStat.h"
#include "engine/tracking/TrackingValue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

// Builds a rule whose compare and starting values are both 32-bit integers, the kind most cases
// feed in.
TrackingStat makeRule(TrackingStat::TStat_Type type, TrackingStat::TStat_Cmp cmp, s32 compare, s32 start = 0,
                      TrackingStat::TStat_TriggerBehavior bhv = TrackingStat::Bhv_Idle)
{
    TrackingStat rule;
    rule.m_statType = type;
    rule.m_cmpType = cmp;
    rule.m_triggerBhv = bhv;
    rule.m_cmpVal = VarType(compare);
    rule.m_startingVal = VarType(start);
    return rule;
}

// Swaps in a compare value of another kind, which makeRule cannot produce. The rule is taken by
// value, so the caller's copy stays as it was.
TrackingStat comparedWith(TrackingStat rule, const VarType& compare)
{
    rule.m_cmpVal = compare;
    return rule;
}

// Gives the running value its start. A decrement rule from 5 relies on this: 5 - 3 = 2 needs the 5
// to be present before the first value is fed.
TrackingValue startedAt(const TrackingStat& rule)
{
    TrackingValue tracked;
    tracked.m_val = rule.m_startingVal;
    return tracked;
}

} // namespace

TEST(PlayerTrackingEvent, CarriesTypeAndValueHashesInOrder)
{
    PlayerTrackingEvent event(String8("SongModeFinish"));
    // The casts and suffixes choose the stored kind: s32 gives TypeI32 and a float literal gives
    // TypeF32.
    event.add(String8("NumStars"), s32(4));
    event.add(String8("PerfectMovesPercentage"), 62.5f);

    EXPECT_EQ(event.m_type, StringID("SongModeFinish").getId());
    ASSERT_EQ(event.m_varTypes.size(), 2u);
    EXPECT_EQ(event.m_varTypes[0].getStatType(), StringID("NumStars").getId());
    EXPECT_EQ(event.m_varTypes[0].getType(), VarType::TypeI32);
    EXPECT_EQ(event.m_varTypes[0].m_int32, 4);
    EXPECT_EQ(event.m_varTypes[1].getStatType(), StringID("PerfectMovesPercentage").getId());
    EXPECT_EQ(event.m_varTypes[1].getType(), VarType::TypeF32);
    EXPECT_FLOAT_EQ(event.m_varTypes[1].m_float, 62.5f);
    // Only the hash of each name is kept in the event; the text is left empty.
    for (const VarType& v : event.m_varTypes)
        EXPECT_TRUE(v.m_statName.isEmpty());
}

TEST(TrackingStat, RulesTriggerOnTheirValue)
{
    using TS = TrackingStat;
    // One rule with the values fed to it in order. The results list needs one entry for each fed
    // value, since both are read with the same index.
    struct Case
    {
        const char* what;
        TrackingStat rule;
        std::vector<VarType> fed;
        std::vector<bool> results;
        VarType finalValue;
    };
    // Occurrences ignore the 9s and count 1, 2, 3. Increments go 6, then 13, which the equal
    // comparison holds at 10 so that overshooting still triggers. Decrements from 5 go 2, then -2,
    // held at 0 for equal but left at -2 for less. The greatest value triggers at 5 although the
    // comparison is "greater" than 5. Integers 1 + 2 = 3 never trigger against a float, and the
    // event value 8 leaves the running 1, which already equals its compare value.
    const Case cases[] = {
        {"occurrences above 2 trigger on the third",
         makeRule(TS::Type_TrackingEventOccurances, TS::Cmp_Greater, 2),
         {VarType(s32(9)), VarType(s32(9)), VarType(s32(9))}, {false, false, true}, VarType(s32(3))},
        {"increments equal to 10 are held at 10",
         makeRule(TS::Type_TrackingIncrementedValues, TS::Cmp_Equal, 10),
         {VarType(s32(6)), VarType(s32(7))}, {false, true}, VarType(s32(10))},
        {"decrements equal to 0 stop at 0",
         makeRule(TS::Type_TrackingDecrementedValues, TS::Cmp_Equal, 0, 5),
         {VarType(s32(3)), VarType(s32(4))}, {false, true}, VarType(s32(0))},
        {"decrements below 1",
         makeRule(TS::Type_TrackingDecrementedValues, TS::Cmp_Less, 1, 5),
         {VarType(s32(3)), VarType(s32(4))}, {false, true}, VarType(s32(-2))},
        {"greatest value at 5: 3 keeps the value, 5 takes it",
         makeRule(TS::Type_TrackingGreatestValue, TS::Cmp_Greater, 5, 1),
         {VarType(s32(3)), VarType(s32(5))}, {false, true}, VarType(s32(5))},
        {"a compare value of another kind never triggers, not even when unequal",
         comparedWith(makeRule(TS::Type_TrackingIncrementedValues, TS::Cmp_NotEqual, 0), VarType(10.0f)),
         {VarType(s32(1)), VarType(s32(2))}, {false, false}, VarType(s32(3))},
        {"event values never change the running value",
         makeRule(TS::Type_TrackingEventValues, TS::Cmp_Equal, 1, 1),
         {VarType(s32(8))}, {true}, VarType(s32(1))},
    };
    for (const Case& c : cases)
    {
        TrackingValue tracked = startedAt(c.rule);
        for (size_t i = 0; i < c.fed.size(); ++i)
        {
            const bool triggered = c.rule.handleStat(c.fed[i], &tracked);
            EXPECT_EQ(triggered, c.results[i]) << c.what << " value " << i;
            // The flag must be set by a trigger and stay set for idle rules. This looks back one
            // step only, which suffices while the rows trigger on their last value; a row that
            // goes on longer would need more.
            EXPECT_EQ(tracked.m_eventTriggered != 0, triggered || (i > 0 && c.results[i - 1])) << c.what;
        }
        EXPECT_TRUE(tracked.val() == c.finalValue) << c.what;
    }
    // One occurrence is above 0 and would trigger, so the false result comes from the null running
    // value.
    EXPECT_FALSE(makeRule(TS::Type_TrackingEventOccurances, TS::Cmp_Greater, 0).handleStat(VarType(s32(1)), nullptr));
}

TEST(TrackingStat, ResetBehaviourRestartsFromTheStartingValue)
{
    const TrackingStat rule = makeRule(TrackingStat::Type_TrackingIncrementedValues, TrackingStat::Cmp_Greater, 5, 1,
                                       TrackingStat::Bhv_Reset);
    TrackingValue tracked = startedAt(rule);
    // The start of 1 plus 6 gives 7, above 5. The value stays readable at 7 after triggering; the
    // restart waits for the next value.
    EXPECT_TRUE(rule.handleStat(VarType(s32(6)), &tracked));
    EXPECT_EQ(tracked.m_val.m_int32, 7);
    // The restart happens first, so this gives 1 + 2 = 3 and not 9, and the triggered flag is
    // cleared.
    EXPECT_FALSE(rule.handleStat(VarType(s32(2)), &tracked));
    EXPECT_EQ(tracked.m_val.m_int32, 3);
    EXPECT_EQ(tracked.m_eventTriggered, 0);

    // Without reset the total keeps growing and the flag stays set.
    TrackingStat idle = rule;
    idle.m_triggerBhv = TrackingStat::Bhv_Idle;
    TrackingValue kept = startedAt(idle);
    EXPECT_TRUE(idle.handleStat(VarType(s32(6)), &kept));
    // The idle rule goes on from 7 to 9 and reports a trigger again, since 9 is still above 5.
    EXPECT_TRUE(idle.handleStat(VarType(s32(2)), &kept));
    EXPECT_EQ(kept.m_val.m_int32, 9);
}

// For category rules the starting value is the number of entries needed. Of 1, 5 and 7, two are
// greater than 4, so needing 2 triggers and needing 3 does not.
TEST(TrackingStat, CategoryRulesCountEntriesByTheirRunningValue)
{
    std::vector<s32> values = {1, 5, 7};
    vector<TrackingValue> category;
    for (s32 v : values)
    {
        TrackingValue entry;
        entry.m_val = VarType(v);
        category.push_back(entry);
    }
    struct Case
    {
        TrackingStat::TStat_Type type;
        s32 needed;
        bool expected;
    };
    const Case cases[] = {
        {TrackingStat::Type_TrackingGreatestValuesInCategory, 2, true},
        {TrackingStat::Type_TrackingGreatestValuesInCategory, 3, false},
        {TrackingStat::Type_TrackingEventValues, 0, false},
    };
    for (const Case& c : cases)
    {
        const TrackingStat rule = makeRule(c.type, TrackingStat::Cmp_Greater, 4, c.needed);
        TrackingValue tracked;
        EXPECT_EQ(rule.handleStatTemplate(VarType(s32(42)), &tracked, category), c.expected) << c.needed;
        // The fed 42 becomes the running value whether or not the rule triggers.
        EXPECT_EQ(tracked.m_val.m_int32, 42);
        EXPECT_EQ(tracked.m_eventTriggered != 0, c.expected);
    }
    // The other kinds are plain rules.
    const TrackingStat occurrences = makeRule(TrackingStat::Type_TrackingEventOccurances, TrackingStat::Cmp_Greater, 0);
    TrackingValue counted = startedAt(occurrences);
    EXPECT_TRUE(occurrences.handleStatTemplate(VarType(s32(9)), &counted, category));
    EXPECT_EQ(counted.m_val.m_int32, 1);
}

TEST(TrackingStatsList, CookedListRoundTrips)
{
    QK_TrackingStatsData_Template list;
    TrackingStat rule = makeRule(TrackingStat::Type_TrackingGreatestValue, TrackingStat::Cmp_Equal, 3, 1,
                                 TrackingStat::Bhv_Reset);
    rule.m_associatedTypeName = String8("SongModeFinish");
    rule.m_trackingStatName = String8("NumStars");
    rule.m_statInfoString = String8("stars of one song");
    rule.m_templateStat = 1;
    list.m_templateStatsList.push_back(rule);
    // The same rule is changed between the two pushes, so the lists differ in compare kind and
    // flag. The value 2.5 is exact as a 32-bit float, the width in which an f64 is cooked.
    rule.m_cmpVal.setF64(2.5);
    rule.m_templateStat = 0;
    list.m_statsList.push_back(rule);
    // A default rule covers values that were never given a kind.
    list.m_statsList.push_back(TrackingStat());

    const std::vector<u8> bytes = DisplayTest::cook(list);
    QK_TrackingStatsData_Template back;
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    ASSERT_EQ(back.m_templateStatsList.size(), 1u);
    ASSERT_EQ(back.m_statsList.size(), 2u);
    const TrackingStat& first = back.m_templateStatsList[0];
    EXPECT_STREQ(first.m_associatedTypeName.cStr(), "SongModeFinish");
    EXPECT_STREQ(first.m_trackingStatName.cStr(), "NumStars");
    EXPECT_STREQ(first.m_statInfoString.cStr(), "stars of one song");
    EXPECT_EQ(first.m_templateStat, 1);
    EXPECT_EQ(first.m_statType, TrackingStat::Type_TrackingGreatestValue);
    EXPECT_EQ(first.m_cmpType, TrackingStat::Cmp_Equal);
    EXPECT_EQ(first.m_triggerBhv, TrackingStat::Bhv_Reset);
    EXPECT_TRUE(first.m_startingVal == VarType(s32(1)));
    EXPECT_TRUE(first.m_cmpVal == VarType(s32(3)));
    EXPECT_EQ(back.m_statsList[0].m_cmpVal.getType(), VarType::TypeF64);
    EXPECT_DOUBLE_EQ(back.m_statsList[0].m_cmpVal.m_double, 2.5);
    EXPECT_TRUE(DisplayTest::everyCutFails<QK_TrackingStatsData_Template>(bytes));
}
