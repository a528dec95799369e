#pragma once

#include "core/Types.h"

namespace QAN
{

class Vec2d;

// An angle in radians, counter-clockwise positive.
class Angle
{
public:
    constexpr Angle() : m_value(0.0f) {}
    constexpr explicit Angle(f32 radians) : m_value(radians) {}

    f32 ToRadians() const { return m_value; }
    void SetRadians(f32 radians) { m_value = radians; }

    static const Angle Zero;
    static const Angle Angle360;
    static const Angle Angle180;

    f32 m_value;
};

// An angle used as an amount of turn rather than a direction.
class AngleAmount : public Angle
{
public:
    constexpr AngleAmount() = default;
    constexpr explicit AngleAmount(f32 radians) : Angle(radians) {}
};

// Signed turn from one angle to another, in (-pi, pi]; a half turn is +pi.
f32 getShortestAngleDelta(f32 from, f32 to);

// Segments a0-a1 and b0-b1 meet (end points included): hit is the meeting
// point and *t, when t is given, its parameter along a0-a1. Parallel or
// degenerate segments never meet.
bool Segment_Segment(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, Vec2d& hit, f32* t);
// Meeting point of the infinite lines through the two pairs; false when they
// are parallel.
bool intersectionLineLine(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, Vec2d& hit);
// As intersectionLineLine, giving the parameter along a0-a1 instead.
bool intersectionLineLineCoeff(const Vec2d& a0, const Vec2d& a1, const Vec2d& b0, const Vec2d& b1, f32& t);

} // namespace QAN
