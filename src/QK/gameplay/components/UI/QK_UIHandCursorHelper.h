#pragma once

#include "QK/gameplay/components/UI/QK_UICursorSlots.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The hand pointer of the menus, with its indicator on the screen's border,
// one per player slot; for now the slot-keeping form of a cursor helper.
class QK_UIHandCursorHelper : public ActorComponent, public QK_UICursorSlots
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIHandCursorHelper, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
};

class QK_UIHandCursorHelper_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIHandCursorHelper_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIHandCursorHelper::GetClassCRCStatic(); }
};

} // namespace QAN
