#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_RecapWorldData.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The online floor's world recap page. It has no behaviour beyond a page's:
// it carries the tuning of the recap's sequence (pictos, rising stars, their
// flight into the world's gauge), which the world recap screen reads.
class QK_UIPage_GVX_RecapWorld : public QK_UIPage, public QK_GVX_RecapWorldData
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_GVX_RecapWorld, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
};

class QK_UIPage_GVX_RecapWorld_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_GVX_RecapWorld_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_GVX_RecapWorld::GetClassCRCStatic(); }
};

} // namespace QAN
