/*
 * Gives four event classes their serialization, which handles nothing beyond the Event parent, and
 * registers all four in the factory the caller passes.
 */
#include "gameplay/Events/PlayerEvents.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <new>

namespace QAN
{

// Fields such as m_player and m_startLevel do not pass through the serializer; a field that must
// survive cooking needs a hand-written SerializeImpl in place of this macro.
#define QAN_IMPLEMENT_PLAYER_EVENT(ClassName)                                 \
    QAN_IMPLEMENT_EVENT(ClassName)                                            \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)   \
    {                                                                         \
        QAN_SERIALIZE_PARENT(Event);                                          \
    }

QAN_IMPLEMENT_PLAYER_EVENT(EventPlayerActivationChanged)
QAN_IMPLEMENT_PLAYER_EVENT(EventQueryPlayerInGameInfo)
QAN_IMPLEMENT_PLAYER_EVENT(EventCheckpointReached)
QAN_IMPLEMENT_PLAYER_EVENT(EventMapRestart)

#undef QAN_IMPLEMENT_PLAYER_EVENT

void registerPlayerEvents(ObjectFactory& factory)
{
    factory.RegisterObject<EventPlayerActivationChanged>();
    factory.RegisterObject<EventQueryPlayerInGameInfo>();
    factory.RegisterObject<EventCheckpointReached>();
    factory.RegisterObject<EventMapRestart>();
}

} // namespace QAN
