#pragma once

#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Moves the near plane, far plane and near fade range of the cameras of the
// views it is drawn in: each draw a fraction of the way toward its targets,
// and once to a value set by an input event (the first view to take a
// one-shot value clears it).
class CameraNearFarFadeComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraNearFarFadeComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;
    void batchPrimitives(const vector<View*>& views) override;
    void setViewParams(View& view);

    // Targets are used when above 0; forced values once when above 0.
    f32 m_near = 0.0f;
    f32 m_nearForced = 0.0f;
    f32 m_far = 0.0f;
    f32 m_farForced = 0.0f;
    f32 m_fadeRange = 0.0f;
    f32 m_fadeRangeForced = 0.0f;
    // Share of the way moved toward the targets per draw.
    f32 m_interpValue = 0.0f;
};

class CameraNearFarFadeComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraNearFarFadeComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return CameraNearFarFadeComponent::GetClassCRCStatic(); }

    StringID m_interpInput = StringID(0x3CAB7552u);
    StringID m_nearInput = StringID(0x75D05111u);
    StringID m_farInput = StringID(0x92814F97u);
    StringID m_fadeInput = StringID(0xDC08B934u);
};

} // namespace QAN
