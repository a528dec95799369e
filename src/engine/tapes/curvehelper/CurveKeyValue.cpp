/*
 * Samples the Bezier curves of a clip into one small record per property and turns that record
 * into final values. Both set and clear mark a component as driven only when its curve has at
 * least one key. getActiveValue then adds the stored number to the base for a driven component and
 * returns the fallback for any other: base 2 and sample 0.5 give 2.5, while a curve without keys
 * leaves the fallback.
 */
#include "engine/tapes/curvehelper/CurveKeyValue.h"

#include "core/math/BezierCurveFloat.h"

namespace QAN
{

template <u32 N>
void FrameValueBase<N>::setComponent(u32 i, f64 time, const BezierCurveFloat& curve)
{
    m_values[i] = curve.getValueAt(time);
    m_isSet[i] = curve.m_keys.size() > 0 ? 1 : 0;
}

// The flag follows the curve here too, so a driven component cleared to 0 later yields the base
// itself, not the fallback.
template <u32 N>
void FrameValueBase<N>::clearComponent(u32 i, f32 value, const BezierCurveFloat& curve)
{
    m_values[i] = value;
    m_isSet[i] = curve.m_keys.size() > 0 ? 1 : 0;
}

template struct FrameValueBase<1>;
template struct FrameValueBase<2>;
template struct FrameValueBase<3>;

void FrameValue2::set(f64 time, const BezierCurveFloat& curveX, const BezierCurveFloat& curveY)
{
    setComponent(0, time, curveX);
    setComponent(1, time, curveY);
}

void FrameValue2::clear(const BezierCurveFloat& curveX, const BezierCurveFloat& curveY, f32 value)
{
    clearComponent(0, value, curveX);
    clearComponent(1, value, curveY);
}

Vec2d FrameValue2::getActiveValue(const Vec2d& fallback, const Vec2d& base) const
{
    return Vec2d(getActiveValueComponent(0, fallback.m_x, base.m_x), getActiveValueComponent(1, fallback.m_y, base.m_y));
}

void FrameValue3::set(f64 time, const BezierCurveFloat& curve0, const BezierCurveFloat& curve1,
                      const BezierCurveFloat& curve2)
{
    setComponent(0, time, curve0);
    setComponent(1, time, curve1);
    setComponent(2, time, curve2);
}

void FrameValue3::clear(const BezierCurveFloat& curve0, const BezierCurveFloat& curve1,
                        const BezierCurveFloat& curve2, f32 value)
{
    clearComponent(0, value, curve0);
    clearComponent(1, value, curve1);
    clearComponent(2, value, curve2);
}

Vec3d FrameValue3::getActiveValue(const Vec3d& fallback, const Vec3d& base) const
{
    return Vec3d(getActiveValueComponent(0, fallback.getX(), base.getX()),
                 getActiveValueComponent(1, fallback.getY(), base.getY()),
                 getActiveValueComponent(2, fallback.getZ(), base.getZ()));
}

} // namespace QAN
