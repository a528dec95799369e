#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Mesh3DComponent;

// Makes the actor's skinned 3D mesh reach for a point: every frame it asks
// the mesh to bend the chain of bones ending at a named bone towards a
// point placed relative to the actor, and keeps the mesh's bending stage on.
class Mesh3DReachComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DReachComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void Update(f32 dt) override;

    // The point the chain reaches for this frame, in world space.
    Vec3d getTarget() const;

private:
    Mesh3DComponent* m_mesh = nullptr;
    bool m_told = false;
};

// The chain (tip bone and length), the solver, the point relative to the
// actor's position, and the solver's limits.
class Mesh3DReachComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DReachComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return Mesh3DReachComponent::GetClassCRCStatic(); }

    StringID m_boneName;
    u32 m_boneCount = 2;
    int m_solver = 0; // Normal, Reverse, SmoothChain or LookAt
    Vec3d m_target = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_maxRotationByBone = 3.14159265f;
    int m_maxIter = 4;
    f32 m_maxValue = 0.01f;
};

} // namespace QAN
