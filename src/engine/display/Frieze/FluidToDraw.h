#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

struct GFX_MATERIAL;

// What the graphics adapter needs to draw one copy of one fluid quad: its
// packed surface samples, colours and coordinates for the fluid shaders, and
// where it stands. The frieze fills one per drawn copy each frame.
struct FluidToDraw
{
    using Matrix44 = SIMDSoftware::simd::Matrix44;
    static constexpr u32 BufferVectorCount = 66;
    static constexpr u32 ColorVectorCount = 12;

    FluidToDraw() { m_matrix.setIdentity(); }

    // The quad's material (not owned).
    const GFX_MATERIAL* m_pMaterial = nullptr;
    // Surface samples packed four to a vector; m_hdivCount of them are used.
    GFX_Vector4 m_bufferVect[BufferVectorCount];
    GFX_Vector4 m_colorVect[ColorVectorCount];
    GFX_Vector4 m_uv1;
    GFX_Vector4 m_uv2;
    // Number of samples.
    u32 m_heightTabSize = 0;
    u32 m_hdivCount = 0;
    Matrix44 m_matrix;
    // Slant of the start and end sides.
    f32 m_delta1 = 1.0f;
    f32 m_delta2 = 1.0f;
    // Number of segments.
    f32 m_stepCount = 0.0f;
};

// One fluid primitive: every drawn copy of one frieze's surface that shares
// a mode (the copies' way) and a depth.
class FullFluidToDraw : public GFXPrimitive
{
public:
    FullFluidToDraw() = default;
    virtual ~FullFluidToDraw() = default;
    FullFluidToDraw(const FullFluidToDraw&) = default;
    FullFluidToDraw& operator=(const FullFluidToDraw&) = default;

    // With the first record's material accepted, hands the records to the
    // adapter over its 4 x 64 patch grid.
    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    vector<FluidToDraw> m_fluidList;
    int m_mode = 0;
    f32 m_depth = 0.0f;
    Color m_color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    AABB m_worldAABB;
};

} // namespace QAN
