/*
 * Checks the reward triggers against hand-written statistics, then the cooked form of the reward
 * list that holds them. The fixture builds a settable clock, the statistics, the game manager and
 * the reward manager; a check writes entries for a player and calls check_reward, which takes no
 * arguments and so depends on that shared state. The later tests fill one list with five triggers
 * of different classes, cook it and read it back, then damage one class CRC at a computed byte
 * offset. Those offsets hold only while fillRewardList keeps its order of triggers.
 */
#include "core/Log.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "engine/resources/TemplateDatabase.h"
#include "core/memory/Memory.h"
#include "engine/display/CookedTestSupport.h"
#include "engine/rewards/RewardContainer_Template.h"
#include "engine/rewards/RewardManager.h"
#include "engine/rewards/RewardTriggers.h"
#include "engine/tracking/StatsTestSupport.h"
#include "fuzz/FuzzSerializable.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

using namespace QAN;
using trackingtest::recordAction;
using trackingtest::recordTimer;

namespace
{

// Statistics for four players, the main player on controller 1, a clock.
class RewardTriggerTest : public ::testing::Test
{
protected:
    // The argument is evaluated before the clock's base class is constructed, so getptr() still
    // gives the adapter that was in place before this test, and the clock can restore that one.
    RewardTriggerTest() : clock(SystemAdapter::getptr()), stats(4)
    {
        game.m_mainIndexPlayerControllerId = 1;
    }

    GameStatsManager::GameSession& current() { return stats.m_currentSession; }

    // Declared first, so it is in place before the managers are constructed and is destroyed after
    // them.
    trackingtest::ManualClock clock;
    GameStatsManager stats;
    GameManager game;
    RewardManager rewards;
};

// Builds a Sum trigger by value. With strict the stat must equal the amount, otherwise reaching or
// passing it is enough; currentOnly selects the current session rather than the totals.
RewardTrigger_Sum sumTrigger(const char* stat, u32 amount, bool strict, bool currentOnly = true)
{
    RewardTrigger_Sum t;
    t.m_varTypeToSum = StringID(stat);
    t.m_amountToGet = amount;
    t.m_strictlyEqual = strict ? 1 : 0;
    t.m_useCurrentOnly = currentOnly ? 1 : 0;
    return t;
}

} // namespace

