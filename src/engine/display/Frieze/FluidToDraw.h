#pragma once

#include "core/Types.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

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

} // namespace QAN
