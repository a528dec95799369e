#pragma once

#include "core/math/SIMD/SIMD_Float4_Software.h"

namespace QAN
{
namespace SIMDSoftware
{
namespace simd
{

// Rotation as (axis * sin(angle / 2), cos(angle / 2)).
class Quaternion
{
public:
    Quaternion() = default;
    explicit Quaternion(const Float4& value) : m_value(value) {}

    // The angle is lane x of `angle`; the axis is used as given (not
    // normalised).
    void setFromAxisAngle(const Float4& axis, const Float4& angle);

    Float4 m_value;
};

} // namespace simd
} // namespace SIMDSoftware
} // namespace QAN
