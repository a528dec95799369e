/*
 * Decides whether the conditions of a platform reward hold by asking the statistics manager at
 * each check_reward call. Each kind reads its settings from the reward list, parent fields first,
 * and compares a stat, an event or a timer with them. Stats and timers are looked up for the main
 * player, events without a player. The timed sum also keeps state between checks, so its answer
 * depends on when it is polled. Without a statistics manager no condition holds.
 */
#include "engine/rewards/RewardTriggers.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/stats/GameStatsManager.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

namespace
{

// The statistics are kept per controller; rewards belong to the main player.
u32 rewardPlayerIndex()
{
    const GameManager* game = GameManager::s_instance;
    // Player 0 is used while there is no game manager.
    return game ? game->m_mainIndexPlayerControllerId : 0;
}

} // namespace

RewardTrigger_Base::~RewardTrigger_Base() = default;

QAN_IMPLEMENT_SERIALIZE(RewardTrigger_Base)

void RewardTrigger_Base::SerializeImpl(CSerializerObject*, u32) {}

// ---------------------------------------------------------------- sum

RewardTrigger_Sum::~RewardTrigger_Sum() = default;
QAN_IMPLEMENT_SERIALIZE(RewardTrigger_Sum)
QAN_IMPLEMENT_CREATION(RewardTrigger_Sum, mId_Serialization)

void RewardTrigger_Sum::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(RewardTrigger_Base);
    QAN_SERIALIZE_MEMBER(m_varTypeToSum);
    QAN_SERIALIZE_MEMBER(m_amountToGet);
    QAN_SERIALIZE_MEMBER(m_useCurrentOnly);
    QAN_SERIALIZE_MEMBER(m_strictlyEqual);
}

f32 RewardTrigger_Sum::statValue(bool currentOnly) const
{
    GameStatsManager* stats = GameStatsManager::getptr();
    // The -1 fails both comparisons in check_reward, as the amount is unsigned. An amount of 0 is
    // therefore not met by a stat that was never updated.
    if (!stats || m_varTypeToSum.getId() == ReservedStatId)
        return -1.0f;
    const u32 player = rewardPlayerIndex();
    GameStatsManager::GameSession* session = currentOnly ? stats->getCurrentSession() : stats->getTotalSessions();
    if (!stats->IsActionMapValueUpdated(session, m_varTypeToSum, player))
        return -1.0f;
    return stats->GetTotalOf(m_varTypeToSum, player, !currentOnly);
}

bool RewardTrigger_Sum::check_reward()
{
    const f32 value = statValue(m_useCurrentOnly != 0);
    const f32 amount = static_cast<f32>(m_amountToGet);
    // Equality is tested at the moment of the check: with an amount of 5, a stat that goes from 4
    // to 6 between two checks is not seen as equal.
    return m_strictlyEqual ? value == amount : value >= amount;
}

// ---------------------------------------------------------------- sum within a time

RewardTrigger_SumWithTimer::~RewardTrigger_SumWithTimer() = default;
QAN_IMPLEMENT_SERIALIZE(RewardTrigger_SumWithTimer)
QAN_IMPLEMENT_CREATION(RewardTrigger_SumWithTimer, mId_Serialization)

void RewardTrigger_SumWithTimer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(RewardTrigger_Sum);
    QAN_SERIALIZE_MEMBER(m_time);
}

