/*
 * Builds the side, top, bottom and near planes of a camera's view from its corner points, and
 * tests points against them.
 */
#include "engine/display/FrustumDesc.h"

#include "engine/display/DisplayMath.h"

#include <cmath>

namespace QAN
{

FrustumDesc::FrustumDesc()
{
    for (Plane& plane : m_frustumPlanes)
        plane = Plane(Vec3d(0.0f, 0.0f, 0.0f), 0.0f);
}

bool FrustumDesc::isPointInside(const Vec3d& point) const
{
    for (const Plane& plane : m_frustumPlanes)
    {
        // The strict comparison counts a point lying on a plane as inside. With the constructor's
        // zero planes the test is 0 > 0, so every finite point passes until buildFrustum has run.
        if (plane.m_normal.dot(point) > plane.m_constant)
            return false;
    }
    return true;
}

void FrustumDesc::buildFrustum(FrustumDesc& out, const Vec3d& eye, const Vec3d& dir, const Vec3d& up, f32 fovY, f32 aspect, f32 zn)
{
    // Half the angle, in radians, gives half the height per unit of distance: for 90 degrees t is
    // 1, so at zn = 2 and aspect 1.5 the near half extents are 2 high and 3 wide.
    const f32 t = std::tan(fovY * 0.5f);
    // Only `right` is normalized, so `dir` and `up` must come in as perpendicular unit vectors; if
    // they are parallel the cross product is zero.
    const Vec3d right = displayNormalized(displayCross(dir, up));
    const Vec3d nearCentre = eye + dir * zn;
    const Vec3d farCentre = eye + dir * BuildFarDistance;
    const f32 nearHeight = zn * t;
    const f32 nearWidth = nearHeight * aspect;
    const f32 farHeight = BuildFarDistance * t;
    const f32 farWidth = farHeight * aspect;

    const Vec3d ntl = nearCentre + up * nearHeight - right * nearWidth;
    const Vec3d ntr = nearCentre + up * nearHeight + right * nearWidth;
    const Vec3d nbl = nearCentre - up * nearHeight - right * nearWidth;
    const Vec3d ftl = farCentre + up * farHeight - right * farWidth;
    const Vec3d ftr = farCentre + up * farHeight + right * farWidth;
    const Vec3d fbl = farCentre - up * farHeight - right * farWidth;
    const Vec3d fbr = farCentre - up * farHeight + right * farWidth;

    // The order of the three points sets which way the normal faces; swapping two of them would
    // turn the inside out.
    out.m_frustumPlanes[Plane_Left].computeFromPoints(ntl, ftl, fbl);
    out.m_frustumPlanes[Plane_Right].computeFromPoints(ntr, fbr, ftr);
    out.m_frustumPlanes[Plane_Top].computeFromPoints(ntl, ftr, ftl);
    out.m_frustumPlanes[Plane_Bottom].computeFromPoints(nbl, fbl, fbr);
    out.m_frustumPlanes[Plane_Near].computeFromPoints(ntl, nbl, ntr);
}

} // namespace QAN
