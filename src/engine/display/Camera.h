#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/display/FrustumDesc.h"

namespace QAN
{

// The render camera a view owns. It looks along m_lookAtDir (by default -z,
// toward the world plane z = 0) from (m_x, m_y, m_z); controllers move it,
// and once a frame startFrame derives what it sees on the plane z = 0. The
// adapter builds the matrices and the three frustums from it when it is
// applied.
class Camera
{
public:
    enum Side : u32
    {
        Side_Left = 0,
        Side_Right = 1,
        Side_Up = 2,
        Side_Down = 3,
    };
    enum Corner : u32
    {
        Corner_TopLeft = 0,
        Corner_TopRight = 1,
        Corner_BottomLeft = 2,
        Corner_BottomRight = 3,
    };

    // Clip distances every frame starts from.
    static constexpr f32 DefaultNear = 1.0f;
    static constexpr f32 DefaultFar = 1000.0f;

    Camera();

    void setPosition(const Vec3d& position);
    // Stored as given (not normalised).
    void setUpDir(const Vec3d& up) { m_upDir = up; }
    // Stored normalised; the zero vector stays zero.
    void setLookAtDir(const Vec3d& dir);
    void setDeltaFogZ(f32 delta) { m_deltaFogZ = delta; }
    Vec3d getPos() const { return Vec3d(m_x, m_y, m_z); }

    // Hands the camera to the graphics adapter.
    void apply();
    // Near, far and the aspect ratio of the camera's rectangle of the screen
    // (an unsized screen counts as 1 x 1); the time step is not used.
    void update(f32 dt);
    // Edges, corners, corner rays and clipping slopes of the view on z = 0,
    // through the adapter's screen-to-world operation.
    void startFrame();
    void computeDeltaXY();
    // Where the corner rays meet the plane at depth z; a corner whose ray is
    // parallel to the plane is left unchanged.
    void getScreenCornersAtZ(f32 z, Vec2d* corners) const;

    f32 m_near = DefaultNear;
    f32 m_far = DefaultFar;
    f32 m_nearFadeRange = 0.0f;
    f32 m_nearFadeInvertRange = 0.0f;
    Vec2d m_topLeft;
    Vec2d m_bottomRight;
    Vec2d m_Left;
    Vec2d m_Right;
    Vec2d m_Up;
    Vec2d m_Down;
    Vec3d m_rayOrigin;
    Vec2d m_clippingInfo[4];
    Vec3d m_screenCornersRays[4];
    Vec2d MWII_HalfScreenForZEqualOne;
    f32 m_deltaX = 0.4663f;
    f32 m_deltaY = 0.25f;
    f32 m_x = 0.0f;
    f32 m_y = 0.0f;
    f32 m_z = 10.0f;
    f32 m_rotateZAngle = 0.0f;
    // Field of view in radians, the vertical angle of the projection.
    f32 m_focale = 0.7853982f;
    f32 m_screen_ratio = 1.0f;
    int m_useRotateCam = 0;
    Vec3d m_lookAtDir;
    Vec3d m_upDir;
    f32 m_deltaFogZ = 0.0f;
    // Bit 0 mirrors x, bit 1 mirrors y when unprojecting.
    u32 m_flag = 0;
    FrustumDesc m_viewFrustum;
    FrustumDesc m_updateFrustum;
    FrustumDesc m_loadingFrustum;
    f32 m_updateFrustumEnlargeRange = 18.0f;
    f32 m_loadingFrustumEnlargeRange = 40.0f;
};

} // namespace QAN
