#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

class Texture;

struct Quad2DInfo
{
    Texture* m_texture = nullptr;
    f32 m_width = 0.0f;
    f32 m_height = 0.0f;
    u32 m_color = 0xFFFFFFFFu;
    Vec2d m_uvStart = Vec2d(0.0f, 0.0f);
    Vec2d m_uvEnd = Vec2d(1.0f, 1.0f);
    // x, y on screen; z the depth.
    Vec3d m_pos2D = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_angle = 0.0f;
    Vec2d m_pivot = Vec2d(0.0f, 0.0f);
};

// A textured screen quad, drawn by the device.
class Quad2DPrim : public GFXPrimitive
{
public:
    Quad2DPrim() = default;
    virtual ~Quad2DPrim() = default;

    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    Quad2DInfo m_quadInfo;
};

} // namespace QAN