TEST_F(RewardTriggerTest, FactoryHoldsTheFiveTriggerClassesInOrder)
{
    ObjectFactory& f = rewards.getTriggersFactory();
    EXPECT_STREQ(f.getName().cStr(), "triggersFactory");
    // The position in this array is the registration index, so a class registered in another place
    // fails here even when the set of classes is unchanged.
    const u32 expected[] = {RewardTrigger_Sum::GetClassCRCStatic(), RewardTrigger_SumWithTimer::GetClassCRCStatic(),
                            RewardTrigger_FinishLevel::GetClassCRCStatic(), RewardTrigger_Event::GetClassCRCStatic(),
                            RewardTrigger_Timer::GetClassCRCStatic()};
    // A fatal check, because the loop below indexes the registered objects up to 4.
    ASSERT_EQ(f.getRegisteredCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(f.m_objectsRegistered[i].m_crc, expected[i]) << i;
    EXPECT_EQ(RewardManager::getptr(), &rewards);
}

TEST_F(RewardTriggerTest, SumComparesTheMainPlayersStat)
{
    struct Case
    {
        u32 amount;
        bool strict;
        f32 value;
        bool expected;
    };
    const Case cases[] = {
        {10, true, 10.0f, true}, {10, true, 11.0f, false}, {10, false, 10.0f, true},
        {10, false, 11.0f, true}, {10, false, 9.0f, false},
    };
    // The pass writes over the same "Stars" entry and builds a new trigger, so no case depends on
    // the one before. With amount 10, a value of 11 fails when strict and passes when not.
    for (const Case& c : cases)
    {
        recordAction(current(), 1, "Stars", c.value);
        RewardTrigger_Sum t = sumTrigger("Stars", c.amount, c.strict);
        EXPECT_EQ(t.check_reward(), c.expected) << c.amount << " strict " << c.strict << " at " << c.value;
    }
    // Another player's stat does not count for the main player.
    recordAction(current(), 0, "Moves", 50.0f);
    // Player 0 has 50 moves, well above the amount of 1, but the main player has no "Moves" entry,
    // so the check fails.
    EXPECT_FALSE(sumTrigger("Moves", 1, false).check_reward());
}

TEST_F(RewardTriggerTest, SumFailsOnNeverUpdatedOrReservedStats)
{
    // The entry exists with its updated flag at 0. An amount of 0 without strict would accept the
    // value 0, so the flag alone decides the failure.
    recordAction(current(), 1, "Idle", 0.0f, false);
    EXPECT_FALSE(sumTrigger("Idle", 0, false).check_reward());
    EXPECT_FALSE(sumTrigger("Missing", 0, false).check_reward());

    // The entry written below is updated and its value 5 is above the amount 0, so only the
    // reserved id can make this check fail.
    RewardTrigger_Sum reserved = sumTrigger("x", 0, false);
    reserved.m_varTypeToSum = StringID(RewardTrigger_Sum::ReservedStatId);
    current().m_playerStats[1].m_actionsMap[reserved.m_varTypeToSum] = {5.0f, 1};
    EXPECT_FALSE(reserved.check_reward());

    // Totals when not limited to the current session.
    recordAction(stats.m_totalSessions, 1, "Total", 30.0f);
    // The same 30 is found in the totals and missed in the current session, where no "Total" entry
    // was written.
    EXPECT_TRUE(sumTrigger("Total", 30, true, false).check_reward());
    EXPECT_FALSE(sumTrigger("Total", 30, true, true).check_reward());
}

// With an amount of 3 the trigger keeps three time slots. Units 1 to 3 arrive at 100, 101 and 102
// s and only fill them; unit 4 at 103 s meets the time of unit 1, and 103 - 100 = 3 is within the
// 10 s allowed.
TEST_F(RewardTriggerTest, SumWithTimerNeedsTheUnitsWithinTheTime)
{
    RewardTrigger_SumWithTimer t;
    t.m_varTypeToSum = StringID("Hits");
    t.m_amountToGet = 3;
    t.m_time = 10.0f;
    // One unit a second from 100 s: unit 4 shares unit 1's slot, 3 s later.
    for (u32 unit = 1; unit <= 4; ++unit)
    {
        clock.now = 99.0 + unit;
        recordAction(current(), 1, "Hits", f32(unit));
        EXPECT_EQ(t.check_reward(), unit == 4) << "unit " << unit;
    }

    // The copy starts with the times and last amount that t has gathered, so both are cleared to
    // make it a fresh trigger. The stat then stands at 3 on its first check, with the clock still
    // at 103 s, and that passes at once.
    RewardTrigger_SumWithTimer burst = t;
    burst.m_validTime.clear();
    burst.m_lastAmount = 0;
    recordAction(current(), 1, "Hits", 3.0f);
    EXPECT_TRUE(burst.check_reward());
}

TEST_F(RewardTriggerTest, SumWithTimerRecordsALowerAmountAndSlowUnitsFail)
{
    RewardTrigger_SumWithTimer t;
    t.m_varTypeToSum = StringID("Hits");
    t.m_amountToGet = 2;
    t.m_time = 5.0f;
    clock.now = 100.0;
    recordAction(current(), 1, "Hits", 1.0f);
    EXPECT_FALSE(t.check_reward());
    // The stat falls from 1 to 0. The trigger must follow it down, since a last amount left at 1
    // would hide the next rise to 1.
    recordAction(current(), 1, "Hits", 0.0f);
    EXPECT_FALSE(t.check_reward());
    EXPECT_EQ(t.m_lastAmount, 0u);
    // Units far apart never complete the amount.
    for (u32 unit = 1; unit <= 4; ++unit)
    {
        // Units come at 120, 140, 160 and 180 s. With two slots, unit 3 is compared with unit 1,
        // 40 s earlier, far over the limit of 5 s.
        clock.now = 100.0 + 20.0 * unit;
        recordAction(current(), 1, "Hits", f32(unit));
        EXPECT_FALSE(t.check_reward()) << unit;
    }
    t.free();
    EXPECT_TRUE(t.m_validTime.empty());
}

// Covers the timer trigger in both directions, under a time and reaching it, and the two triggers
// that look for an id in the session's event list.
TEST_F(RewardTriggerTest, TimerAndEventTriggers)
{
    recordTimer(current(), 1, "Run", 0.0f, true);
    recordTimer(current(), 1, "Done", 12.0f, false);
    RewardTrigger_Timer running;
    running.m_timerId = StringID("Run");
    running.m_timeToGet = 5.0f;
    running.m_useCurrentOnly = 1;
    EXPECT_TRUE(running.check_reward()); // reported as 0.0, under the time
    // The flag turns the test round: the timer must now have reached 5 s, which the reported 0.0
    // has not.
    running.m_reachTimeToGet = 1;
    EXPECT_FALSE(running.check_reward());

    // Copied with the reach flag set, so the 12 s of "Done" pass the 5 s asked for.
    RewardTrigger_Timer done = running;
    done.m_timerId = StringID("Done");
    EXPECT_TRUE(done.check_reward());
    // The entry below again holds 12 and is marked updated, so the reserved id is what makes the
    // check fail.
    done.m_timerId = StringID(RewardTrigger_Timer::ReservedTimerId);
    current().m_playerStats[1].m_timersMap[done.m_timerId] = {0.0f, 12.0f, 0, 0, 1};
    EXPECT_FALSE(done.check_reward());

    RewardTrigger_FinishLevel finish;
    finish.m_WorldTag = StringID("AnyWorld");
    RewardTrigger_Event event;
    event.m_EventId = StringID("Unlocked");
    // Both fail while the event list is empty and pass once their ids are pushed. Nothing recorded
    // here names the finish trigger's world tag.
    EXPECT_FALSE(finish.check_reward());
    EXPECT_FALSE(event.check_reward());
    current().m_events.push_back(StringID(RewardTrigger_FinishLevel::FinishLevelEventId));
    current().m_events.push_back(StringID("Unlocked"));
    EXPECT_TRUE(finish.check_reward());
    EXPECT_TRUE(event.check_reward());
}

namespace
{

// Creates a trigger on the heap under the serialization memory id and appends it to the reward.
// The returned pointer is for filling in fields; callers do not delete it.
template <typename T>
T* addTrigger(RewardDetail& reward)
{
    T* t = new (MemoryId::mId_Serialization) T();
    reward.m_triggers.push_back(t);
    return t;
}

void fillRewardList(RewardContainer_Template& list)
{
    list.m_isSilent = 1;
    // Sized before the reference to the first element is taken, because a later resize could move
    // the elements and leave that reference dangling.
    list.m_rewards.resize(2);
    RewardDetail& first = list.m_rewards[0];
    first.m_id = StringID("FirstStar");
    first.m_name = StringID("First star");
    first.m_platformId = 7;
    *addTrigger<RewardTrigger_Sum>(first) = sumTrigger("Stars", 5, true);
    RewardTrigger_SumWithTimer* timed = addTrigger<RewardTrigger_SumWithTimer>(first);
    timed->m_varTypeToSum = StringID("Hits");
    timed->m_amountToGet = 3;
    timed->m_time = 2.5f;
    addTrigger<RewardTrigger_FinishLevel>(first)->m_WorldTag = StringID("W1");
    addTrigger<RewardTrigger_Event>(first)->m_EventId = StringID("E1");
    RewardTrigger_Timer* timer = addTrigger<RewardTrigger_Timer>(first);
    timer->m_timerId = StringID("T1");
    timer->m_timeToGet = 60.0f;
    timer->m_reachTimeToGet = 1;
    // The second reward gets no triggers, which covers a trigger count of zero in the cooked form.
    list.m_rewards[1].m_id = StringID("Empty");
}

} // namespace

TEST_F(RewardTriggerTest, RewardListRoundTrips)
{
    RewardContainer_Template list;
    fillRewardList(list);
    const std::vector<u8> bytes = DisplayTest::cook(list);

    RewardContainer_Template back;
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    EXPECT_EQ(back.m_isSilent, 1);
    ASSERT_EQ(back.m_rewards.size(), 2u);
    const RewardDetail& first = back.m_rewards[0];
    EXPECT_EQ(first.m_id, StringID("FirstStar"));
    EXPECT_EQ(first.m_name, StringID("First star"));
    EXPECT_EQ(first.m_platformId, 7u);
    ASSERT_EQ(first.m_triggers.size(), 5u);
    const auto* sum = DynamicCast<RewardTrigger_Sum>(first.m_triggers[0]);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->GetObjectClassCRC(), RewardTrigger_Sum::GetClassCRCStatic());
    EXPECT_EQ(sum->m_amountToGet, 5u);
    EXPECT_EQ(sum->m_strictlyEqual, 1);
    const auto* timed = DynamicCast<RewardTrigger_SumWithTimer>(first.m_triggers[1]);
    ASSERT_TRUE(timed);
    EXPECT_FLOAT_EQ(timed->m_time, 2.5f);
    EXPECT_EQ(timed->m_amountToGet, 3u);
    ASSERT_TRUE(DynamicCast<RewardTrigger_FinishLevel>(first.m_triggers[2]));
    EXPECT_EQ(DynamicCast<RewardTrigger_Event>(first.m_triggers[3])->m_EventId, StringID("E1"));
    const auto* timer = DynamicCast<RewardTrigger_Timer>(first.m_triggers[4]);
    ASSERT_TRUE(timer);
    EXPECT_FLOAT_EQ(timer->m_timeToGet, 60.0f);
    EXPECT_EQ(timer->m_reachTimeToGet, 1);
    EXPECT_TRUE(back.m_rewards[1].m_triggers.empty());
    // Cooking the result again must give identical bytes, which also covers fields with no check
    // of their own, such as the timed trigger's stat id.
    EXPECT_EQ(DisplayTest::cook(back), bytes);

    // Read again over itself: triggers of the same class are kept and reread.
    const RewardTrigger_Base* kept = first.m_triggers[0];
    // The rewards are already filled, so the reader meets existing triggers; the unchanged pointer
    // shows that the first one was reused and not replaced.
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    EXPECT_EQ(back.m_rewards[0].m_triggers[0], kept);
    EXPECT_TRUE(DisplayTest::everyCutFails<RewardContainer_Template>(bytes));
}

