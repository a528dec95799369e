#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UICursorHelper.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

namespace QK_HandCursorConstants
{
inline constexpr u32 s_HandTexturesCount = 3;
inline constexpr const char* s_HandTexturesNames[s_HandTexturesCount] = {
    "UICursor_PointerHand_Hover", "UICursor_PointerHand_Push", "UICursor_IndicatorHand_1"};
inline constexpr const char* s_IndicatorInAnim = "OutHand_IN";
inline constexpr const char* s_IndicatorOutAnim = "OutHand_OUT";
} // namespace QK_HandCursorConstants

// The hand pointer of the menus, one hand per player slot, with an indicator
// that waits on the screen's border, turned toward the pointer, while the
// pointer is off screen. Hands and indicators are spawned once, from the
// game configuration's "hand_pointer" and "hand_indicator", when the
// helper's world is loaded.
class QK_UIHandCursorHelper : public ActorComponent, public QK_UICursorHelper
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIHandCursorHelper, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct HandCursorData
    {
        QK_CursorActorRef m_handHolder;
        QK_CursorActorRef m_indicatorHolder;
        // Indicator elements kept upright while the indicator turns.
        vector<QK_CursorActorRef> m_indicatorNoAngle;
        int m_isIndicatorIn = 0;
        QK_CursorActorRef m_handTextures[QK_HandCursorConstants::s_HandTexturesCount];
        SoundHandle m_soundHandle = InvalidSoundHandle;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // Spawns once the world is loaded, then finds the texture elements once
    // every hand and indicator is ready.
    void Update(f32 dt) override;

    int areCursorsReady() const override;
    // Moves the hand; the indicator comes in on the border the pointer
    // crossed and goes out once the pointer is back on screen.
    void setCursorPos(u32 player, Vec3d pos) override;
    void setCursorMask(u32 player, View::MaskIds mask) override;
    void useMirroredCursor(u32 player, int mirrored) override;
    void playCursorAnimation(u32 player, String8 label) override;
    void playCursorSound(u32 player, const String8& sound) override;
    void stopCursorSound(u32 player) override;
    void setCursorText(u32 /*player*/, String8& /*text*/) override {}

    // The first screen border (top, right, bottom, left) the line from the
    // screen's centre to the pointer crosses, at depth 100; the far-away
    // point for a pointer on screen or exactly far away.
    static Vec3d indicatorPosition(const Vec3d& pos, const Vec2d& screen);
    // The direction from the screen's centre to the pointer with screen y
    // turned up, in radians from -pi to pi (0: straight right).
    static f32 indicatorAngleRad(const Vec3d& pos, const Vec2d& screen);
    Vec3d getIndicatorPosition(const Vec3d& pos) const;
    f32 getIndicatorAngleRad(const Vec3d& pos) const;

    // Null for a slot past the last.
    const HandCursorData* getHandCursor(u32 player) const
    {
        return player < PLAYER_ID_COUNT ? &m_handCursors[player] : nullptr;
    }

    HandCursorData m_handCursors[PLAYER_ID_COUNT];
    int m_allHandsSpawned = 0;
    int m_allHandsFinalized = 0;

private:
    void finalizeHands();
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
