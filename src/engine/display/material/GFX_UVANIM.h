#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"

namespace QAN
{

// UV animation of a material layer. Materials hand it out as constant; the
// animated part advances in place once per frame, hence mutable.
struct GFX_UVANIM
{
    enum : u32
    {
        UVANIM_F_TRANS = 1,
        UVANIM_F_ROTATE = 2,
        UVANIM_F_FIXED_ANGLE = 8,
    };

    mutable u32 m_lastAnimatedFrame = 0;
    mutable Vec2d m_pos = Vec2d(0.0f, 0.0f);
    Vec2d m_pivot = Vec2d(0.0f, 0.0f);
    u32 m_uvFlagAnim = 0;
    // Per second.
    Vec2d m_speedTrans = Vec2d(0.0f, 0.0f);
    // Radians per second.
    f32 m_speedRotate = 0.0f;
    mutable f32 m_currentangle = 0.0f;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
};

} // namespace QAN
