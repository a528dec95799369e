#pragma once

#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class AnimLightComponent;

// Makes other actors follow bones of this actor's 2D bone animation: each
// frame the animation plays, a bound actor takes its bone's place, turn,
// size and alpha. Bindings whose bone or actor is gone are dropped.
class QK_UIBind2DActorOnBone : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIBind2DActorOnBone, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct strBind2DActorOnBone
    {
        f32 m_actorCombineScale = 1.0f;
        Vec3d m_actorPosOffset = Vec3d(0.0f, 0.0f, 0.0f);
        ActorRef m_actorRef;
        u32 m_boneIndex = 0xFFFFFFFFu;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw2D() const override { return true; }
    void Update(f32 dt) override;
    void onStartDestroy() override;
    void onResourceLoaded() override;

    // Binds `actor` to a bone of the animation; the binding is checked at
    // the first frame the animation plays.
    void bindActor(const ActorRef& actor, u32 boneIndex, f32 combineScale, const Vec3d& posOffset);

    AnimLightComponent* m_animComponent = nullptr;
    vector<strBind2DActorOnBone> m_bindedActorList;
};

class QK_UIBind2DActorOnBone_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIBind2DActorOnBone_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIBind2DActorOnBone::GetClassCRCStatic(); }
};

} // namespace QAN
