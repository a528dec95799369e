#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/AdaptersInterfaces/GFXAdapter_shaderBuffer.h"

namespace QAN
{

class AnimMeshScene;
class ColorInteger;
class GFXAdapter;
class Texture;
class renderTarget;
struct AnimPatch;
struct AnimPatchPoint;
struct AnimPatchPointDyn;
struct GFX_MATERIAL;
struct GFX_Vector4;
struct Patch32Data;
struct RenderPassContext;

// One batch of up to 16 patches in constant-buffer form.
struct AnimSingleDrawData
{
    GFXAdapter_shaderBuffer m_buffer;
    const GFX_MATERIAL* mp_material = nullptr;
    u32 m_pass = 0;
};

// The drawing state of one animated 2D character: the patch batches and the
// depth of each render pass, computed after the patches are sorted, and the
// drawing of one pass through the renderer's patch tessellator.
class AnimDraw
{
public:
    static constexpr u32 MaxMeshes = 64;
    static constexpr u32 PatchesPerBatch = 16;

    AnimDraw();
    ~AnimDraw();
    AnimDraw(const AnimDraw&) = delete;
    AnimDraw& operator=(const AnimDraw&) = delete;

    // Batches the sorted patches and computes the pass depths.
    void computeShaderBuffer(AnimMeshScene* _animMeshScene);
    // Draws the patches of the scene's current pass; false when it has none.
    bool Draw(AnimMeshScene* _animMeshScene, const RenderPassContext& _rdrPassCtxt, GFXAdapter* _gfxDeviceAdapter);

    // The patch's four corners: points (1, 3, 0, 2) of a quad, (0, 1, 1, 0)
    // of anything else.
    static void getCorners(const AnimPatch& patch, const AnimPatchPoint* out[4]);
    // The 16 control points: two cubic edges (0-3, 4-7) and their texture
    // coordinates (8-15). The mirror flips the position tangents only.
    static void computePatchControlPoints_Internal(const AnimPatchPointDyn* const* dyn,
                                                   const AnimPatchPoint* const* points, Vec2d* out, int mirror);

    f32 m_alphaPatchTab[4] = {0.f, 0.f, 0.f, 0.f};
    int m_isImpostor = 0;
    renderTarget* m_renderTargetImpostor = nullptr;
    u32 m_width = 256;
    u32 m_height = 256;
    Color m_globalColor = Color(1.f, 1.f, 1.f, 1.f);
    vector<AnimSingleDrawData> m_drawDataList;
    vector<f32> m_passZList;
};

// Builds a patch's control points and hands it to the tessellator, with four
// corner colours, one shared colour or none; false (nothing drawn) when the
// colours given are all fully transparent.
bool drawPatchBonesWII(Patch32Data* _pData, Texture* texture, const AnimPatchPointDyn** dyn,
                       const AnimPatchPoint** points, u32 _hdiv, u32 _vdiv, ColorInteger* lightTab, f32 _z, int mirror);

// Appends one patch to a constant buffer: eight vectors (x, y, u, v * the
// texture's ratio) and one colour vector.
void fillShaderPatch32(const GFX_MATERIAL& material, GFXAdapter_shaderBuffer* buffer, const Vec2d* controlPoints,
                       const GFX_Vector4& color);

} // namespace QAN
