#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

namespace QAN
{

struct FontEffect_Template;

// One running instance of a font-effect preset: its time and its current
// strength. Started by setting m_params and m_active.
class FontEffect
{
public:
    FontEffect() = default;

    // Advances time and strength along the preset's envelope.
    void update(f32 dt);
    // Changes one glyph quad in place: corners p0..p3 (top-left, top-right,
    // bottom-right, bottom-left), their texture coordinates, the left and
    // right colours (0xRRGGBBAA), the glyph's seed in [0, 1], the text
    // area's size and the run's offset inside its clipping area.
    void apply(Vec3d& p0, Vec3d& p1, Vec3d& p2, Vec3d& p3, Vec2d& uv0, Vec2d& uv1, Vec2d& uv2, Vec2d& uv3,
               u32& colorLeft, u32& colorRight, f32 seed, const Vec2d& area, const Vec3d& clipOffset) const;

    void scaleApply(Vec3d* corners, f32 factor) const;
    void rotateApply(Vec3d* corners, f32 angle) const;
    void zoomAlphaApply(Vec3d* corners, u32& colorLeft, u32& colorRight, f32 seed) const;
    void fadeApply(Vec3d* corners, Vec2d* uvs, u32& colorLeft, u32& colorRight, const Vec2d& area,
                   const Vec3d& clipOffset) const;

    const FontEffect_Template* m_params = nullptr;
    bool m_active = false;
    bool m_finished = false;
    f32 m_time = 0.0f;
    f32 m_ratio = 0.0f;
    u32 m_user = 0;
};

// One link of the effect chain a text run draws through; the links and the
// effects belong to the text area.
struct FontEffectChain
{
    FontEffect* m_fontEffect = nullptr;
    FontEffectChain* m_next = nullptr;
};

} // namespace QAN
