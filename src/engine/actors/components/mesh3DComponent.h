#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/actors/components/graphiccomponent.h"

namespace QAN
{

struct GFX_MATERIAL;
class Skeleton3D;

// The actor's skinned 3D mesh, as far as bone queries reach into it: the
// skeleton its animation player plays and the bones' global matrices of the
// last update, its tilt about x and y and the material of the mesh element
// it currently draws. Drawing and animation belong to the mesh's own
// subsystem.
class Mesh3DComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DComponent, GraphicComponent)

public:
    // The player's skeleton, or null before the resources are ready.
    const Skeleton3D* getSkeleton() const { return m_Skeleton; }
    // False (out untouched) when there are no bone matrices or the index is
    // past them; otherwise the bone's global matrix (translation in row 3).
    bool getBoneGlobalMatrix(u32 index, SIMDSoftware::simd::Matrix44& out) const;

    // Tilts the mesh about x then y (the angles as given).
    void setOrientationFromAngleXY(f32 x, f32 y)
    {
        m_orientationAngleX = x;
        m_orientationAngleY = y;
    }
    // The material of the current mesh element, null without one. The mesh
    // element owns it.
    GFX_MATERIAL* getCurrentMeshMaterial() const { return m_currentMeshMaterial; }

    const Skeleton3D* m_Skeleton = nullptr;
    GFX_MATERIAL* m_currentMeshMaterial = nullptr;
    f32 m_orientationAngleX = 0.0f;
    f32 m_orientationAngleY = 0.0f;
    vector<SIMDSoftware::simd::Matrix44> m_globalBoneMatrices;
};

} // namespace QAN
