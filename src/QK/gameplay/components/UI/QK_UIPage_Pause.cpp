/*
 * Sets up the pause menu's page at the pause input level and starts its enter animation, picked
 * from the game manager's current gameplay module each time the page enters.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Pause.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Pause, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Pause_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Pause)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Pause_Template)

QK_UIPage_Pause::QK_UIPage_Pause()
{
    m_inputLevel = PageInputLevel_Pause;
}

String8 QK_UIPage_Pause::getEnterAnimation()
{
    // Without a game manager the test is false and the plain animation is used; a module other
    // than EGameModule_GP_Sweat gives ENTER_FORWARD too.
    const QK_GameManager* game = QK_GameManager::getptr();
    const bool fitness = game && game->getCurrentGameplayModule() == EGameModule_GP_Sweat;
    return String8(fitness ? "ENTER_FORWARD_PRIME" : "ENTER_FORWARD");
}

void QK_UIPage_Pause::onEnterBegin()
{
    onEnterBeginCommon();
    playPageAnim(getEnterAnimation(), Transition_Enter, true);
}

ActorComponent* QK_UIPage_Pause_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Pause();
}

} // namespace QAN
