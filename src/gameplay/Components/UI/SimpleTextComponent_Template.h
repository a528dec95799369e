#pragma once

#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent.h"

namespace QAN
{

// A simple text reads nothing from a template; this empty one lets an actor
// template list the component, since an actor keeps only the components its
// template names.
class SimpleTextComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SimpleTextComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~SimpleTextComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return SimpleTextComponent::GetClassCRCStatic(); }
};

} // namespace QAN
