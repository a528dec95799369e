#pragma once

#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/Dialog/BalloonComponent.h"

namespace QAN
{

// The balloon's data: whether enabling the balloon leaves its text's display
// alone.
class BalloonComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BalloonComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return BalloonComponent::GetClassCRCStatic(); }

    bbool m_keepTextDisplay = 0;
};

} // namespace QAN
