#include "core/math/BezierCurveFloat.h"

#include "core/math/Bezier4.h"
#include "core/math/Mathf32.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

namespace helpers
{
f32 interpolate(const KeyFloat& k0, const KeyFloat& k1, f32 t)
{
    const f32 t0 = k0.m_value.m_x;
    const f32 t1 = k1.m_value.m_x;
    f32 s = (t - t0) / (t1 - t0);
    f32 lo = 0.0f;
    f32 hi = 1.0f;
    Vec2d b;
    for (u32 i = 0; i < 20; ++i)
    {
        b = getBezierPosition(k0.m_value, k0.m_normalOut, k1.m_normalIn, k1.m_value, s);
        if (f32_Abs(b.m_x - t) < 0.001f)
            break;
        if (b.m_x < t)
            lo = s;
        else
            hi = s;
        s = 0.5f * (lo + hi);
    }
    return b.m_y;
}
} // namespace helpers

f32 BezierCurveFloat::getValueAt(f32 t) const
{
    const u32 count = m_keys.size();
    if (count == 0)
        return 0.0f;
    if (t < m_keys[0].m_value.m_x)
        return m_keys[0].m_value.m_y;
    if (t >= m_keys[count - 1].m_value.m_x)
        return m_keys[count - 1].m_value.m_y;
    u32 i = 0;
    while (i + 2 < count && m_keys[i + 1].m_value.m_x <= t)
        ++i;
    return helpers::interpolate(m_keys[i], m_keys[i + 1], t);
}


QAN_IMPLEMENT_SERIALIZE(KeyFloat)

void KeyFloat::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_value);
    QAN_SERIALIZE_MEMBER(m_normalIn);
    QAN_SERIALIZE_MEMBER(m_normalOut);
}

QAN_IMPLEMENT_SERIALIZE(BezierCurveFloat)

void BezierCurveFloat::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_keys);
}

} // namespace QAN
