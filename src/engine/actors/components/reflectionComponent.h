#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Makes the views it is drawn in reflect the scene about its actor: the
// plane at the actor's y and z, whole screen, this frame. The console draws
// no reflection pass, so the plane changes no pixel of the frame.
class ReflectionComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ReflectionComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void batchPrimitives(const vector<View*>& views) override;
};

class ReflectionComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ReflectionComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return ReflectionComponent::GetClassCRCStatic(); }
};

} // namespace QAN
