#pragma once

#include "core/Types.h"
#include "core/math/transform.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

namespace QAN
{

// What a played tween has reached: where the moved thing is, how it is
// turned and scaled, and the frame the next step moves in.
class TweenCoordinates
{
public:
    // The frame of the next step: turned by the trajectory angle, at m_pos.
    Transform3d getTransform() const;

    Vec3d m_pos{0.0f, 0.0f, 0.0f};
    f32 m_trajectoryAngle = 0.0f;
    f32 m_actorAngle = 0.0f;
    Vec2d m_scaleMultiplier{1.0f, 1.0f};
    f32 m_tangentAngle = 0.0f;
};

} // namespace QAN
