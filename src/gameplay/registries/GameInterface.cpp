#include "gameplay/registries/GameInterface.h"

#include "engine/actors/ActorComponent.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/Tape.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

GameInterface::GameInterface()
{
    fillEventComponents();
    EventBroadcaster::setEventsFactory(&m_EventFactory);
    fillSequenceComponents();
    Tape::setClipFactory(&m_tapeClipFactory);
    ActorComponent::setComponentsFactory(&m_ActorComponentsFactory);
    ActorComponent_Template::setTemplatesFactory(&m_componentsFactory);
}

GameInterface::~GameInterface()
{
    if (EventBroadcaster::getPublishedEventsFactory() == &m_EventFactory)
        EventBroadcaster::setEventsFactory(nullptr);
    if (Tape::getClipFactory() == &m_tapeClipFactory)
        Tape::setClipFactory(nullptr);
    if (ActorComponent::getComponentsFactory() == &m_ActorComponentsFactory)
        ActorComponent::setComponentsFactory(nullptr);
    if (ActorComponent_Template::getTemplatesFactory() == &m_componentsFactory)
        ActorComponent_Template::setTemplatesFactory(nullptr);
}

void GameInterface::fillEventComponents()
{
    registerEngineEvents(m_EventFactory);
}

void GameInterface::fillSequenceComponents()
{
    registerTapeClips(m_tapeClipFactory);
}

void GameInterface::unloadGameResources()
{
    if (GameManager::s_instance)
        GameManager::s_instance->unloadGameResources();
}

void GameInterface::updateViewsBehavior(f32 dt)
{
    for (View* view : View::m_views)
    {
        if (view->m_isActive && view->getCamera())
            view->getCamera()->update(dt);
    }
}

} // namespace QAN
