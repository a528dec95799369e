#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// A menu widget naming a flow connection: validating it asks the page's
// screen to follow that connection (or to go back).
class QK_UIWidgetGroupMenu_ChangePage : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ChangePage, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // A widget back at rest forgets the players a missed edge left over it.
    void Update(f32 dt) override;
    void createStates() override;
    // The menu widget's validation, then the connection to follow.
    void triggerValidate(unsigned int player) override;
    void setDestination(const String8& connection) { m_connectionID = connection; }

    String8 m_connectionID = String8("next");
    s32 m_isBack = 0;
};

// The change-page button of the main menu's cover container: out of the
// page's D-pad grid, and only the container's focused child takes input;
// outside a container it takes the pointer's input on its own.
class QK_UIWidgetGroupMenu_Button_Home : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Home, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void createStates() override;
    void onElementsReady() override;
    void manageCursorIn(unsigned int player) override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;
};

// Change-page states: Selected validates and returns to Enabled on release,
// and is not reset while its page leaves; Focused does nothing.
class QK_UIWidgetState_ChangePage_Enabled : public QK_UIWidgetState_Generic_Enabled
{
public:
    using QK_UIWidgetState_Generic_Enabled::QK_UIWidgetState_Generic_Enabled;
};

class QK_UIWidgetState_ChangePage_Highlighted : public QK_UIWidgetState_Generic_Highlighted
{
public:
    using QK_UIWidgetState_Generic_Highlighted::QK_UIWidgetState_Generic_Highlighted;
};

class QK_UIWidgetState_ChangePage_Focused : public QK_UIWidgetState_Generic_Focused
{
public:
    using QK_UIWidgetState_Generic_Focused::QK_UIWidgetState_Generic_Focused;
};

class QK_UIWidgetState_ChangePage_Selected : public QK_UIWidgetState_Generic_Selected
{
public:
    using QK_UIWidgetState_Generic_Selected::QK_UIWidgetState_Generic_Selected;
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_ButtonHome_Enabled : public QK_UIWidgetState_Generic_Enabled
{
public:
    using QK_UIWidgetState_Generic_Enabled::QK_UIWidgetState_Generic_Enabled;
};

class QK_UIWidgetState_ButtonHome_Highlighted : public QK_UIWidgetState_Generic_Highlighted
{
public:
    using QK_UIWidgetState_Generic_Highlighted::QK_UIWidgetState_Generic_Highlighted;
};

class QK_UIWidgetState_ButtonHome_Focused : public QK_UIWidgetState_Generic_Focused
{
public:
    using QK_UIWidgetState_Generic_Focused::QK_UIWidgetState_Generic_Focused;
};

class QK_UIWidgetState_ButtonHome_Selected : public QK_UIWidgetState_Generic_Selected
{
public:
    using QK_UIWidgetState_Generic_Selected::QK_UIWidgetState_Generic_Selected;
};

class QK_UIWidgetGroupMenu_ChangePage_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ChangePage_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_ChangePage::GetClassCRCStatic(); }
};

class QK_UIWidgetGroupMenu_Button_Home_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Home_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Button_Home::GetClassCRCStatic(); }
};

} // namespace QAN
