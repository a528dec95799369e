/*
 * Turns an input into a curve value. getValue fixes the order of the steps around the virtual
 * computeValue, so a derived curve such as LogisticParams supplies only its shape and inherits the
 * range handling.
 */
#include "gameplay/Curves/CurveParams.h"

#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"

#include <cmath>
#include <new>

namespace QAN
{

BaseCurveParams::~BaseCurveParams() = default;
QAN_IMPLEMENT_SERIALIZE(BaseCurveParams)
QAN_IMPLEMENT_CREATION(BaseCurveParams, mId_Serialization)

void BaseCurveParams::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_xofs);
    QAN_SERIALIZE_MEMBER(m_yofs);
    QAN_SERIALIZE_MEMBER(m_xScale);
    QAN_SERIALIZE_MEMBER(m_yScale);
    QAN_SERIALIZE_MEMBER(m_xMin);
    QAN_SERIALIZE_MEMBER(m_xMax);
    QAN_SERIALIZE_MEMBER(m_yMin);
    QAN_SERIALIZE_MEMBER(m_yMax);
    QAN_SERIALIZE_MEMBER(m_loop);
}

f32 BaseCurveParams::computeValue(f32 /*x*/) const
{
    return 0.f;
}

f32 BaseCurveParams::getValue(f32 x) const
{
    // Scaling comes before the offset: x = 0.25 with scale 2 and offset 0.1 gives 0.6.
    f32 in = x * m_xScale + m_xofs;
    clampXInput(in);
    f32 v = computeValue(in);
    clampValue(v);
    return v;
}

namespace
{
// The floored remainder, 0 for an empty (or reversed) range, where the
// division would give no number.
f32 curveRemainder(f32 a, f32 range)
{
    return range > 0.f ? f32_Modulo(a, range) : 0.f;
}
} // namespace

void BaseCurveParams::clampXInput(f32& x) const
{
    // When looping over [0, 1], -0.25 wraps to 1 - 0.25 = 0.75 and 2.25 wraps to 0 + 0.25 = 0.25.
    // An input exactly on a limit is left alone, so 1 stays 1, while 2 wraps to 0.
    const f32 range = m_xMax - m_xMin;
    if (x < m_xMin)
        x = m_loop ? m_xMax - curveRemainder(m_xMin - x, range) : m_xMin;
    if (x > m_xMax)
        x = m_loop ? m_xMin + curveRemainder(x - m_xMax, range) : m_xMax;
}

void BaseCurveParams::clampValue(f32& v) const
{
    v = v * m_yScale + m_yofs;
    // Mirrors after scaling and before clamping, so the result still ends inside the limits: with
    // m_yMax at 1, 0.3 becomes 0.7.
    if (m_invert)
        v = m_yMax - v;
    if (v < m_yMin)
        v = m_yMin;
    else if (v > m_yMax)
        v = m_yMax;
}

LogisticParams::~LogisticParams() = default;
// The cooked form is the base's alone.
void LogisticParams::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}
QAN_IMPLEMENT_CREATION(LogisticParams, mId_Serialization)

namespace
{

struct LogisticConstants
{
    f32 value0;
    f32 value1;
    f32 normalizeFactor;
};

// The powers in double, the rest in float, as the curve was tuned with.
const LogisticConstants& logisticConstants()
{
    // Computed once, on the first call, and shared by all logistic curves.
    static const LogisticConstants constants = [] {
        constexpr double e = 2.718281828;
        LogisticConstants c{};
        // The plain logistic at -6 and at 6, about 0.0025 and 0.9975; their distance gives a
        // factor of about 1.005.
        c.value0 = 1.f / (1.f + static_cast<f32>(std::pow(e, 6.0)));
        c.value1 = 1.f / (1.f + static_cast<f32>(std::pow(e, -6.0)));
        c.normalizeFactor = 1.f / (c.value1 - c.value0);
        return c;
    }();
    return constants;
}

} // namespace

f32 LogisticParams::computeValue(f32 x) const
{
    const LogisticConstants& c = logisticConstants();
    // Maps 0 to 1 onto -6 to 6, the two points the constants were taken at. The middle, x = 0.5,
    // gives t = 0 and, with m_Sheight at 1, a value of about 0.5.
    const f32 t = 12.f * x - 6.f;
    return c.normalizeFactor * (m_Sheight / (1.f + std::pow(2.718281828f, -t))) - c.value0;
}

} // namespace QAN
