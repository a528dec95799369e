#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class QK_UICursorHelper;

enum QK_CursorType : u32
{
    eCursorType_Arrow = 0,
    eCursorType_First = eCursorType_Arrow,
    eCursorType_Default = eCursorType_Arrow,
    eCursorType_Hand = 1,
    eCursorType_Count = 2,
    eCursorType_Invalid = 3,
};

// The menus' pointer cursors, one per player slot (player ids 0 to 6). It
// draws nothing itself: for each slot it picks which cursor helper of its
// actor shows the cursor, switches cursors on and off, moves them to the
// players' pointers and hands them texts and animations. The module manager
// keeps one handler actor and drives it every frame.
class QK_UICursorHandler : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UICursorHandler, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct QK_CursorInfo
    {
        QK_CursorType m_activeCursor = eCursorType_Invalid;
        int m_enabled = 0;
        // The views the shown cursor is drawn on: the television's unless a
        // screen of the remote's own takes the pointer over.
        u32 m_viewMask = 1;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // Once every helper present is ready: each slot gets the arrow (still
    // hidden) and "CursorsReady" goes out on the module manager, once.
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;

    // 1 when every helper the actor carries is ready; absent ones do not block.
    int checkCursorsReady() const;
    // Each slot's cursor follows its player's pointer; every slot's position
    // (far away for a hidden or device-less one) goes to the pages.
    void updateCursors();
    // Shows a slot only for a connected player whose remote is there, and
    // only once its helper is ready.
    void enableCursor(QK_PlayerId player, int enable);
    // Moves the slot's cursor to the views of that mask, at once when shown.
    void setCursorView(QK_PlayerId player, u32 viewMask);
    // A missing helper falls back to the arrow.
    void setCursorType(unsigned long player, QK_CursorType type);
    void setCursorText(unsigned long player, String8& text);
    void playCursorAnimation(unsigned long player, String8 label);
    // The actor's helper of that kind, null without one.
    QK_UICursorHelper* getCursorHelper(QK_CursorType type) const;
    int cursorIsEnabled(QK_PlayerId player) const;
    bool areCursorsReady() const { return m_cursorsReady != 0; }
    // Null past the last slot.
    const QK_CursorInfo* getCursorInfo(QK_PlayerId player) const;

    QK_CursorInfo m_cursorsInfo[PLAYER_ID_COUNT];
    int m_cursorsReady = 0;

private:
    // The helper showing the slot's cursor, null for none.
    QK_UICursorHelper* activeHelper(u32 player) const;
};

class QK_UICursorHandler_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UICursorHandler_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UICursorHandler::GetClassCRCStatic(); }
};

} // namespace QAN
