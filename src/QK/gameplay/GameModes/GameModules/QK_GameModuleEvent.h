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
