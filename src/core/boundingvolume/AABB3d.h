#pragma once

#include "core/math/vec3d.h"

namespace QAN
{

// 3D axis-aligned box. The default constructor leaves both corners unset.
class AABB3d
{
public:
    AABB3d() = default;
    AABB3d(const Vec3d& min, const Vec3d& max) : m_Min(min), m_Max(max) {}
    // Same as the default constructor; names the intent at call sites that
    // fill the corners next.
    static AABB3d createRaw() { return AABB3d(); }

    const Vec3d& getMin() const { return m_Min; }
    const Vec3d& getMax() const { return m_Max; }
    void setMin(const Vec3d& p) { m_Min = p; }
    void setMax(const Vec3d& p) { m_Max = p; }

    Vec3d m_Min;
    Vec3d m_Max;
};

} // namespace QAN
