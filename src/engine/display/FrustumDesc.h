#pragma once

#include "core/Types.h"
#include "core/math/plane.h"

namespace QAN
{

// Five planes bounding what a camera sees: left, right, top, bottom, near
// (no far plane). Normals point out: a point p is inside when
// normal . p <= constant for all five.
class FrustumDesc
{
public:
    enum PlaneIndex : u32
    {
        Plane_Left = 0,
        Plane_Right = 1,
        Plane_Top = 2,
        Plane_Bottom = 3,
        Plane_Near = 4,
        Plane_Count = 5,
    };

    FrustumDesc();

    bool isPointInside(const Vec3d& point) const;

    // The frustum of a camera at `eye` looking along `dir`; the far corners
    // are always 1000 units away, whatever the camera's own far distance.
    static void buildFrustum(FrustumDesc& out, const Vec3d& eye, const Vec3d& dir, const Vec3d& up, f32 fovY, f32 aspect, f32 zn);

    static constexpr f32 BuildFarDistance = 1000.0f;

    Plane m_frustumPlanes[Plane_Count];
};

} // namespace QAN
