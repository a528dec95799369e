#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

// A purchase button: a change-page button whose connection is its cooked
// destination. Three destinations are cooked; only the console's is
// followed, the other two are kept with the data.
class QK_UIWidgetGroupMenu_Buy : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Buy, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_Buy() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void triggerValidate(unsigned int player) override;

    String8 m_destinationOK;
    String8 m_destinationOKWii;
    String8 m_destincationFAILED;
};

class QK_UIWidgetGroupMenu_Buy_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Buy_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Buy::GetClassCRCStatic(); }
};

} // namespace QAN
