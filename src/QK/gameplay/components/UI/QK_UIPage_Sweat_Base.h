#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class UITextBox;

// The common base of the workout's pages: their "next" buttons follow what
// the workout module says of the next step's readiness.
class QK_UIPage_Sweat_Base : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Base, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIPage_Sweat_Base() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;

    // Every bound menu widget of that tag is walked through Enabled,
    // Disabled and Enabled again (its look starts over) and then enabled or
    // disabled as asked.
    void setButtonEnable(const StringID& tag, int enable);

    // The page actor's bound children, in order.
    void getBoundChildren(vector<Actor*>& out) const;
    // The text boxes of the bound children of that name (case ignored).
    void getNamedTextBoxes(const char* name, vector<UITextBox*>& out) const;

    s32 m_nextButtonEnable = 1;
};

// The programme page: choices handled by the module's programme screen, its
// "next" following the module.
class QK_UIPage_Sweat_Program : public QK_UIPage_Sweat_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Program, QK_UIPage_Sweat_Base)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

class QK_UIPage_Sweat_Base_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Base_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Sweat_Base::GetClassCRCStatic(); }
};

class QK_UIPage_Sweat_Program_Template : public QK_UIPage_Sweat_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Program_Template, QK_UIPage_Sweat_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Sweat_Program::GetClassCRCStatic(); }
};

} // namespace QAN
