/*
 * Serializes a single trigger in full, yet the event that carries a list of them passes on just
 * its Event base, without the list.
 */
#include "QK/gameplay/Events/QK_EventDebugTriggerUIComponent.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

void QK_DebugTriggerInput::Serialize(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_tapeLabel);
    QAN_SERIALIZE_MEMBER(m_uiTrigger);
    QAN_SERIALIZE_MEMBER(m_actorUserFriendly);
}

QAN_IMPLEMENT_EVENT(QK_EventDebugTriggerUIComponent)

void QK_EventDebugTriggerUIComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
