#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class Actor;
class Vec3d;

// The rectangle that decides whether the pointer is over a menu widget.
// Positions are compared in the UI's reference resolution: the tested point
// and the actor's position are scaled to it, the box's size is already in it.
class UIWidgetCollisionBox
{
    QAN_DECLARE_SERIALIZE()

public:
    // The offsets stay as they are.
    void setSize(const Vec2d& center, f32 width, f32 height);
    // The centre follows the actor, plus the offsets.
    void update(const Actor* actor);
    // Both bounds included.
    bool contains(const Vec2d& point) const;
    bool contains(const Vec3d& point) const;
    // The same with an explicit screen-to-reference factor.
    bool contains(const Vec2d& point, f32 resolutionFactor) const;

    Vec2d m_center = Vec2d(0.0f, 0.0f);
    f32 m_width = 100.0f;
    f32 m_height = 100.0f;
    f32 m_centerOffsetX = 0.0f;
    f32 m_centerOffsetY = 0.0f;
};

} // namespace QAN
