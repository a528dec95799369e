#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The behaviour of one pictogram actor of the song HUD. For now it carries
// no data of its own: the song timeline only needs to place it on the
// pictogram actors it spawns, and the HUD finds it there.
class QK_PictoComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

class QK_PictoComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_PictoComponent::GetClassCRCStatic(); }
};

} // namespace QAN
