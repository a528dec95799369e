#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

namespace QAN
{

class BezierCurveFloat;

// One update's sample of a property clip's curves: per component the value
// and whether the component is driven at all (its curve has keys). Players
// build these on the stack and change only the driven components.
template <u32 N>
struct FrameValueBase
{
    // Value of the curve at `time`; driven when the curve has a key.
    void setComponent(u32 i, f64 time, const BezierCurveFloat& curve);
    // `value`, with the driven flag still taken from the curve.
    void clearComponent(u32 i, f32 value, const BezierCurveFloat& curve);
    // base + value when the component is driven, else the fallback.
    f32 getActiveValueComponent(u32 i, f32 fallback, f32 base) const
    {
        return m_isSet[i] ? base + m_values[i] : fallback;
    }

    // Values strictly inside ±0.00001 become 0.00001, driven or not: scales
    // and proportions must never reach zero (they are divided by later).
    void avoidZeroValue()
    {
        for (u32 i = 0; i < N; ++i)
            if (m_values[i] > -0.00001f && m_values[i] < 0.00001f)
                m_values[i] = 0.00001f;
    }
    bool isAnySet() const
    {
        for (u32 i = 0; i < N; ++i)
            if (m_isSet[i])
                return true;
        return false;
    }

    f32 m_values[N] = {};
    s32 m_isSet[N] = {};
};

extern template struct FrameValueBase<1>;
extern template struct FrameValueBase<2>;
extern template struct FrameValueBase<3>;

struct FrameValue1 : FrameValueBase<1>
{
    void set(f64 time, const BezierCurveFloat& curve) { setComponent(0, time, curve); }
    void clear(const BezierCurveFloat& curve, f32 value) { clearComponent(0, value, curve); }
};

struct FrameValue2 : FrameValueBase<2>
{
    void set(f64 time, const BezierCurveFloat& curveX, const BezierCurveFloat& curveY);
    void clear(const BezierCurveFloat& curveX, const BezierCurveFloat& curveY, f32 value);
    Vec2d getActiveValue(const Vec2d& fallback, const Vec2d& base) const;
};

struct FrameValue3 : FrameValueBase<3>
{
    void set(f64 time, const BezierCurveFloat& curve0, const BezierCurveFloat& curve1,
             const BezierCurveFloat& curve2);
    void clear(const BezierCurveFloat& curve0, const BezierCurveFloat& curve1, const BezierCurveFloat& curve2,
               f32 value);
    Vec3d getActiveValue(const Vec3d& fallback, const Vec3d& base) const;
};

} // namespace QAN
