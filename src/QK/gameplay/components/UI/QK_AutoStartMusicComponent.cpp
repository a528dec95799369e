/*
 * Broadcasts an event once, a set delay after the music component becomes active. The template
 * holds the event read from data; each activation makes the component its own copy, and Update
 * counts the time, names the actor as sender and sends the copy. A further activation resets the
 * clock and the sent flag, so the event can go out again.
 */
#include "QK/gameplay/components/UI/QK_AutoStartMusicComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/events/Event.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/BinaryClone.h"

#include <new>

namespace QAN
{

namespace
{
// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
void destroyEvent(Event*& event)
{
    if (event)
        deleteCategory(event);
    event = nullptr;
}
} // namespace

QK_AutoStartMusicComponent::~QK_AutoStartMusicComponent()
{
    destroyEvent(m_autoStartEvent);
}
QAN_IMPLEMENT_SERIALIZE(QK_AutoStartMusicComponent)
QAN_IMPLEMENT_CREATION(QK_AutoStartMusicComponent, mId_Serialization)

void QK_AutoStartMusicComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicComponent);
}

void QK_AutoStartMusicComponent::onBecomeActive()
{
    MusicComponent::onBecomeActive();
    m_currentTime = 0.0f;
    m_eventSent = 0;
    const auto* t = DynamicCast<QK_AutoStartMusicComponent_Template>(m_template);
    if (!t || !t->m_autoStartEvent)
        return;
    // Frees the copy from an earlier activation, which the assignment below would otherwise leak.
    destroyEvent(m_autoStartEvent);
    // A separate object is needed because Update writes the sender into it, and the template's
    // event must stay as loaded.
    m_autoStartEvent = static_cast<Event*>(t->m_autoStartEvent->CreateNewObject());
    // A copy the serializer refused would send half an event.
    if (m_autoStartEvent && !BinaryClone<Event>(t->m_autoStartEvent, m_autoStartEvent))
        destroyEvent(m_autoStartEvent);
}

void QK_AutoStartMusicComponent::Update(f32 dt)
{
    MusicComponent::Update(dt);
    if (m_eventSent || !m_autoStartEvent)
        return;
    m_currentTime += dt;
    const auto* t = DynamicCast<QK_AutoStartMusicComponent_Template>(m_template);
    const f32 delay = t ? t->getStartDelay() : 0.0f;
    // With a delay of 0.5 and steps of 0.2 the clock reads 0.2, 0.4, 0.6, so the third update
    // sends. A delay of 0 sends on the first update with a non-negative step.
    if (m_currentTime < delay)
        return;
    if (m_actor)
        m_autoStartEvent->setSender(m_actor->getRef());
    if (EventManager* events = Singletons::get()->m_EventManager)
        events->broadcastEvent(m_autoStartEvent);
    // Set even when there is no event manager, so the event is not tried again in this activation.
    m_eventSent = 1;
}

QK_AutoStartMusicComponent_Template::~QK_AutoStartMusicComponent_Template()
{
    // An event read into a load-in-place block is freed with the block.
    if (m_autoStartEvent && isLoadedInPlace())
        m_autoStartEvent->~Event();
    else
        destroyEvent(m_autoStartEvent);
    m_autoStartEvent = nullptr;
}
QAN_IMPLEMENT_SERIALIZE(QK_AutoStartMusicComponent_Template)
QAN_IMPLEMENT_CREATION(QK_AutoStartMusicComponent_Template, mId_Serialization)

void QK_AutoStartMusicComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicComponent_Template);
    // The member is a plain Event pointer, so reading needs the factory to build the event's
    // actual class.
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_autoStartEvent, EventBroadcaster::getPublishedEventsFactory());
    QAN_SERIALIZE_MEMBER(m_startDelay);
}

ActorComponent* QK_AutoStartMusicComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_AutoStartMusicComponent();
}

} // namespace QAN