TEST_F(RewardTriggerTest, UnknownTriggerClassFailsTheWholeList)
{
    RewardContainer_Template list;
    fillRewardList(list);
    std::vector<u8> bytes = DisplayTest::cook(list);
    // Reward count, ids, name, platform number and trigger count come first;
    // the third trigger's class CRC follows two triggers of 4 and 5 words.
    const size_t third = 4 + 4 * 4 + 4 * 5 + 4 * 6;
    const u32 crc = RewardTrigger_FinishLevel::GetClassCRCStatic();
    // The first and last CRC bytes confirm the offset, high byte first, before anything is
    // damaged. A change of layout stops the test here instead of damaging some other field.
    ASSERT_EQ(bytes[third], u8(crc >> 24));
    ASSERT_EQ(bytes[third + 3], u8(crc));
    // An XOR with a nonzero value changes the byte whatever it held, so the CRC no longer names
    // the finish trigger.
    bytes[third] ^= 0x5A;

    RewardContainer_Template back;
    LogSilencer quiet;
    EXPECT_FALSE(DisplayTest::uncook(bytes, back));
    EXPECT_GT(quiet.count(), 0u);
}

TEST_F(RewardTriggerTest, TemplateReadersLoadTheListInBothForms)
{
    RewardContainer_Template list;
    fillRewardList(list);
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<RewardContainer_Template>();
    struct Form
    {
        bool inPlace;
        std::vector<u8> bytes;
    };
    // The same list is cooked once by each serializer, and the flag selects the matching reader in
    // the loop.
    const Form forms[] = {{false, QANFuzz::cookTemplateFile<CSerializerObjectBinary>(list)},
                          {true, QANFuzz::cookTemplateFile<CSerializerLoadInPlace>(list)}};
    for (const Form& form : forms)
    {
        TemplateObj* t = form.inPlace ? TemplateDatabase::readTemplateLoadInPlace(form.bytes.data(), u32(form.bytes.size()), info)
                                      : TemplateDatabase::readTemplateBinary(form.bytes.data(), u32(form.bytes.size()), info);
        auto* read = static_cast<RewardContainer_Template*>(t);
        ASSERT_TRUE(read) << form.inPlace;
        EXPECT_EQ(read->isLoadedInPlace(), form.inPlace);
        ASSERT_EQ(read->m_rewards.size(), 2u);
        EXPECT_EQ(read->m_rewards[0].m_loadInPlace, form.inPlace ? 1 : 0);
        ASSERT_EQ(read->m_rewards[0].m_triggers.size(), 5u);
        auto* timed = DynamicCast<RewardTrigger_SumWithTimer>(read->m_rewards[0].m_triggers[1]);
        ASSERT_TRUE(timed);
        // A trigger that grew a buffer in a block-owned list gives it back on release.
        current().m_playerStats[1].m_actionsMap[StringID("Hits")] = {1.0f, 1};
        // One unit of the three needed fails, but the call makes the trigger allocate its three
        // time slots, which is the buffer the release has to deal with.
        EXPECT_FALSE(timed->check_reward());
        EXPECT_EQ(timed->m_validTime.size(), 3u);
        // The read list, and with it the timed pointer, must not be used after this call.
        TemplateDatabase::destroyTemplate(t);
    }

    // An unknown trigger class gives no list at all.
    std::vector<u8> bad = forms[0].bytes;
    // The template file has 8 bytes ahead of the list, so the CRC found at byte 64 in the plain
    // cooked form is at 72 here.
    const size_t third = 8 + 4 + 4 * 4 + 4 * 5 + 4 * 6;
    ASSERT_EQ(bad[third], u8(RewardTrigger_FinishLevel::GetClassCRCStatic() >> 24));
    bad[third] ^= 0x5A;
    LogSilencer quiet;
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(bad.data(), u32(bad.size()), info), nullptr);
}
