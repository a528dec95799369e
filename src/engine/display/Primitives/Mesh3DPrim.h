#pragma once

#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec3d.h"
#include "engine/display/Primitives/QAN_Mesh.h"

namespace QAN
{

// A skinned 3D mesh: its bone matrices go to the device before the mesh is
// drawn with front faces culled.
class Mesh3DPrim : public GFXPrimitive
{
public:
    Mesh3DPrim() = default;
    // Elements and materials by value, buffers shared, bones copied.
    Mesh3DPrim(const Mesh3DPrim&) = default;
    Mesh3DPrim& operator=(const Mesh3DPrim&) = default;
    virtual ~Mesh3DPrim() = default;

    void directDraw(const RenderPassContext& context, GFXAdapter* adapter) override;

    QAN_Mesh m_mesh;
    Vec3d m_bvMin = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_bvMax = Vec3d(0.0f, 0.0f, 0.0f);
    vector<SIMDSoftware::simd::Matrix44> m_gizmos;
};

} // namespace QAN
