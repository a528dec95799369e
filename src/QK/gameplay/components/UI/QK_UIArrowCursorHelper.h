#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UICursorHelper.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The arrow pointer of the menus, one arrow actor per player slot, which can
// carry the player's name. The arrows are spawned once, from the game
// configuration's "pointer_1", when the helper's world is loaded.
class QK_UIArrowCursorHelper : public ActorComponent, public QK_UICursorHelper
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIArrowCursorHelper, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;

    // Every arrow is spawned and its widget group has all its elements.
    int areCursorsReady() const override;
    void setCursorPos(u32 player, Vec3d pos) override;
    // Hiding switches the arrow's pictures off; showing switches them on and
    // shows the group in the mask's views. The name label takes the mask.
    void setCursorMask(u32 player, View::MaskIds mask) override;
    // The x scale's sign gives the look; asking twice flips once.
    void useMirroredCursor(u32 player, int mirrored) override;
    void playCursorAnimation(u32 player, String8 label) override;
    // The name is shown as typed: markup in it is never read.
    void setCursorText(u32 player, String8& text) override;
    void playCursorSound(u32 /*player*/, const String8& /*sound*/) override {}
    void stopCursorSound(u32 /*player*/) override {}

    // Null for a slot past the last or without its arrow.
    Actor* getArrow(u32 player) const;

    QK_CursorActorRef m_arrowHolders[PLAYER_ID_COUNT];
    int m_allArrowsSpawned = 0;
};

class QK_UIArrowCursorHelper_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIArrowCursorHelper_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIArrowCursorHelper::GetClassCRCStatic(); }
};

} // namespace QAN
