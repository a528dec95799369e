#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

class TextBoxComponent;

// Stands in for behaviour an actor does not have yet: it only makes the
// actor's text box show its raw text instead of a localised line.
class TODOComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TODOComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~TODOComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;

    TextBoxComponent* m_textBoxComponent = nullptr;
};

class TODOComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TODOComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~TODOComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TODOComponent::GetClassCRCStatic(); }
};

} // namespace QAN
