#include "gameplay/Events/GameplayEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_EVENT(EventShow)
void EventShow::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_alpha);
    QAN_SERIALIZE_MEMBER(m_transitionTime);
    QAN_SERIALIZE_MEMBER(m_overrideColor);
    QAN_SERIALIZE_MEMBER(m_newColor);
    QAN_SERIALIZE_MEMBER(m_pauseOnEnd);
    QAN_SERIALIZE_MEMBER(m_destroyOnEnd);
}

QAN_IMPLEMENT_EVENT(EventQueryPosition)
void EventQueryPosition::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

} // namespace QAN
