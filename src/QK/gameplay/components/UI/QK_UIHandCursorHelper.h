#pragma once

#include "QK/gameplay/components/UI/QK_UICursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorSlots.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The hand pointer of the menus, with its indicator on the screen's border,
// one per player slot. This form keeps what each slot was last told (position, mask,
// look, animation, sound, text) and is ready at once; the cursor actors it
// will spawn and draw come with the menus' widgets.
class QK_UIHandCursorHelper : public ActorComponent, public QK_UICursorHelper
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIHandCursorHelper, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }

    int areCursorsReady() const override { return 1; }
    void setCursorPos(u32 player, Vec3d pos) override { m_slots.setPos(player, pos); }
    void setCursorMask(u32 player, View::MaskIds mask) override { m_slots.setMask(player, mask); }
    void useMirroredCursor(u32 player, int mirrored) override { m_slots.setMirrored(player, mirrored); }
    void playCursorAnimation(u32 player, String8 label) override { m_slots.setAnimation(player, label); }
    void playCursorSound(u32 player, const String8& sound) override { m_slots.setSound(player, sound); }
    void stopCursorSound(u32 player) override { m_slots.setSound(player, String8()); }
    void setCursorText(u32 player, String8& text) override { m_slots.setText(player, text); }

    // Null past the last slot.
    const QK_UICursorSlot* getSlot(u32 player) const { return m_slots.get(player); }

private:
    QK_UICursorSlots m_slots;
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
