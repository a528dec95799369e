/*
 * Keeps one start time as the whole state of the save notice: 0.0 means hidden, anything else is
 * when it was last shown. Loading copies the menu flag from the template, then hides the actor and
 * offers it to the game manager. After that show() and hide() send the actor an EventShow only
 * when the state changes, and shownFor() measures from the latest show().
 */
#include "gameplay/Components/Misc/SaveNotificationComponent.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/GameManager.h"

#include <new>

namespace QAN
{

SaveNotificationComponent::~SaveNotificationComponent() = default;
QAN_IMPLEMENT_SERIALIZE(SaveNotificationComponent)
QAN_IMPLEMENT_CREATION(SaveNotificationComponent, mId_GameplayTemplate)

void SaveNotificationComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void SaveNotificationComponent::onActorLoaded(HotReloadType)
{
    const auto* t = static_cast<const SaveNotificationComponent_Template*>(getTemplate());
    // Without a template the flag is 0, and show() then opens no menu.
    m_isRegistered = t && t->m_isRegistered ? 1 : 0;
}

void SaveNotificationComponent::onFinalizeLoad()
{
    Actor* actor = GetActor();
    if (!actor)
        return;
    // Hidden until a save is written: the actor's parts are drawn until told
    // otherwise.
    EventShow hidden(0.0f, 0.0f);
    // hide() could not do this, since it returns at once while m_timeStarted is 0.0.
    actor->onEvent(&hidden);
    // The stored reference is resolved, not just tested for being set, so one that leads to no
    // actor is replaced by this one.
    if (GameManager* game = GameManager::s_instance; game && !ActorRef(game->getSaveNotificationActor()).getActor())
        game->setSaveNotificationActor(actor->getRef());
}

bool SaveNotificationComponent::shownFor(f64 seconds) const
{
    if (m_timeStarted == 0.0)
        return false;
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 now = system ? system->getTime() : 0.0;
    // Shown at 12.0 with the clock at 14.5, the difference is 2.5: true for 2 seconds, false for
    // 3.
    return now - m_timeStarted >= seconds;
}

void SaveNotificationComponent::show()
{
    // Must be tested before the time is stamped below, or the fade-in would never be sent.
    if (m_timeStarted == 0.0 && GetActor())
    {
        EventShow fadeIn(1.0f, 0.0f);
        GetActor()->onEvent(&fadeIn);
        QAN_LOG_VERBOSE("save notice: shown");
    }
    if (m_isRegistered)
        if (UIMenuManager* menus = Singletons::get()->m_UIMenuManager)
            menus->showUIMenu(StringID(SaveMenuId));
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 now = system ? system->getTime() : 0.0;
    // 0.0 means hidden: a clock still at its start (or none) must not make a
    // shown notice look hidden.
    m_timeStarted = now > 0.0 ? now : ShownWithoutClock;
}

void SaveNotificationComponent::hide()
{
    if (m_timeStarted == 0.0)
        return;
    if (GetActor())
    {
        EventShow fadeOut(0.0f, 0.0f);
        GetActor()->onEvent(&fadeOut);
        QAN_LOG_VERBOSE("save notice: hidden");
    }
    // Cleared even without an actor, so the next show() counts as a first one.
    m_timeStarted = 0.0;
}

SaveNotificationComponent_Template::~SaveNotificationComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(SaveNotificationComponent_Template)
QAN_IMPLEMENT_CREATION(SaveNotificationComponent_Template, mId_Serialization)

void SaveNotificationComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_isRegistered);
}

ActorComponent* SaveNotificationComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) SaveNotificationComponent();
}

} // namespace QAN
