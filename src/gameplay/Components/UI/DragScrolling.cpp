/*
 * Turns finger positions into list scrolling: dragging, a throw on release, and a settling move
 * back inside the bounds or onto a step. dragReset, dragMove and dragEnd gather movement and the
 * drag state; dragUpdate, run per frame, consumes them and returns the new position, which the
 * caller passes back as current next time. One transition runs at a time, described by a type, a
 * cursor, a distance and a time. Its progress along a Bezier curve sets how far the list moves in
 * a frame.
 */
#include "gameplay/Components/UI/DragScrolling.h"

#include <cmath>

namespace QAN
{

namespace
{
// Distances this close count as equal: a landing this near a bound lands on
// it, and a rest this near a whole step does not move.
constexpr f32 kNear = 0.01f;
} // namespace

// Leaves m_movingTransitionLast alone, so dragUpdate can still tell that a transition has just
// ended.
void DragScrolling::stopTransition()
{
    m_movingTransitionType = MovingTransitionType_None;
    m_movingTransitionCursor = -1.0f;
    m_movingTargetDist = 0.0f;
    m_movingTargetTime = 0.0f;
}

void DragScrolling::dragReset(f32 pos)
{
    // Clearing the speed keeps an earlier drag from throwing the list after a new touch.
    m_movingSpeedAverager = 0.0f;
    m_movingTotalDelta = 0.0f;
    m_movingCurrentDelta = 0.0f;
    m_movingDuration = 0.0f;
    m_movingStart = false;
    m_movingCurrentPos = pos;
    m_movingTransitionLast = MovingTransitionType_None;
    stopTransition();
}

bool DragScrolling::dragMove(f32 pos)
{
    const f32 delta = pos - m_movingCurrentPos;
    m_movingCurrentPos = pos;
    stopTransition();
    m_movingTotalDelta += delta;
    // The move that crosses the threshold starts the drag but does not scroll. With a threshold of
    // 10, moves of 6 and 6 start it, and the next move is the first to count. The total is signed,
    // so movement back and forth cancels out.
    if (m_movingStart)
        m_movingCurrentDelta += delta;
    else if (std::fabs(m_movingTotalDelta) > m_dragStartNorm)
        m_movingStart = true;
    return m_movingStart;
}

bool DragScrolling::dragEnd(f32 pos)
{
    const f32 delta = pos - m_movingCurrentPos;
    m_movingCurrentPos = pos;
    if (m_movingStart)
    {
        m_movingCurrentDelta += delta;
        m_movingTotalDelta += delta;
        m_movingStart = false;
        return true;
    }
    // The drag never started, so no speed may remain that dragUpdate would take for a throw.
    m_movingSpeedAverager = 0.0f;
    m_movingCurrentDelta = 0.0f;
    m_movingTotalDelta = 0.0f;
    return false;
}

void DragScrolling::damping(f32 cursor, f32& out) const
{
    // Using the absolute value mirrors the curve around 0: cursors -1 and 1 both give value A, and
    // 0 gives value D.
    const f32 s = std::fabs(cursor);
    const f32 r = 1.0f - s;
    out = m_dampingBezierValA * s * s * s + 3.0f * m_dampingBezierValB * s * s * r +
          3.0f * m_dampingBezierValC * s * r * r + m_dampingBezierValD * r * r * r;
}

void DragScrolling::momentum(f32 speed, f32 roomBelow, f32 roomAbove, f32& dist, f32& time) const
{
    f32 v = std::fabs(speed);
    // Distance grows with the square of the speed, so twice the speed throws four times as far.
    dist = v * v / m_momentumFriction / 1000.0f;
    if (speed > 0.0f && dist > roomAbove)
    {
        // The speed shrinks with the distance, and so does the time: a throw of 400 with room for
        // 100 keeps a quarter of both.
        v *= roomAbove / dist;
        dist = roomAbove;
    }
    else if (speed < 0.0f && dist > roomBelow)
    {
        v *= roomBelow / dist;
        dist = roomBelow;
    }
    if (speed < 0.0f)
        dist = -dist;
    time = v / (1000.0f * m_momentumDeceleration);
}

void DragScrolling::dragTo(f32 from, f32 to)
{
    m_movingTargetDist = to - from;
    // The time is proportional to the distance, so a target twice as far takes twice as long.
    m_movingTargetTime = (std::fabs(to - from) / m_dragToTime) / (1000.0f * m_momentumDeceleration);
    m_movingTransitionCursor = 0.0f;
    m_movingTransitionType = MovingTransitionType_DragTo;
}

f32 DragScrolling::dragUpdate(f32 current, f32 min, f32 max, f32 snapStep, f32 dt)
{
    f32 result = current;
    // Kept because the transition may end or start below, while the next frame needs to know what
    // was running on entry.
    const MovingTransitionType atEntry = m_movingTransitionType;
    m_movingDuration += dt;
    if (m_movingTransitionType != MovingTransitionType_None)
    {
        f32 before = 0.0f;
        damping(m_movingTransitionCursor, before);
        if (m_movingTargetTime > 0.0f)
            m_movingTransitionCursor = std::fmin(m_movingTransitionCursor + dt / m_movingTargetTime, 1.0f);
        else
            m_movingTransitionCursor = 1.0f;
        f32 after = 0.0f;
        damping(m_movingTransitionCursor, after);
        // Moves by this frame's share of the curve: a target of 100 with the curve going from 0.2
        // to 0.5 adds 30.
        result = current + m_movingTargetDist * std::fabs(after - before);
        if (m_movingTransitionCursor >= 1.0f)
        {
            // Removes the small rounding error of the summed shares, so a landing at a bound does
            // not trigger another settling move.
            if (std::fabs(result - min) <= kNear)
                result = min;
            else if (std::fabs(result - max) <= kNear)
                result = max;
            stopTransition();
        }
    }
    else if (!m_movingStart && std::fabs(m_movingSpeedAverager) > kNear)
    {
        // A release after a drag: the smoothed speed throws the list.
        if (min < current && current < max)
        {
            // The room includes the bounce margin, so a throw may aim past a bound. With min 0,
            // current 30 and a margin of 20, the room below is 50.
            momentum(m_movingSpeedAverager, m_dragBounceNorm + std::fabs(min - current),
                     m_dragBounceNorm + std::fabs(max - current), m_movingTargetDist, m_movingTargetTime);
            m_movingTransitionCursor = 0.0f;
            m_movingTransitionType = MovingTransitionType_LaunchTo;
        }
        // Cleared even when no throw started, so a release at or outside a bound settles on the
        // next frame.
        m_movingSpeedAverager = 0.0f;
        m_movingCurrentDelta = 0.0f;
        m_movingTotalDelta = 0.0f;
    }
    else if (!m_movingStart)
    {
        // Settling. Right after another transition the way back bounces: it
        // starts half-way down the curve and covers half the distance on each
        // side of its peak.
        const bool afterTransition = m_movingTransitionLast != MovingTransitionType_None;
        const MovingTransitionType type =
                afterTransition ? MovingTransitionType_BounceBack : MovingTransitionType_InstantBack;
        const f32 startCursor = afterTransition ? -1.0f : 0.0f;
        const f32 factor = afterTransition ? 0.5f : 1.0f;
        bool settle = true;
        if (current < min)
            m_movingTargetDist = factor * (min - current);
        else if (current > max)
            m_movingTargetDist = factor * (max - current);
        else if (snapStep != 0.0f)
        {
            // With a step of 50, position 130 is 2.6 steps, which rounds to 3 and gives 150, a
            // move of 20.
            const f32 nearest = std::round(current / snapStep) * snapStep;
            settle = std::fabs(nearest - current) > kNear;
            if (settle)
                m_movingTargetDist = factor * (nearest - current);
        }
        else
            settle = false;
        if (settle)
        {
            m_movingTransitionType = type;
            m_movingTransitionCursor = startCursor;
            // Both kinds last m_dragBounceTime in total: the bounce runs its cursor over a length
            // of 2 at half the time per unit, the direct way back over a length of 1.
            m_movingTargetTime = m_dragBounceTime * factor;
        }
    }
    else
    {
        // A zero dt would divide by zero. With a coefficient of 0.25, an old speed of 100 and a
        // move of 10 in 0.05 seconds, the new speed is 75 + 50 = 125.
        if (dt != 0.0f)
            m_movingSpeedAverager = m_movingSpeedAverager * (1.0f - m_dragSpeedAveragerCoef) +
                                    m_dragSpeedAveragerCoef * m_movingCurrentDelta / dt;
        result = current + m_movingCurrentDelta;
        // Beyond a bound the list follows the finger more slowly: with a factor of 2, a move of 10
        // shifts it by 5. A zero bounce margin turns this off.
        if (m_dragBounceNorm != 0.0f && (result < min || result > max))
            result = current + m_movingCurrentDelta / m_dampingOutsideFactor;
        // The finger's movement is taken once: a frame without a move keeps
        // the list where it is instead of sliding on by the last step.
        m_movingCurrentDelta = 0.0f;
    }
    // On the frame after a transition ends this still names it, which selects the bouncing way
    // back.
    m_movingTransitionLast = atEntry;
    return result;
}

} // namespace QAN
