/*
 * Declares a menu widget that adds one loaded value, its direction, and the template that builds
 * it. The direction comes in through SerializeImpl and is read again at validation, so it has to
 * be loaded before the arrow is used.
 */
#pragma once

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// A carousel arrow: validating it tells the carousel, through the module
// manager, to scroll one group its way.
class QK_UIWidgetGroupMenu_CVFArrow : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CVFArrow, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void triggerValidate(unsigned int player) override;

    // Stands until data is read, and is also what SerializeImpl falls back to for an unknown
    // direction.
    QK_UIArrowSelected::EArrowType m_arrowType = QK_UIArrowSelected::CVF_ARROW_LEFT;
};

class QK_UIWidgetGroupMenu_CVFArrow_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CVFArrow_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CVFArrow::GetClassCRCStatic(); }
};

} // namespace QAN