// Compares the stat with its value at the last check and gives each new unit k the ring slot k %
// n. With n = 3 and m_time = 10, units 1 and 2 at time 20 fill slots 1 and 2, and unit 3 at 25
// fills slot 0. Unit 4 at 28 finds 20 in slot 1, and 20 + 10 >= 28 completes the amount.
bool RewardTrigger_SumWithTimer::check_reward()
{
    const u32 n = m_amountToGet;
    if (m_validTime.empty() && n != 0)
    {
        m_validTime.resize(n);
        for (f32& t : m_validTime)
            t = 0.0f;
    }

    const f32 value = statValue(true);
    // Clamped before the cast, because converting a float outside the u32 range is undefined. The
    // -1 of an unknown stat becomes 0.
    u32 amount = 0;
    if (value >= 4294967296.0f)
        amount = 0xFFFFFFFFu;
    else if (value > 0.0f)
        amount = static_cast<u32>(value);
    // A saturated amount must not reach the loop below, where k <= 0xFFFFFFFF would hold for any
    // k.
    if (amount == 0xFFFFFFFFu || amount == m_lastAmount)
        return false;
    // A stat that dropped, say from 7 to 2, gives a new starting point; the next check counts from
    // 2.
    if (amount < m_lastAmount)
    {
        m_lastAmount = amount;
        return false;
    }
    // Growth of n since the last check is enough without the ring. An amount of 0 also returns
    // here, so k % n never divides by zero.
    if (amount - m_lastAmount >= n)
        return true;

    SystemAdapter* system = SystemAdapter::getptr();
    const f32 now = system ? static_cast<f32>(system->getTime()) : 0.0f;
    for (u32 k = m_lastAmount + 1; k <= amount; ++k)
    {
        f32& slot = m_validTime[k % n];
        // An unused slot holds 0 and would pass for a unit at time 0. Asking for m_time < now
        // excludes it, since 0 + m_time is then below now.
        if (slot + m_time >= now && m_time < now)
            return true;
        slot = now;
    }
    m_lastAmount = amount;
    return false;
}

// Called by RewardDetail for a trigger in a load-in-place block, which is not deleted there, so
// the ring has to be freed on its own.
void RewardTrigger_SumWithTimer::free()
{
    m_validTime.free();
}

// ---------------------------------------------------------------- finished level

RewardTrigger_FinishLevel::~RewardTrigger_FinishLevel() = default;
QAN_IMPLEMENT_SERIALIZE(RewardTrigger_FinishLevel)
QAN_IMPLEMENT_CREATION(RewardTrigger_FinishLevel, mId_Serialization)

void RewardTrigger_FinishLevel::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(RewardTrigger_Base);
    QAN_SERIALIZE_MEMBER(m_WorldTag);
}

bool RewardTrigger_FinishLevel::check_reward()
{
    const GameStatsManager* stats = GameStatsManager::getptr();
    return stats && stats->IsGlobalEventTriggered(StringID(FinishLevelEventId));
}

// ---------------------------------------------------------------- global event

RewardTrigger_Event::~RewardTrigger_Event() = default;
QAN_IMPLEMENT_SERIALIZE(RewardTrigger_Event)
QAN_IMPLEMENT_CREATION(RewardTrigger_Event, mId_Serialization)

void RewardTrigger_Event::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(RewardTrigger_Base);
    QAN_SERIALIZE_MEMBER(m_EventId);
}

bool RewardTrigger_Event::check_reward()
{
    const GameStatsManager* stats = GameStatsManager::getptr();
    return stats && stats->IsGlobalEventTriggered(m_EventId);
}

// ---------------------------------------------------------------- timer

RewardTrigger_Timer::~RewardTrigger_Timer() = default;
QAN_IMPLEMENT_SERIALIZE(RewardTrigger_Timer)
QAN_IMPLEMENT_CREATION(RewardTrigger_Timer, mId_Serialization)

void RewardTrigger_Timer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(RewardTrigger_Base);
    QAN_SERIALIZE_MEMBER(m_timerId);
    QAN_SERIALIZE_MEMBER(m_timeToGet);
    QAN_SERIALIZE_MEMBER(m_useCurrentOnly);
    QAN_SERIALIZE_MEMBER(m_reachTimeToGet);
}

bool RewardTrigger_Timer::check_reward()
{
    GameStatsManager* stats = GameStatsManager::getptr();
    if (!stats || m_timerId.getId() == ReservedTimerId)
        return false;
    const u32 player = rewardPlayerIndex();
    GameStatsManager::GameSession* session = m_useCurrentOnly ? stats->getCurrentSession() : stats->getTotalSessions();
    // A timer without an update fails in both modes, so it does not count as having stayed under
    // the time.
    if (!stats->IsTimerUpdated(session, m_timerId, player))
        return false;
    const f32 elapsed = static_cast<f32>(stats->GetTimeElapsedTimer(session, m_timerId, player));
    // With a time of 60, an elapsed 60 meets the reach mode and fails the stay-under mode.
    return m_reachTimeToGet ? elapsed >= m_timeToGet : elapsed < m_timeToGet;
}

} // namespace QAN
