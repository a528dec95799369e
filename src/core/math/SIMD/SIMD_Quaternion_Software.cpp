/*
 * Builds a rotation quaternion from half the angle, taking sine and cosine in double precision
 * before rounding; the axis length scales the vector part.
 */
#include "core/math/SIMD/SIMD_Quaternion_Software.h"

#include <cmath>

namespace QAN
{
namespace SIMDSoftware
{
namespace simd
{

void Quaternion::setFromAxisAngle(const Float4& axis, const Float4& angle)
{
    const f32 h = 0.5f * angle.m_x;
    const f32 s = static_cast<f32>(std::sin(static_cast<f64>(h)));
    const f32 c = static_cast<f32>(std::cos(static_cast<f64>(h)));
    m_value = loadXYZW(axis.m_x * s, axis.m_y * s, axis.m_z * s, c);
}

} // namespace simd
} // namespace SIMDSoftware
} // namespace QAN
