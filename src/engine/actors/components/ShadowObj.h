#pragma once

#include "core/math/vec3d.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"

namespace QAN
{

// A graphic component's drop shadow: a strip of up to four quads along five
// points, of which the base mode uses the middle three, and its mesh.
struct ShadowObj
{
    static constexpr u32 VertexCount = 10;
    static constexpr u32 IndexCount = 24;

    QAN_Mesh m_shadowMesh;
    VertexPCT m_cacheVB[VertexCount];
    Vec3d m_shadowPos[5];
    u32 m_sS = 1;
    u32 m_sE = 3;
    int m_renderShadow = 0;
    f32 m_shadowAlpha = 1.0f;
    f32 m_shadowMul = 1.0f;
};

} // namespace QAN
