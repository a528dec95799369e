/*
 * Plays the enter animation of a covering page and, when the player of that transition stops,
 * reports to the module manager that the transition is over.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Transition.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Transition, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Transition_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Transition)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Transition_Template)

QK_UIPage_Transition::QK_UIPage_Transition()
{
    setTransition(Transition_Enter, COVER_SECONDS);
}

void QK_UIPage_Transition::onEnterBegin()
{
    playPageAnim(String8("ENTER_FORWARD"), Transition_Enter, false);
}

// The null test keeps a stop without a player from matching a missing transition player. The
// module manager is told before the base page handles the stop.
void QK_UIPage_Transition::onStop(const void* player)
{
    if (player && player == getTransitionPlayer(Transition_Enter))
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->transitionOver();
    QK_UIPage::onStop(player);
}

ActorComponent* QK_UIPage_Transition_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Transition();
}

} // namespace QAN
