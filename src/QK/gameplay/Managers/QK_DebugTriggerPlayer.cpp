/*
 * Plays tapes and UI animations on actors when a debug trigger event arrives. Between attach and
 * detach the object is registered with the modules manager, which delivers the event to onEvent.
 * From there play goes through the event's triggers, and findActor looks up each target by name at
 * that moment, so no actor pointer is kept between events.
 */
#include "QK/gameplay/Managers/QK_DebugTriggerPlayer.h"

#include "QK/gameplay/Events/QK_EventDebugTriggerUIComponent.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

// The flag is set only after a real registration, so a call made before the manager exists does
// nothing and can be repeated.
void QK_DebugTriggerPlayer::attach()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (m_attached || !modules)
        return;
    modules->registerEvent(QK_EventDebugTriggerUIComponent::GetClassCRCStatic(), this);
    m_attached = true;
}

// The manager was given a plain pointer to this object, so detach has to run while the object is
// alive. The flag is cleared even if the manager has gone.
void QK_DebugTriggerPlayer::detach()
{
    if (!m_attached)
        return;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_EventDebugTriggerUIComponent::GetClassCRCStatic(), this);
    m_attached = false;
}

void QK_DebugTriggerPlayer::onEvent(Event* event)
{
    if (const auto* pressed = DynamicCast<QK_EventDebugTriggerUIComponent>(event))
        play(pressed->m_UITtriggers);
}

String8 QK_DebugTriggerPlayer::getListenerName() const { return String8("QK_DebugTriggerPlayer"); }

// Returns the first match, in world order and then scene order. Inactive worlds are skipped, and a
// pickable of that name that is not an Actor does not end the search.
Actor* QK_DebugTriggerPlayer::findActor(const String8& name)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds || name.isEmpty())
        return nullptr;
    for (u32 w = 0; w < worlds->getWorldCount(); ++w)
    {
        const World* world = worlds->getWorldAt(w);
        if (!world || !world->isActive())
            continue;
        for (u32 s = 0; s < world->getSceneCount(); ++s)
            if (const Scene* scene = world->getSceneAt(s))
                if (Actor* actor = DynamicCast<Actor>(scene->getPickableFromUserFriendly(name)))
                    return actor;
    }
    return nullptr;
}

// Counts started tapes only. Of three triggers, one starting a tape, one with just a UI trigger
// and one naming a missing actor, the result is 1.
u32 QK_DebugTriggerPlayer::play(const vector<QK_DebugTriggerInput>& triggers) const
{
    static const StringID s_noTrigger{StringID::StrToCRC("")};
    u32 played = 0;
    for (const QK_DebugTriggerInput& trigger : triggers)
    {
        Actor* actor = findActor(trigger.m_actorUserFriendly);
        if (!actor)
        {
            QAN_LOG_WARNING("debug trigger: no actor '%s' in an active world", trigger.m_actorUserFriendly.cStr());
            continue;
        }
        if (!trigger.m_tapeLabel.isEmpty())
        {
            TapeCase_Component* tapes = actor->GetComponent<TapeCase_Component>();
            if (tapes && tapes->play(trigger.m_tapeLabel))
            {
                ++played;
                QAN_LOG_INFO("debug trigger: '%s' plays its tape %s", trigger.m_actorUserFriendly.cStr(),
                             trigger.m_tapeLabel.cStr());
            }
            else
                QAN_LOG_WARNING("debug trigger: '%s' has no tape %s", trigger.m_actorUserFriendly.cStr(),
                                trigger.m_tapeLabel.cStr());
        }
        // Independent of the tape above, so one trigger can do both. Every widget element of the
        // actor gets the animation, not just the first.
        if (trigger.m_uiTrigger != s_noTrigger)
            for (ActorComponent* component : actor->getComponents())
                if (auto* element = DynamicCast<QK_UIWidgetElement>(component))
                    element->playAnimLight(trigger.m_uiTrigger);
    }
    return played;
}

} // namespace QAN
