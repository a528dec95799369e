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
        // Room for the two boxes a draw can touch, so setting up a draw never allocates.
        m_fogBindedVS.reserve(2);
        m_fogBindedPS.reserve(2);
        m_fullFog.reserve(2);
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
    // The fluid pass's state: render context, the fluid shader variant
    // (mode non-zero: the second fluid entry), texture matrix 0, the global
    // colour, then each fluid's placement as the object matrix. Its shader
    // constants and draws have nothing to draw on a back end without shaders.
    void drawFluid(const vector<FluidToDraw>& fluids, u32 mode) override;
    // The patch grid a fluid record is drawn over.
    static constexpr u32 FluidGridColumns = 4;
    static constexpr u32 FluidGridRows = 64;
    // One record expanded over the grid's first indices and drawn.
    void drawFluidGrid(const FluidToDraw& fluid, const u16* indices, u32 indexCount);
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

    // ---- the shader path's draw set-up
    // Where each shader constant of a draw goes.
    enum ShaderConstant : u32
    {
        SHCONST_WORLDVIEWPROJ = 0, // transposed world x view x projection (4 vectors)
        SHCONST_UVMATRIX0,         // texture matrix 0 (4)
        SHCONST_UVMATRIX1,         // texture matrix 1 (4)
        SHCONST_WORLD,             // world matrix (4)
        SHCONST_LIGHT,             // front brightness, front contrast, back brightness, back contrast
        SHCONST_ZINJECT,           // (v, v, v, 1): the depth written for the draw
        SHCONST_FRONTLIGHT,        // constant front-light colour
        SHCONST_BACKLIGHT,         // constant back-light colour
        SHCONST_STATICFOG,         // fog colour of static fog
        SHCONST_FOGBOX,            // per fog box: 3 vertex or 2 pixel vectors
        SHCONST_LIGHT3D,           // per 3D light: position, radius, colour
        SHCONST_COUNT,
    };
    // Completes the variant of the draw-call record from the vertex format,
    // material, lighting, fog and pass, sends the draw's constants and
    // resolves the variant. The record itself is left as the caller set it.
    void beginDrawCall();
    // Matrices of the draw as shader constants.
    void setShaderMatrix();
    // The variant of a draw in the default (or no) shader group.
    void commitDefaultShaderVariant();
    // Separate alpha, texture blending, lighting model, fog and 3D lights.
    void adjustLightingDefaultShaderVariant(u64& vsDefines, u64& psDefines);
    // Outside the 3D and 2D passes the draw writes the depth of its object,
    // not its own: the depth goes out as a constant and `define` is added.
    void adjustZInjectShaderVariant(u64& vsDefines, u64 define);

    // Shader group of ordinary drawing.
    u8 m_defaultShaderGroup = 0;
    // Fog-box constants of the draw being set up, and which boxes they came from.
    vector<ShaderFogParamVS> m_fogBindedVS;
    vector<ShaderFogParamPS> m_fogBindedPS;
    vector<u32> m_fullFog;

    GFX_MATERIAL m_defaultMaterial;

protected:
    // Constant hooks of the shader path: `count` four-float vectors for one
    // slot. A back end without shaders keeps these empty.
    virtual void setVertexShaderConstantF(ShaderConstant /*slot*/, const f32* /*values*/, u32 /*count*/) {}
    virtual void setPixelShaderConstantF(ShaderConstant /*slot*/, const f32* /*values*/, u32 /*count*/) {}

    GFX_Viewport conversionViewport();
    Backend& backend() { return static_cast<Backend&>(*this); }
};

} // namespace QAN
