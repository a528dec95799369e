/*
 * Checks the camera's geometry against values worked out by hand: clip distances and screen ratio,
 * view directions, the ground area seen by a frame, and the frustums used for visibility, updating
 * and loading. Some tests drive a Camera through update or startFrame with a test adapter that
 * supplies the resolution. The others build matrices or a frustum directly and measure points
 * against the resulting planes. Planes point outwards throughout, so a positive signed distance
 * means outside.
 */
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/display/Camera.h"
#include "tests/engine/display/TestGFXAdapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;
using DisplayTest::TestGFXAdapter;
using Matrix44 = SIMDSoftware::simd::Matrix44;

// 45 degrees in radians; the tangent of half of it, about 0.4142, is behind the expected sizes in
// these tests.
constexpr f32 kFov = 0.7853982f;

// A plane holds the points where normal · p equals its constant, so the result is 0 on the plane
// and positive on the side the normal points to. It is a true distance only while the normal has
// unit length.
f32 signedDistance(const Plane& plane, const Vec3d& p)
{
    return plane.m_normal.dot(p) - plane.m_constant;
}

TEST(Camera, UpdateResetsClipDistancesAndRatio)
{
    Camera camera;
    // These four values are set away from what update restores, so the checks at the end can only
    // pass if update writes them.
    camera.m_near = 5.0f;
    camera.m_far = 50.0f;
    camera.m_nearFadeRange = 2.0f;
    camera.m_nearFadeInvertRange = 0.5f;
    {
        // Without an adapter, or with an unsized one, the screen counts as 1 x 1.
        camera.update(0.016f);
        EXPECT_EQ(camera.m_screen_ratio, 1.0f);
        // The adapter exists from here to the end of the block, so the update above ran with none
        // at all.
        TestGFXAdapter gfx;
        camera.m_bottomRight = Vec2d(1.0f, 0.5f);
        camera.update(0.016f);
        // The unsized screen counts as 1 x 1 and the viewport covers its full width and half its
        // height, so the ratio is 1 / 0.5 = 2.
        EXPECT_EQ(camera.m_screen_ratio, 2.0f);

        gfx.setResolution(810, 456);
        camera.m_bottomRight = Vec2d(1.0f, 1.0f);
        camera.update(0.016f);
        EXPECT_FLOAT_EQ(camera.m_screen_ratio, 810.0f / 456.0f);
        // Half the width and the full height: half the ratio.
        camera.m_topLeft = Vec2d(0.5f, 0.0f);
        camera.update(0.016f);
        EXPECT_FLOAT_EQ(camera.m_screen_ratio, 405.0f / 456.0f);
    }
    EXPECT_EQ(camera.m_near, 1.0f);
    EXPECT_EQ(camera.m_far, 1000.0f);
    EXPECT_EQ(camera.m_nearFadeRange, 0.0f);
    EXPECT_EQ(camera.m_nearFadeInvertRange, 0.0f);
}

