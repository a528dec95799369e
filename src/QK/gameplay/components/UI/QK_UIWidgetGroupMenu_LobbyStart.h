#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"

namespace QAN
{

// The lobby's start button: a page-change widget that validates on the
// press (the dance should start the moment the player asks), and goes back
// to rest by itself once its tapes have ended.
class QK_UIWidgetGroupMenu_LobbyStart : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_LobbyStart, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_LobbyStart() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void createStates() override;
};

// Press: Selected, validated at once; pointer or focus out, reset: Enabled.
class QK_UIWidgetState_LobbyStart_Highlighted : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_LobbyStart_Highlighted(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Highlighted)
    {
    }
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

// Release, pointer out or reset: Highlighted then Enabled; never validates.
class QK_UIWidgetState_LobbyStart_Selected : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_LobbyStart_Selected(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Selected) {}
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetGroupMenu_LobbyStart_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_LobbyStart_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_LobbyStart::GetClassCRCStatic(); }
};

} // namespace QAN
