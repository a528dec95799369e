#pragma once

#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/Dialog/DialogActorComponent.h"

namespace QAN
{

// The speaker's balloons (a 2D and a 3D one) and the bone it points at.
class DialogActorComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(DialogActorComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return DialogActorComponent::GetClassCRCStatic(); }

    Path m_balloonPath;
    Path m_balloon3DPath;
    StringID m_actorSnapBone;
};

} // namespace QAN
