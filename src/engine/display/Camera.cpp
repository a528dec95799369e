/*
 * Derives what a view sees on the plane z = 0 from the camera's position and its rectangle of the
 * screen. startFrame applies the camera to the graphics adapter, unprojects the edges and corners
 * of the rectangle, and stores them as ground points and unit rays. getScreenCornersAtZ later
 * extends those rays to other depths, so its answers date from the last startFrame.
 */
#include "engine/display/Camera.h"

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/DisplayMath.h"

#include <cmath>

namespace QAN
{

Camera::Camera()
    : m_topLeft(0.0f, 0.0f),
      m_bottomRight(1.0f, 1.0f),
      m_Left(0.0f, 0.0f),
      m_Right(0.0f, 0.0f),
      m_Up(0.0f, 0.0f),
      m_Down(0.0f, 0.0f),
      m_rayOrigin(0.0f, 0.0f, 0.0f),
      MWII_HalfScreenForZEqualOne(0.0f, 0.0f),
      m_lookAtDir(0.0f, 0.0f, -1.0f),
      m_upDir(0.0f, 1.0f, 0.0f)
{
    // The zero rays matter: until startFrame has run, getScreenCornersAtZ skips every corner.
    for (Vec2d& info : m_clippingInfo)
        info = Vec2d(0.0f, 0.0f);
    for (Vec3d& ray : m_screenCornersRays)
        ray = Vec3d(0.0f, 0.0f, 0.0f);
}

void Camera::setPosition(const Vec3d& position)
{
    m_x = position.m_x;
    m_y = position.m_y;
    m_z = position.m_z;
}

void Camera::setLookAtDir(const Vec3d& dir)
{
    m_lookAtDir = displayNormalized(dir);
}

void Camera::apply()
{
    if (GFXAdapter* gfx = GFXAdapter::getptr())
        gfx->setCamera(this);
}

void Camera::update(f32 /*dt*/)
{
    f32 width = 1.0f;
    f32 height = 1.0f;
    if (GFXAdapter* gfx = GFXAdapter::getptr(); gfx && gfx->m_screenWidth != 0)
    {
        width = f32(gfx->m_screenWidth);
        height = f32(gfx->m_screenHeight);
    }
    // The clip distances and near fade are put back at each update, so changes made to them
    // earlier do not survive it.
    m_near = DefaultNear;
    m_nearFadeRange = 0.0f;
    m_nearFadeInvertRange = 0.0f;
    m_far = DefaultFar;
    // On a 1280 x 720 screen the full rectangle gives 1.778, and its left half gives 640 / 720 =
    // 0.889.
    m_screen_ratio = (width * f32_Abs(m_bottomRight.m_x - m_topLeft.m_x)) / (height * f32_Abs(m_bottomRight.m_y - m_topLeft.m_y));
}

void Camera::startFrame()
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!gfx)
        return;
    const f32 width = f32(gfx->m_screenWidth);
    const f32 height = f32(gfx->m_screenHeight);
    const f32 x0 = width * m_topLeft.m_x;
    const f32 x1 = width * m_bottomRight.m_x;
    const f32 y0 = height * m_topLeft.m_y;
    const f32 y1 = height * m_bottomRight.m_y;
    const f32 halfWidth = 0.5f * width * f32_Abs(m_bottomRight.m_x - m_topLeft.m_x);
    const f32 halfHeight = 0.5f * height * f32_Abs(m_bottomRight.m_y - m_topLeft.m_y);

    // The adapter does the unprojecting below, so it has to hold this camera first.
    apply();
    m_rayOrigin = Vec3d(m_x, m_y, m_z);

    // Screen point to the point of z = 0 it shows.
    auto onGround = [&](const Vec2d& screen) {
        Vec2d offset(0.0f, 0.0f);
        gfx->coord2DTo3D(screen, 0.0f, offset, true);
        // The offset counts per unit of camera height: at m_z = 10, an offset of 0.5 lands 5 units
        // from m_x.
        return Vec2d(m_x + m_z * offset.m_x, m_y + m_z * offset.m_y);
    };
    auto rayTo = [&](const Vec2d& ground) {
        return displayNormalized(Vec3d(ground.m_x - m_rayOrigin.m_x, ground.m_y - m_rayOrigin.m_y, 0.0f - m_rayOrigin.m_z));
    };

    m_Left = onGround(Vec2d(x0, y0 + halfHeight));
    m_Right = onGround(Vec2d(x1, y0 + halfHeight));
    m_Up = onGround(Vec2d(x0 + halfWidth, y0));
    m_Down = onGround(Vec2d(x0 + halfWidth, y1));

    // The order must match the Side values, which index m_clippingInfo and choose x or y below.
    const Vec2d* edges[4] = {&m_Left, &m_Right, &m_Up, &m_Down};
    for (u32 side = 0; side < 4; ++side)
    {
        Vec3d d = rayTo(*edges[side]);
        // Keeps the division below finite for a ray parallel to the plane.
        if (d.m_z == 0.0f)
            d.m_z = 0.0001f;
        const f32 across = side < Side_Up ? d.m_x : d.m_y;
        // The product of the two parts is the sideways travel per unit of depth. From height 10 to
        // an edge 5 units right, the ray is (0.447, 0, -0.894), which stores (0.447, -1.118), a
        // slope of -0.5.
        m_clippingInfo[side] = Vec2d(across, 1.0f / d.m_z);
    }

    apply();
    const Vec2d bottomLeft = onGround(Vec2d(x0, y1));
    const Vec2d bottomRight = onGround(Vec2d(x1, y1));
    const Vec2d topLeft = onGround(Vec2d(x0, y0));
    const Vec2d topRight = onGround(Vec2d(x1, y0));
    m_screenCornersRays[Corner_TopLeft] = rayTo(topLeft);
    m_screenCornersRays[Corner_TopRight] = rayTo(topRight);
    m_screenCornersRays[Corner_BottomLeft] = rayTo(bottomLeft);
    m_screenCornersRays[Corner_BottomRight] = rayTo(bottomRight);

    const f32 halfX = f32_Abs(m_clippingInfo[Side_Left].m_x * m_clippingInfo[Side_Left].m_y);
    MWII_HalfScreenForZEqualOne = Vec2d(halfX, width != 0.0f ? f32_Abs(halfX * height / width) : 0.0f);
    computeDeltaXY();
}

void Camera::computeDeltaXY()
{
    f32 angleY = m_focale;
    // The angle itself is scaled, not its tangent: 0.7854 at 1280 x 720 becomes 0.4418, giving
    // deltas of about 1.0 and 0.473.
    if (GFXAdapter* gfx = GFXAdapter::getptr(); gfx && gfx->m_screenWidth != 0)
        angleY = m_focale * f32(gfx->m_screenHeight) / f32(gfx->m_screenWidth);
    m_deltaX = f32_Abs(std::tan(m_focale));
    m_deltaY = f32_Abs(std::tan(angleY));
}

void Camera::getScreenCornersAtZ(f32 z, Vec2d* corners) const
{
    for (u32 k = 0; k < 4; ++k)
    {
        const Vec3d& ray = m_screenCornersRays[k];
        if (ray.m_z == 0.0f)
            continue;
        // From height 10 down to z = 0 with ray z -0.894, t is about 11.18; a ray x of 0.447 then
        // lands 5 units across.
        const f32 t = (z - m_rayOrigin.m_z) / ray.m_z;
        corners[k] = Vec2d(m_rayOrigin.m_x + t * ray.m_x, m_rayOrigin.m_y + t * ray.m_y);
    }
}

} // namespace QAN
