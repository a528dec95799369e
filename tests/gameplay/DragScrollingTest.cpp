#include "gameplay/Components/UI/DragScrolling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;

constexpr f32 kDragFrame = 1.0f / 60.0f;

// The list's settings as the scrolling menu's defaults give them.
DragScrolling dragListPhysics()
{
    DragScrolling d;
    d.m_dragBounceTime = 0.5f;
    d.m_dragBounceNorm = 80.0f;
    d.m_dragStartNorm = 10.0f;
    d.m_dragToTime = 1.0f;
    return d;
}

// Runs updates until no transition is left (or a second has passed);
// returns the position and counts the time it took.
f32 settleList(DragScrolling& d, f32 pos, f32 min, f32 max, f32 step, f32& seconds)
{
    seconds = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        pos = d.dragUpdate(pos, min, max, step, kDragFrame);
        seconds += kDragFrame;
        if (!d.isMoving() && i > 0)
            break;
    }
    return pos;
}

TEST(DragScrolling, DefaultsAndTheEasingCurve)
{
    const DragScrolling d;
    EXPECT_EQ(d.m_dragBounceTime, 1.0f);
    EXPECT_EQ(d.m_dragSpeedAveragerCoef, 0.75f);
    EXPECT_EQ(d.m_momentumFriction, 2.5f);
    EXPECT_EQ(d.m_momentumDeceleration, 1.2f);
    EXPECT_EQ(d.m_dampingOutsideFactor, 3.0f);
    EXPECT_EQ(d.m_movingTransitionType, DragScrolling::MovingTransitionType_None);
    f32 out = 0.0f;
    const struct
    {
        f32 cursor, value;
    } curve[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}, {0.5f, 0.125f + 0.09375f}, {-0.5f, 0.125f + 0.09375f}};
    for (const auto& c : curve)
    {
        d.damping(c.cursor, out);
        EXPECT_NEAR(out, c.value, 1e-6f) << "cursor " << c.cursor;
    }
}

