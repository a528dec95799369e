#pragma once

#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/WorldViewProj.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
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

protected:
    Backend& backend() { return static_cast<Backend&>(*this); }
};

} // namespace QAN
