#pragma once

#include "core/Color.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Chooses the frame's clear colours (screen, front light, back light): each
// drawn frame the three go to the graphics adapter with the actor's z as
// priority, so the deepest-priority actor of the frame wins and an equal z
// given later replaces the earlier. Only 3D actors take part; a tape's
// colour clip writes the red, green and blue of m_clearColor.
class ClearColorComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClearColorComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override;
    bool needsDraw2D() const override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void batchPrimitives(const vector<View*>& views) override;
    // 2D actors give no clear colour.
    void batchPrimitives2D(const vector<View*>&) override {}

    // Alpha first: the colour constructor's order.
    Color m_clearColor = Color(1.0f, 0.1f, 0.2f, 0.4f);
    Color m_clearFrontLightColor = Color(1.0f, 0.5f, 0.5f, 0.5f);
    Color m_clearBackLightColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
};

class ClearColorComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClearColorComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return ClearColorComponent::GetClassCRCStatic(); }
};

} // namespace QAN
