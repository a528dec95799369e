#pragma once

#include "QK/gameplay/Events/QK_DebugTriggerInput.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// A test aid of menu scenes: each button of the first pad stands for a list
// of UI triggers; pressing it broadcasts that list on the module manager, so
// UI animations can be played without going through the menus.
class QK_DebugTriggerUIComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_DebugTriggerUIComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 ButtonCount = 32;
    // Only the first buttons' lists are in the data.
    static constexpr u32 CookedButtonCount = 18;

    ~QK_DebugTriggerUIComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw2D() const override { return true; }
    // One event per button pressed this frame, in button order.
    void Update(f32 dt) override;

    vector<QK_DebugTriggerInput> m_inputs[ButtonCount];
};

class QK_DebugTriggerUIComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_DebugTriggerUIComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~QK_DebugTriggerUIComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_DebugTriggerUIComponent::GetClassCRCStatic(); }
};

} // namespace QAN
