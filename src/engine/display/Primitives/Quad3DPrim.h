#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/UVAtlas.h"

namespace QAN
{

struct GFX_MATERIAL;

// A quad placed in the world.
struct GFX_3DQUAD
{
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec2d m_pivot = Vec2d(0.0f, 0.0f);
    Vec2d m_size = Vec2d(1.0f, 1.0f);
    // Its owner colours it every frame.
    u32 m_color = 0;
    UVdata m_uvData;
    GFX_BLENDMODE m_blendMode = GFX_BLEND_ALPHA;
    Vec3d m_rotation = Vec3d(0.0f, 0.0f, 0.0f);
    AABB m_BV;
};

// A world quad with an optional material (the default material otherwise).
class Quad3DPrim : public GFX_3DQUAD, public GFXPrimitive
{
public:
    Quad3DPrim() = default;
    virtual ~Quad3DPrim() = default;

    // Drawn only when the device accepted the material.
    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    GFX_MATERIAL* m_gfxMaterial = nullptr;
};

} // namespace QAN
