#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

class TRCMessage_Base;

// A button of the dancer-card options. By its user data: "select" links the
// chosen card with the player who pressed and asks for a save on leaving;
// "delete" asks the player first and deletes the card only on the right
// button, then leads back to the list; anything else follows its connection.
class QK_UIWidgetGroupMenu_Dancercard_Option : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Dancercard_Option, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void triggerValidate(unsigned int player) override;

    // The delete question closed: the right button deletes.
    static void onCloseDeletePopUp(const StringID& id, TRCMessage_Base* message, void* widget);
    void deleteDancercard();
};

class QK_UIWidgetGroupMenu_Dancercard_Option_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Dancercard_Option_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Dancercard_Option::GetClassCRCStatic(); }
};

} // namespace QAN
