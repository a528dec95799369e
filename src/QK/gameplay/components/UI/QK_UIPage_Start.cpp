/*
 * Plays the title page's entry animation, chosen on each entry from the title screen the game
 * manager reports.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Start.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Start, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Start_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Start)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Start_Template)

String8 QK_UIPage_Start::getEnterAnimation()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager the plain "ENTER_FORWARD" is used.
    const bool online = game && game->isVortaTitleScreenActivated();
    return String8(online ? "ENTER_FORWARD_VORTA" : "ENTER_FORWARD");
}

void QK_UIPage_Start::onEnterBegin()
{
    // Only the common part of the entry is run, not QK_UIPage::onEnterBegin, because the animation
    // is picked on the next line.
    onEnterBeginCommon();
    playPageAnim(getEnterAnimation(), Transition_Enter, false);
}

ActorComponent* QK_UIPage_Start_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Start();
}

} // namespace QAN
