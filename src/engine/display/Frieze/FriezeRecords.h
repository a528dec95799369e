#pragma once

#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Primitives/QAN_Mesh.h"

namespace QAN
{

// The owned results of a frieze build. Each reads and writes its cooked
// boxes; the meshes themselves are made from the build lists.
struct Frise::MeshStaticData
{
    MeshStaticData() { m_mesh.m_Matrix.setIdentity(); }
    QAN_DECLARE_SERIALIZE()
    QAN_Mesh m_mesh;
    AABB m_aabbWorld;
    AABB m_aabbLocal;
};

struct Frise::MeshAnimData
{
    MeshAnimData() { m_mesh.m_Matrix.setIdentity(); }
    QAN_DECLARE_SERIALIZE()
    QAN_Mesh m_mesh;
    AABB m_aabbWorld;
    AABB m_aabbLocal;
    // The vertices at rest: each frame's sway is laid over them.
    vector<VertexPNC3T> m_rest;
    // The last frame's (time, phase, global speed, rotation).
    GFX_Vector4 m_params{0.f, 0.f, 0.f, 0.f};
};

struct Frise::MeshOverlayData
{
    MeshOverlayData() { m_mesh.m_Matrix.setIdentity(); }
    QAN_DECLARE_SERIALIZE()
    QAN_Mesh m_mesh;
    f32 m_cosAngle = 1.f;
    f32 m_sinAngle = 0.f;
    AABB m_aabbWorld;
    AABB m_aabbLocal;
};

// The water or string surface and its boxes.
struct Frise::MeshFluidData
{
    QAN_DECLARE_SERIALIZE()
    DataFluid m_data;
    AABB m_aabbLocal;
    AABB m_aabbWorld;
};

// The collision lines drawn as bands, in world space; never cooked.
struct Frise::CollisionShownData
{
    CollisionShownData() { m_mesh.m_Matrix.setIdentity(); }
    QAN_Mesh m_mesh;
};

struct Frise::CollisionData
{
    CollisionData() = default;
    CollisionData(const CollisionData&) = delete;
    CollisionData& operator=(const CollisionData&) = delete;
    ~CollisionData();
    QAN_DECLARE_SERIALIZE()
    vector<PolyPointList> m_localCollisionList;
    vector<PolyLine*> m_worldCollisionList;
};

} // namespace QAN