TEST(Camera, LookDirectionIsStoredNormalised)
{
    Camera camera;
    EXPECT_EQ(camera.m_lookAtDir, Vec3d(0.0f, 0.0f, -1.0f));
    // A zero vector has no direction; it has to stay zero and not turn into NaN through a division
    // by its length.
    camera.setLookAtDir(Vec3d(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera.m_lookAtDir, Vec3d(0.0f, 0.0f, 0.0f));
    // The length is 5, so the stored direction is (3/5, 0, -4/5).
    camera.setLookAtDir(Vec3d(3.0f, 0.0f, -4.0f));
    EXPECT_TRUE(camera.m_lookAtDir.IsEqual(Vec3d(0.6f, 0.0f, -0.8f), 1e-5f));
    // The up vector is kept as given.
    camera.setUpDir(Vec3d(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(camera.m_upDir, Vec3d(0.0f, 2.0f, 0.0f));
}

TEST(Camera, StartFrameDescribesWhatTheCameraSeesOnTheGround)
{
    TestGFXAdapter gfx;
    gfx.setResolution(810, 456);
    Camera camera;
    // The camera looks down -z from a height of 10, so the ground plane z = 0 lies 10 units ahead.
    camera.setPosition(Vec3d(3.0f, -2.0f, 10.0f));
    camera.startFrame();
    EXPECT_EQ(gfx.m_viewportSets, 2u) << "applied twice";
    EXPECT_EQ(gfx.m_coordQueries, 8u) << "four edges and four corners";
    EXPECT_EQ(camera.m_rayOrigin, Vec3d(3.0f, -2.0f, 10.0f));

    // Half the visible height is 10 × 0.4142, about 4.14, and half the width about 7.36, so the
    // left edge falls near x = 3 - 7.36 = -4.36.
    const f32 halfH = 10.0f * std::tan(kFov * 0.5f);
    const f32 halfW = halfH * 810.0f / 456.0f;
    EXPECT_TRUE(camera.m_Left.IsEqual(Vec2d(3.0f - halfW, -2.0f), 1e-4f));
    EXPECT_TRUE(camera.m_Right.IsEqual(Vec2d(3.0f + halfW, -2.0f), 1e-4f));
    EXPECT_TRUE(camera.m_Up.IsEqual(Vec2d(3.0f, -2.0f + halfH), 1e-4f));
    EXPECT_TRUE(camera.m_Down.IsEqual(Vec2d(3.0f, -2.0f - halfH), 1e-4f));

    // The corner rays meet the ground at the corners of that rectangle, and
    // half-way down at half its size.
    Vec2d corners[4];
    // The corners come back as top left, top right, bottom left, bottom right; the expected array
    // has to keep that order.
    camera.getScreenCornersAtZ(0.0f, corners);
    const Vec2d expected[4] = {Vec2d(3.0f - halfW, -2.0f + halfH), Vec2d(3.0f + halfW, -2.0f + halfH), Vec2d(3.0f - halfW, -2.0f - halfH),
                               Vec2d(3.0f + halfW, -2.0f - halfH)};
    for (u32 k = 0; k < 4; ++k)
        EXPECT_TRUE(corners[k].IsEqual(expected[k], 2e-3f)) << "corner " << k << ": " << corners[k].m_x << "," << corners[k].m_y;
    // At z = 5 the rays have covered half of the 10 units, so the offsets from the camera's x and
    // y are halved as well.
    camera.getScreenCornersAtZ(5.0f, corners);
    EXPECT_TRUE(corners[Camera::Corner_BottomRight].IsEqual(Vec2d(3.0f + halfW * 0.5f, -2.0f - halfH * 0.5f), 2e-3f));

    // Slopes: the left edge ray leans -x, every ray points down.
    EXPECT_LT(camera.m_clippingInfo[Camera::Side_Left].m_x, 0.0f);
    EXPECT_GT(camera.m_clippingInfo[Camera::Side_Up].m_x, 0.0f);
    EXPECT_LT(camera.m_clippingInfo[Camera::Side_Down].m_y, 0.0f) << "1 / dz";
    // Half the screen size for one unit of distance: 7.36 / 10, about 0.736 in x, and that value
    // divided by the aspect ratio, about 0.414, in y.
    EXPECT_NEAR(camera.MWII_HalfScreenForZEqualOne.m_x, halfW / 10.0f, 1e-3f);
    EXPECT_NEAR(camera.MWII_HalfScreenForZEqualOne.m_y, halfW / 10.0f * 456.0f / 810.0f, 1e-3f);
    EXPECT_NEAR(camera.m_deltaX, 1.0f, 1e-6f);
    // Here the angle is scaled by the inverse aspect, not its tangent: 45 × 456 / 810 is about
    // 25.3 degrees, which gives about 0.473.
    EXPECT_NEAR(camera.m_deltaY, std::tan(kFov * 456.0f / 810.0f), 1e-6f);

    // A ray parallel to the plane leaves its corner as it was.
    camera.m_screenCornersRays[Camera::Corner_TopLeft] = Vec3d(1.0f, 0.0f, 0.0f);
    // Marker values that no ray would produce here. The ray has no z component, so dividing by it
    // to reach the plane is impossible and the entry must be left untouched.
    corners[Camera::Corner_TopLeft] = Vec2d(42.0f, 43.0f);
    camera.getScreenCornersAtZ(0.0f, corners);
    EXPECT_EQ(corners[Camera::Corner_TopLeft], Vec2d(42.0f, 43.0f));
}

TEST(Camera, UpdateAndLoadingFrustumsWidenOnlyTheSides)
{
    Camera camera;
    const f32 aspect = 810.0f / 456.0f;
    const Vec3d eye(0.0f, 0.0f, 10.0f);
    const Vec3d at(0.0f, 0.0f, 0.0f);
    const Vec3d up(0.0f, 1.0f, 0.0f);
    Matrix44 view, proj, viewProj;
    GFXAdapter::GFX_computeMatrixLookAtRH(&view, &eye, &at, &up);
    GFXAdapter::GFX_computeMatrixPerspectiveFovRH(&proj, kFov, aspect, 1.0f, 1000.0f);
    viewProj.mul44(view, proj);
    GFXAdapter::extractFrustumPlanes(viewProj, &camera);

    // The left plane passes through the left edge of what is seen 100 units
    // ahead (deep enough that points outside it stay in front of the camera).
    const f32 halfW = 100.0f * std::tan(kFov * 0.5f) * aspect;
    // The eye is at z = 10, so z = -90 is 100 units ahead of it; half the width there is about
    // 73.6.
    const Vec3d leftEdge(-halfW, 0.0f, -90.0f);
    const Plane& left = camera.m_viewFrustum.m_frustumPlanes[FrustumDesc::Plane_Left];
    EXPECT_NEAR(signedDistance(left, leftEdge), 0.0f, 1e-3f);
    EXPECT_NEAR(left.m_normal.norm(), 1.0f, 1e-3f);
    EXPECT_LT(left.m_normal.m_x, 0.0f) << "normals point out";

    // Distances beyond the left plane, chosen to fall between the margins: the update frustum must
    // widen by something between 10 and 30 units, the loading frustum by something between 30 and
    // 45. The point at -1 lies inside all three.
    const struct
    {
        f32 outside;
        bool inView, inUpdate, inLoading;
    } cases[] = {
        {-1.0f, true, true, true},
        {10.0f, false, true, true},
        {30.0f, false, false, true},
        {45.0f, false, false, false},
    };
    for (const auto& c : cases)
    {
        // The normal has unit length and points out, so moving along it by c.outside gives exactly
        // that signed distance from the left plane.
        const Vec3d p = leftEdge + left.m_normal * c.outside;
        EXPECT_EQ(camera.m_viewFrustum.isPointInside(p), c.inView) << c.outside;
        EXPECT_EQ(camera.m_updateFrustum.isPointInside(p), c.inUpdate) << c.outside;
        EXPECT_EQ(camera.m_loadingFrustum.isPointInside(p), c.inLoading) << c.outside;
    }

    // The near plane goes through the camera and is never widened.
    const Vec3d behind(0.0f, 0.0f, 10.5f);
    // The projection was given a near distance of 1, yet the extracted near plane passes through
    // the eye itself. A point half a unit behind the eye must therefore be outside all three
    // frustums.
    for (const FrustumDesc* f : {&camera.m_viewFrustum, &camera.m_updateFrustum, &camera.m_loadingFrustum})
    {
        EXPECT_NEAR(signedDistance(f->m_frustumPlanes[FrustumDesc::Plane_Near], eye), 0.0f, 1e-4f);
        EXPECT_FALSE(f->isPointInside(behind));
    }
}

TEST(Camera, BuiltFrustumReachesTheFixedFarDistance)
{
    const Vec3d eye(1.0f, 2.0f, 3.0f);
    const Vec3d dir(0.0f, 0.0f, -1.0f);
    const Vec3d up(0.0f, 1.0f, 0.0f);
    const f32 aspect = 2.0f;
    FrustumDesc frustum;
    FrustumDesc::buildFrustum(frustum, eye, dir, up, kFov, aspect, 1.0f);

    const f32 t = std::tan(kFov * 0.5f);
    // The right-hand direction is dir × up = (1, 0, 0). At 1000 units the half height is about 414
    // and, with an aspect of 2, the half width about 828.
    const Vec3d farTopLeft = eye + dir * 1000.0f + up * (1000.0f * t) - Vec3d(1.0f, 0.0f, 0.0f) * (1000.0f * t * aspect);
    const Vec3d farBottomRight = eye + dir * 1000.0f - up * (1000.0f * t) + Vec3d(1.0f, 0.0f, 0.0f) * (1000.0f * t * aspect);
    // Each far corner lies on two side planes, so two opposite corners are enough to check all
    // four. The tolerance is wider than for the near plane because a small error in a normal grows
    // over a distance of 1000 units.
    EXPECT_NEAR(signedDistance(frustum.m_frustumPlanes[FrustumDesc::Plane_Left], farTopLeft), 0.0f, 0.05f);
    EXPECT_NEAR(signedDistance(frustum.m_frustumPlanes[FrustumDesc::Plane_Top], farTopLeft), 0.0f, 0.05f);
    EXPECT_NEAR(signedDistance(frustum.m_frustumPlanes[FrustumDesc::Plane_Right], farBottomRight), 0.0f, 0.05f);
    EXPECT_NEAR(signedDistance(frustum.m_frustumPlanes[FrustumDesc::Plane_Bottom], farBottomRight), 0.0f, 0.05f);
    // Near plane one unit ahead of the eye, facing back toward it.
    EXPECT_NEAR(signedDistance(frustum.m_frustumPlanes[FrustumDesc::Plane_Near], eye + dir), 0.0f, 1e-4f);
    EXPECT_TRUE(frustum.isPointInside(eye + dir * 500.0f));
    // Half a unit ahead is still in front of the near plane, so the point is outside, unlike in
    // the extracted frustums, whose near plane goes through the eye.
    EXPECT_FALSE(frustum.isPointInside(eye + dir * 0.5f));
    // The corner itself is on the left plane; one unit further to the left is about 0.77 outside
    // it, far more than rounding could explain.
    EXPECT_FALSE(frustum.isPointInside(farTopLeft + Vec3d(-1.0f, 0.0f, 0.0f)));
}

} // namespace
