#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class AnimLightComponent;

// A light animation an element plays when its group sends the trigger.
struct UITriggerInterface
{
    QAN_DECLARE_SERIALIZE()
    static const char* getObjName() { return "UITriggerInterface"; }

    StringID m_UITriggerID;
    StringID m_animID;
};

enum EElementLoadingStatus : u32
{
    ELEMENT_UNLOADED = 0,
    ELEMENT_LOADING = 1,
    ELEMENT_LOADED = 2,
};

enum EElementLinkStatus : u32
{
    ELEMENT_LINKED = 0,
    ELEMENT_UNLINKED = 1,
};

// A leaf element of a widget: finds the group above it and plays light
// animations on trigger ids.
class QK_UIWidgetElement : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetElement, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
    void onActorLoaded(HotReloadType hotReload) override;
    void onResourceReady() override { m_loadingStatus = ELEMENT_LOADED; }
    void onEvent(Event* /*event*/) override {}

    // Every trigger entry of the template with that id, in order.
    virtual void playAnimLight(const StringID& trigger);
    virtual void triggerInternalAnim(const UITriggerInterface* entry);

    Actor* m_parentGroup = nullptr;
    AnimLightComponent* m_animComponent = nullptr;
    EElementLoadingStatus m_loadingStatus = ELEMENT_UNLOADED;
    EElementLinkStatus m_linkStatus = ELEMENT_UNLINKED;
};

class QK_UIWidgetElement_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetElement_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetElement::GetClassCRCStatic(); }

    vector<UITriggerInterface> m_triggerInterface;
};

} // namespace QAN
