/*
 * Turns a change-page button into one that follows a single destination out of the three it loads.
 * The destination is copied into the inherited connection at validation time, and the parent's
 * validation then broadcasts it.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Buy.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Buy)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Buy_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Buy, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Buy_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Buy_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Buy();
}

QK_UIWidgetGroupMenu_Buy::~QK_UIWidgetGroupMenu_Buy() = default;

void QK_UIWidgetGroupMenu_Buy::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_ChangePage);
    QAN_SERIALIZE_MEMBER(m_destinationOK);
    QAN_SERIALIZE_MEMBER(m_destinationOKWii);
    QAN_SERIALIZE_MEMBER(m_destincationFAILED);
}

void QK_UIWidgetGroupMenu_Buy::triggerValidate(unsigned int player)
{
    // Must come before the parent call, which copies m_connectionID into its event; in the other
    // order the event would carry the connection loaded with the parent's data.
    setDestination(m_destinationOKWii);
    QK_UIWidgetGroupMenu_ChangePage::triggerValidate(player);
}

} // namespace QAN
