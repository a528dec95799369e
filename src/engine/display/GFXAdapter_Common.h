#pragma once

#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/WorldViewProj.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/display/material/MaterialLayer.h"

namespace QAN
{

// What the back end knows of the draw call being set up: the material set-up
// writes it, the texture-stage completion and the draw read it.
struct DrawCallState
{
    int shouldSkipDrawCall = 0;
    GFXMaterialLightingShader lightingShader = GFX_MAT_SHADER_INVALID;
    GFX_MATERIAL_TYPE renderingMaterialType = GFX_MAT_INVALID;
    int vertexFormat = 7;
    QAN_VertexBuffer* vertexBuffer = nullptr;
    QAN_IndexBuffer* indexBuffer = nullptr;
    u8 shaderGroup = 255;
    u32 vertexSize = 0;
    u32 nbVertices = 0;
    int useUV2 = -1;
    int useTextureBlend = -1;
    int useSelfIllum = -1;
    u8 vsEntryVariant = 255;
    u8 psEntryVariant = 255;
    u64 vsDefineVariant = 0;
    u64 psDefineVariant = 0;
};

// The layer shared by the console family's back ends, between the abstract
// adapter and one console's back end. It holds the drawing written once for
// the family; `Backend` is the concrete back end, so that layer can reach it
// without virtual calls.
template <typename Backend>
class GFXAdapter_Common : public GFXAdapter
{
public:
    GFXAdapter_Common()
    {
        for (Matrix44& uv : m_UVmat)
            uv.setIdentity();
    }
    ~GFXAdapter_Common() override = default;

    DrawCallState m_drawCallStates;
    // World, view and projection of the drawing, with a stack to save them.
    WorldViewProj m_worldViewProj;
    // Texture matrices of texture stages 0 to 3.
    Matrix44 m_UVmat[4];

    // ---- drawing written once for the console family
    // Screen point at depth z back into the world through the current
    // viewport; with noTranslation the view's translation is left out.
    void coord2DTo3D(const Vec2d& screen, f32 z, Vec2d& out, bool noTranslation) override;
    void compute3DTo2D(const Vec3d& world, Vec3d& screen) override;
    void compute2DTo3D(const Vec3d& screen, Vec3d& world) override;
    const Matrix44* getWorldViewProjMatrix() override { return &m_worldViewProj.getWorldViewProj(); }
    const Matrix44* getViewMatrix() override { return &m_worldViewProj.getView(); }
    // Saves the matrices and draws in screen pixels until end2DRender.
    void init2DRender() override;
    void end2DRender() override;
    int setGfxMatDefault() override { return setGfxMaterial(m_defaultMaterial); }
    // Binds the textures, draws the position-texture strip, then unbinds.
    void drawAutodance(const Texture** textures, int* flags, int count, VertexPT* vertices, int vertexCount, u8 group,
                       u8 vsEntry, u8 psEntry) override;
    // Whether a material draws in the current render pass.
    bool isCurrentPassMaterial(const GFX_MATERIAL& material) const;
    // The shader variant of the draw-call record (nothing draws through
    // shaders on this console; the record is kept for the shader path).
    void setShaderGroup(u8 group, u8 vsEntry, u8 psEntry, u64 vsDefines, u64 psDefines);
    void setVertexShaderVariants(u8 entry, u64 defines);
    void setPixelShaderVariants(u8 entry, u64 defines);
    // The entries and defines a vertex format draws with when nothing else
    // asks for a variant.
    void getVertexFormatDefaultShaderDefines(int format, u8& vsEntry, u64& vsDefines, u8& psEntry,
                                             u64& psDefines) const;
    // Looks the vertex and pixel variants up in shader group `group`; false,
    // with nothing looked up, for a group the shader manager does not hold.
    bool setShadersForDrawCall(u8 group, u8 vsEntry, u64 vsDefines, u8 psEntry, u64 psDefines);

    GFX_MATERIAL m_defaultMaterial;

protected:
    GFX_Viewport conversionViewport();
    Backend& backend() { return static_cast<Backend&>(*this); }
};

} // namespace QAN
