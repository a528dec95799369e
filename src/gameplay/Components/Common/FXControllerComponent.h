#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The effect controller's cooked data as far as other components read it:
// the feedback tags whose effects (and sounds) the actor may play.
class FXControllerComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FXControllerComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;

    vector<StringID> m_feedbackTags;
};

} // namespace QAN
