#pragma once

#include "engine/events/Event.h"

namespace QAN
{

class QK_GameModule;
class QK_GameScreen;

// Base of the events modules and their screens exchange. The module and
// screen are live pointers for the time of delivery: only the Event part is
// serialised.
class QK_GameModuleEvent : public Event
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent, Event)

public:
    QK_GameModuleEvent() = default;

    QK_GameModule* m_gameModule = nullptr;
    QK_GameScreen* m_gameScreen = nullptr;
};

} // namespace QAN

// The implementation of a module event whose own fields live for the
// broadcast only: it is written and read as its base event.
#define QK_IMPLEMENT_TRANSIENT_MODULE_EVENT(ClassName)                             \
    QAN_IMPLEMENT_EVENT(ClassName)                                                  \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)         \
    {                                                                               \
        QAN_SERIALIZE_PARENT(QK_GameModuleEvent);                                   \
    }
