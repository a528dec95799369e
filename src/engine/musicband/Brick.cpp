/*
 * Drives one media implementation through its life from the score time. Each update converts that
 * time to a local beat, tests it against the active and started windows, and makes at most one
 * state change. The implementation is polled for the end of preparing, discarding and seeking, so
 * update must be called repeatedly. Disabling makes both window tests fail, which leads a started
 * brick through stop and discard back to NotCreated.
 */
#include "engine/musicband/Brick.h"

#include "core/memory/Memory.h"

namespace QAN
{

Brick::Brick(const BrickDescriptor& descriptor, MusicScoreType score, ConductorBrick* implementation)
    : m_descriptor(descriptor), m_brickInstance(implementation), m_score(score)
{
}

Brick::~Brick()
{
    deleteCategory(m_brickInstance);
}

// With an absolute start of 100, a local start of 0 and a reference of beat 96 plus 5.5, the
// offset is 4 and the result is 1.5.
f32 Brick::computeLocalTime(const MusicScoreTime& time) const
{
    // In 64 bits: the integer difference of two s32 beats cannot overflow.
    const s64 offset = static_cast<s64>(m_descriptor.m_absoluteStartBeat) - time.m_referenceAbsoluteStartBeat;
    return static_cast<f32>(m_descriptor.m_localStartBeat) + (time.m_referenceLocalBeat - static_cast<f32>(offset));
}

// A start of 16, a duration of 8 and a prefetch of 4 make the brick active from 12 to 28 and
// started from 16 to 24, ends included.
bool Brick::isActiveAt(f32 x) const
{
    const s64 start = m_descriptor.m_localStartBeat;
    return m_enabled && static_cast<f32>(start - m_descriptor.m_prefetchDuration) <= x &&
           x <= static_cast<f32>(start + m_descriptor.m_duration + m_descriptor.m_prefetchDuration);
}

bool Brick::isStartedAt(f32 x) const
{
    const s64 start = m_descriptor.m_localStartBeat;
    return isActiveAt(x) && static_cast<f32>(start) <= x && x <= static_cast<f32>(start + m_descriptor.m_duration);
}

void Brick::update(const MusicScoreTime& time)
{
    const f32 x = computeLocalTime(time);
    const bool active = isActiveAt(x);
    const bool started = isStartedAt(x);
    switch (m_state)
    {
    case BrickState_NotCreated:
        if (active)
        {
            m_brickInstance->prepareBrick(m_descriptor, m_score, this);
            ++m_preparedCount;
            m_state = BrickState_Preparing;
        }
        break;
    case BrickState_Preparing:
        // The windows are not consulted while preparing; a brick whose time has passed meanwhile
        // is discarded from Ready.
        if (m_brickInstance->isBrickReady())
            m_state = BrickState_Ready;
        break;
    case BrickState_Ready:
        if (started)
        {
            m_brickInstance->startBrick();
            m_state = BrickState_Started;
        }
        else if (!active)
        {
            m_brickInstance->discardBrick();
            m_state = BrickState_Discarding;
        }
        break;
    case BrickState_Started:
        if (!started)
        {
            m_brickInstance->stopBrick();
            // Stopping returns to Ready, so a later update can either start the brick again or
            // discard it.
            m_state = BrickState_Ready;
        }
        break;
    case BrickState_Discarding:
        if (m_brickInstance->isBrickDiscarded())
            m_state = BrickState_NotCreated;
        break;
    case BrickState_Seeking:
        if (m_brickInstance->isBrickSeekFinished())
            m_state = BrickState_Started;
        break;
    }
    // This tests the state after the switch, so a brick prepared in this call is updated at once,
    // and one just found discarded is not.
    if (m_state != BrickState_NotCreated)
        m_brickInstance->updateBrick(x);
}

void Brick::seek(const MusicScoreTime& time)
{
    const f32 x = computeLocalTime(time);
    if (isStartedAt(x) && m_state == BrickState_Started)
    {
        m_brickInstance->seekBrick(x);
        m_state = BrickState_Seeking;
    }
    if (isActiveAt(x) && m_state == BrickState_Ready)
    {
        m_brickInstance->discardBrick();
        m_state = BrickState_Discarding;
    }
    // The update runs in the same call, so a seek that finishes immediately is already back in
    // Started on return.
    update(time);
}

bool Brick::isReady(const MusicScoreTime& time) const
{
    const f32 x = computeLocalTime(time);
    // A brick outside its active window has nothing to wait for, so it never holds up its block.
    if (!isActiveAt(x))
        return true;
    if (isStartedAt(x))
        return m_state == BrickState_Started;
    return m_state == BrickState_Ready;
}

bool Brick::isSceneNeeded(ObjectRef scene) const
{
    return m_brickInstance->isSceneNeeded(scene);
}

} // namespace QAN
