#pragma once

#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// A block flow on an actor: it files itself with the game manager under its
// song while the actor lives.
class QK_BlockFlowComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_BlockFlowComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;

    const QK_BlockFlowTemplate* getTemplate() const
    {
        return static_cast<const QK_BlockFlowTemplate*>(ActorComponent::getTemplate());
    }
};

} // namespace QAN
