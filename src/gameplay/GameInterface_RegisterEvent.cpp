// The engine's and the generic layer's event classes: every broadcaster
// tests event bases through this factory, and templates create the events
// their cooked data names from it. A name in a comment holds the place of a
// class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/animation/AnimMarkerEvent.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/Event.h"
#include "gameplay/Events/GameplayEvents.h"

namespace QAN
{

void GameInterface::fillEventComponents()
{
    m_EventFactory.RegisterObject<Event>();
    m_EventFactory.RegisterObject<AnimFXEvent>();
    m_EventFactory.RegisterObject<AnimAnimationEvent>();
    registerTabletEvents(m_EventFactory);
    m_EventFactory.RegisterObject<EventGroupAction>();
    // Beyond the list: the broadcaster tests of the game interface register a
    // listener for the trigger and for its base, which only a known trigger
    // class merges into one.
    m_EventFactory.RegisterObject<EventTrigger>();
    // Beyond the list: a sound component's template keeps its music requests
    // as events, made from this factory when the template is read.
    m_EventFactory.RegisterObject<EventPlayMusic>();
}

} // namespace QAN
