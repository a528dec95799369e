#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class QK_AvatarAnchor;

// One of the lobby's four player slots along the bottom of the screen
// (left, middle left, middle right, right): the page seats a player there;
// it shows the player's name, remote number and avatar, and the player's
// remote rumbles as he sits down.
class QK_UIWidgetGroupMenu_LobbyPlayer : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_LobbyPlayer, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    enum eLobbyPlayer : s32
    {
        LobbyPlayer_Left = 0,
        LobbyPlayer_MiddleLeft = 1,
        LobbyPlayer_MiddleRight = 2,
        LobbyPlayer_Right = 3,
        LobbyPlayer_Count = 4,
    };
    // The empty slot's name text.
    static constexpr u32 s_freeSlotText = 8553;

    ~QK_UIWidgetGroupMenu_LobbyPlayer() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;

    void activateSlot(QK_PlayerId player);
    void deactivateSlot();
    void setName();
    void enable() { playUITapeLabel(String8("ENABLE"), false); }
    void disable() { playUITapeLabel(String8("DISABLE"), false); }
    QK_PlayerId getPlayerID() const { return m_curPlayerID; }

    eLobbyPlayer m_lobbyPlayer = LobbyPlayer_Left;
    QK_PlayerId m_curPlayerID = PLAYER_NONE;

private:
    void listen(bool on);
    QK_AvatarAnchor* anchor() const;
};

class QK_UIWidgetGroupMenu_LobbyPlayer_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_LobbyPlayer_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_LobbyPlayer::GetClassCRCStatic(); }
};

} // namespace QAN