TEST(DragScrolling, ADragPastTheBoundMovesAThirdAndSpringsBackInTheBounceTime)
{
    DragScrolling d = dragListPhysics();
    d.dragReset(0.0f);
    EXPECT_FALSE(d.dragMove(6.0f)) << "within the start distance";
    EXPECT_TRUE(d.dragMove(12.0f)) << "past it: dragging";
    f32 pos = d.dragUpdate(0.0f, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_EQ(pos, 0.0f) << "the move that started the drag is not taken";
    EXPECT_TRUE(d.dragMove(42.0f));
    pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_NEAR(pos, 10.0f, 1e-5f) << "30 beyond the top moves 10";
    pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_NEAR(pos, 10.0f, 1e-5f) << "a frame without a move keeps the list in place";
    // Inside the bounds the list follows the finger; a move that would end
    // outside is taken at a third as a whole.
    const struct
    {
        f32 finger, pos;
    } moves[] = {{12.0f, -20.0f}, {42.0f, -10.0f}, {72.0f, 0.0f}, {102.0f, 10.0f}};
    for (const auto& m : moves)
    {
        d.dragMove(m.finger);
        pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
        EXPECT_NEAR(pos, m.pos, 1e-4f) << "finger at " << m.finger;
    }
    // Let go at 10 past the top: the speed throws nothing from outside the
    // bounds, and the list springs back.
    EXPECT_TRUE(d.dragEnd(102.0f));
    EXPECT_GT(d.m_movingSpeedAverager, 0.0f);
    pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_EQ(pos, 10.0f);
    EXPECT_FALSE(d.isMoving());
    f32 seconds = 0.0f;
    pos = settleList(d, pos, -360.0f, 0.0f, 0.0f, seconds);
    EXPECT_EQ(pos, 0.0f) << "lands exactly on the bound";
    EXPECT_NEAR(seconds, 0.5f, 2.0f * kDragFrame);
    EXPECT_EQ(d.m_movingTransitionLast, DragScrolling::MovingTransitionType_InstantBack);
}

TEST(DragScrolling, AFlickIsCutToTheRoomLeftAndBouncesBackAfterwards)
{
    DragScrolling d = dragListPhysics();
    f32 dist = 0.0f, time = 0.0f;
    d.momentum(2000.0f, 500.0f, 100.0f, dist, time);
    EXPECT_NEAR(dist, 100.0f, 1e-4f) << "1600 cut to the 100 of room";
    EXPECT_NEAR(time, 125.0f / 1200.0f, 1e-6f);
    d.momentum(-2000.0f, 5000.0f, 100.0f, dist, time);
    EXPECT_NEAR(dist, -1600.0f, 1e-2f) << "downwards the whole throw fits";
    EXPECT_NEAR(time, 2000.0f / 1200.0f, 1e-5f);
    d.momentum(0.0f, 10.0f, 10.0f, dist, time);
    EXPECT_EQ(dist, 0.0f);

    // A throw from inside the bounds overshoots by at most the bounce room,
    // then bounces back.
    d.dragReset(0.0f);
    d.m_movingSpeedAverager = 3000.0f;
    f32 pos = d.dragUpdate(-50.0f, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_EQ(d.m_movingTransitionType, DragScrolling::MovingTransitionType_LaunchTo);
    EXPECT_NEAR(d.m_movingTargetDist, 130.0f, 1e-3f) << "50 of room plus 80 of bounce";
    f32 top = pos;
    for (int i = 0; i < 60 && d.isMoving(); ++i)
        top = pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_NEAR(top, 80.0f, 0.5f);
    pos = d.dragUpdate(pos, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_EQ(d.m_movingTransitionType, DragScrolling::MovingTransitionType_BounceBack);
    EXPECT_EQ(d.m_movingTransitionCursor, -1.0f);
    f32 seconds = 0.0f;
    pos = settleList(d, pos, -360.0f, 0.0f, 0.0f, seconds);
    EXPECT_EQ(pos, 0.0f);
    EXPECT_NEAR(seconds, 0.5f, 2.0f * kDragFrame) << "the bounce covers the whole way in the bounce time";
    // A flick outside the bounds throws nothing and only clears the speed.
    d.m_movingSpeedAverager = 500.0f;
    d.dragUpdate(20.0f, -360.0f, 0.0f, 0.0f, kDragFrame);
    EXPECT_EQ(d.m_movingSpeedAverager, 0.0f);
    EXPECT_FALSE(d.isMoving());
}

TEST(DragScrolling, SnapsGlidesAndTaps)
{
    const struct
    {
        f32 rest, landing;
    } snaps[] = {{-95.0f, -120.0f}, {-85.0f, -60.0f}, {-120.005f, -120.005f}, {-30.0f, -60.0f}, {0.0f, 0.0f}};
    for (const auto& c : snaps)
    {
        DragScrolling d = dragListPhysics();
        f32 seconds = 0.0f;
        EXPECT_NEAR(settleList(d, c.rest, -360.0f, 0.0f, 60.0f, seconds), c.landing, 1e-3f) << "rest " << c.rest;
    }
    DragScrolling d = dragListPhysics();
    d.dragTo(0.0f, -120.0f);
    EXPECT_NEAR(d.m_movingTargetTime, 0.1f, 1e-6f);
    EXPECT_EQ(d.m_movingTransitionType, DragScrolling::MovingTransitionType_DragTo);
    f32 seconds = 0.0f;
    EXPECT_EQ(settleList(d, 0.0f, -360.0f, 0.0f, 0.0f, seconds), -120.0f);
    EXPECT_NEAR(seconds, 0.1f, 2.0f * kDragFrame);
    // A glide of no distance ends at once; a move cancels a glide.
    d.dragTo(-120.0f, -120.0f);
    EXPECT_EQ(d.dragUpdate(-120.0f, -360.0f, 0.0f, 0.0f, kDragFrame), -120.0f);
    EXPECT_FALSE(d.isMoving());
    d.dragTo(-120.0f, 0.0f);
    d.dragMove(3.0f);
    EXPECT_FALSE(d.isMoving());
    // A release within the start distance is a tap: it ends no drag and
    // leaves no speed to throw with.
    d.dragReset(0.0f);
    d.dragMove(4.0f);
    EXPECT_FALSE(d.dragEnd(8.0f));
    EXPECT_EQ(d.m_movingTotalDelta, 0.0f);
    EXPECT_EQ(d.dragUpdate(-60.0f, -360.0f, 0.0f, 0.0f, kDragFrame), -60.0f);
    EXPECT_FALSE(d.isMoving());
}

} // namespace
