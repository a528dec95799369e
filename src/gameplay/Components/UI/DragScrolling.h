#pragma once

#include "core/Types.h"

namespace QAN
{

// One-dimensional scroll physics of a list: the owner feeds the pointer
// coordinate along its axis on touch begin, move and end, and asks once a
// frame for the new position given the rest bounds. Dragging follows the
// finger (at a third of its movement beyond the bounds), a flick throws the
// list with momentum limited to the room left, a list left outside its bounds
// springs back, a rest position may snap onto whole steps, and the owner may
// ask for a timed glide. Every transition is eased by one cubic curve of its
// progress.
class DragScrolling
{
public:
    enum MovingTransitionType
    {
        MovingTransitionType_None = -1,
        MovingTransitionType_InstantBack = 0,
        MovingTransitionType_BounceBack = 1,
        MovingTransitionType_LaunchTo = 2,
        MovingTransitionType_DragTo = 3,
    };

    void dragReset(f32 pos);
    // Whether a drag is in progress after the move.
    bool dragMove(f32 pos);
    // Whether the release ended a drag (otherwise it was a tap).
    bool dragEnd(f32 pos);
    f32 dragUpdate(f32 current, f32 min, f32 max, f32 snapStep, f32 dt);
    void dragTo(f32 from, f32 to);
    void momentum(f32 speed, f32 roomBelow, f32 roomAbove, f32& dist, f32& time) const;
    void damping(f32 cursor, f32& out) const;

    bool isDragging() const { return m_movingStart; }
    bool isMoving() const { return m_movingTransitionType != MovingTransitionType_None; }

    f32 m_movingSpeedAverager = 0.0f;
    f32 m_movingCurrentPos = 0.0f;
    f32 m_movingTotalDelta = 0.0f;
    f32 m_movingCurrentDelta = 0.0f;
    f32 m_movingDuration = 0.0f;
    bool m_movingStart = false;
    MovingTransitionType m_movingTransitionLast = MovingTransitionType_None;
    MovingTransitionType m_movingTransitionType = MovingTransitionType_None;
    f32 m_movingTransitionCursor = -1.0f;
    f32 m_movingTargetDist = 0.0f;
    f32 m_movingTargetTime = 0.0f;
    f32 m_dragBounceTime = 1.0f;
    f32 m_dragBounceNorm = 0.0f;
    f32 m_dragStartNorm = 0.0f;
    f32 m_dragToTime = 1.0f;
    f32 m_dragSpeedAveragerCoef = 0.75f;
    f32 m_momentumFriction = 2.5f;
    f32 m_momentumDeceleration = 1.2f;
    f32 m_dampingBezierValA = 0.0f;
    f32 m_dampingBezierValB = 0.0f;
    f32 m_dampingBezierValC = 0.25f;
    f32 m_dampingBezierValD = 1.0f;
    f32 m_dampingOutsideFactor = 3.0f;

private:
    void stopTransition();
};

} // namespace QAN
