#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/actors/components/graphiccomponent.h"

namespace QAN
{

class Skeleton3D;

// The actor's skinned 3D mesh, as far as bone queries reach into it: the
// skeleton its animation player plays and the bones' global matrices of the
// last update. Drawing and animation belong to the mesh's own subsystem.
class Mesh3DComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DComponent, GraphicComponent)

public:
    // The player's skeleton, or null before the resources are ready.
    const Skeleton3D* getSkeleton() const { return m_Skeleton; }
    // False (out untouched) when there are no bone matrices or the index is
    // past them; otherwise the bone's global matrix (translation in row 3).
    bool getBoneGlobalMatrix(u32 index, SIMDSoftware::simd::Matrix44& out) const;

    const Skeleton3D* m_Skeleton = nullptr;
    vector<SIMDSoftware::simd::Matrix44> m_globalBoneMatrices;
};

} // namespace QAN
