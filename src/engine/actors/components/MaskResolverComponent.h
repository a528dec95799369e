#pragma once

#include "core/Color.h"
#include "engine/actors/ActorComponent.h"
#include "engine/display/Primitives/MaskResolvePrimitive.h"

namespace QAN
{

// Queues, at its actor's depth in the main list of each view, a primitive
// that resolves, clears and blurs the front-light and back-light buffers at
// that point of the draw. The console's fixed-function drawing reads no
// light buffer, so the resolve changes no pixel of the frame.
class MaskResolverComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MaskResolverComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    MaskResolverComponent();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void batchPrimitives(const vector<View*>& views) override;

    MaskResolvePrimitive m_maskResolvePrimitive;
    int m_clearFrontLight = 1;
    Color m_clearFrontLightColor = Color(1.0f, 0.5f, 0.5f, 0.5f);
    int m_clearBackLight = 1;
    Color m_clearBackLightColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
    int m_blurFrontLightBuffer = 0;
    int m_blurBackLightBuffer = 0;
    u32 m_blurQuality = 1;
    u32 m_blurSize = 8;
};

class MaskResolverComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MaskResolverComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The editor's data (flags meeting 0x100) carries the front flag twice;
    // the second value is kept.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MaskResolverComponent::GetClassCRCStatic(); }

    int m_resolveFrontLightBuffer = 1;
    int m_resolveBackLightBuffer = 1;
};

} // namespace QAN
