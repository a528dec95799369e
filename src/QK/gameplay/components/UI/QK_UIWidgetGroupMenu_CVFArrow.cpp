/*
 * Loads the direction of a carousel arrow and, when the arrow is validated, broadcasts that
 * direction as a QK_UIArrowSelected event.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CVFArrow)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CVFArrow_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CVFArrow, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CVFArrow_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_CVFArrow_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CVFArrow();
}

void QK_UIWidgetGroupMenu_CVFArrow::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    // The enum passes through a plain integer, so a raw value is checked before it is cast back to
    // EArrowType.
    s32 type = s32(m_arrowType);
    QAN_SERIALIZE_MEMBER(type);
    if (serializer->isReading())
    {
        // A loaded 7, for instance, is reported and replaced by CVF_ARROW_LEFT, so m_arrowType
        // holds one of the two directions after a read.
        if (type != QK_UIArrowSelected::CVF_ARROW_LEFT && type != QK_UIArrowSelected::CVF_ARROW_RIGHT)
        {
            serializer->rejectValue("carousel arrow type outside 0..1");
            type = QK_UIArrowSelected::CVF_ARROW_LEFT;
        }
        m_arrowType = QK_UIArrowSelected::EArrowType(type);
    }
}

void QK_UIWidgetGroupMenu_CVFArrow::triggerValidate(unsigned int player)
{
    QK_UIWidgetGroupMenu::triggerValidate(player);
    // Without a module manager the menu widget's own validation has still run, but nothing is
    // sent.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_UIArrowSelected event;
        event.m_arrowType = m_arrowType;
        modules->broadcastEvent(&event);
    }
}

} // namespace QAN
