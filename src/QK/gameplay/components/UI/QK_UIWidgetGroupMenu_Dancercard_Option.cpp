/*
 * Carries out one option button's action on the card whose id is in
 * QK_GameModule_Dancercard::s_dancercardSelected. Selecting links the card at once and goes on to
 * the page change. Deleting takes two steps: the press only opens a question, and the callback run
 * when it closes deletes the card and starts the page change itself. Both actions notify the game
 * module that a save is due.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Dancercard_Option.h"

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Dancercard.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Dancercard_Option, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Dancercard_Option_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Dancercard_Option)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Dancercard_Option_Template)

ActorComponent* QK_UIWidgetGroupMenu_Dancercard_Option_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Dancercard_Option();
}

void QK_UIWidgetGroupMenu_Dancercard_Option::triggerValidate(unsigned int player)
{
    if (m_userData == String8("delete"))
    {
        TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
        TRCMessage_Base* question =
            messages ? messages->addGameplayMessage(ErrorContext(Gam_Dancercard_Delete_Confirm), 1) : nullptr;
        // The callback is static, so the widget travels along as a plain pointer and must still
        // exist when the question closes.
        if (question)
            question->setOnCloseCallback(&QK_UIWidgetGroupMenu_Dancercard_Option::onCloseDeletePopUp, this);
        // No page change yet: deleteDancercard() does it after a confirmation. If no message could
        // be created, the press has no effect.
        return;
    }
    if (m_userData == String8("select"))
    {
        QK_GameManager* game = QK_GameManager::getptr();
        // If the card is not found, linking and the save are skipped, but the page still changes
        // below.
        if (QK_Dancercard* card = game ? game->getDancercard(QK_GameModule_Dancercard::s_dancercardSelected) : nullptr)
        {
            // The pointer's own index stands for the first player.
            const QK_PlayerId who = player >= u32(PLAYER_MAX) ? PLAYER_0 : QK_PlayerId(player);
            card->linkWithPlayer(who);
            QAN_LOG_INFO("dancer cards: card %d taken by player %d", card->m_uniqueID, s32(who));
            if (QK_GameModule_Dancercard* module = QK_GameModule_Dancercard::get())
                module->notifyHaveToSave();
        }
    }
    QK_UIWidgetGroupMenu_ChangePage::triggerValidate(player);
}

void QK_UIWidgetGroupMenu_Dancercard_Option::onCloseDeletePopUp(const StringID& /*id*/, TRCMessage_Base* message,
                                                                void* widget)
{
    // The answer is read before the message is removed, as the message may not be usable
    // afterwards. A null message counts as no answer and deletes nothing.
    const Trc_Answer answer = message ? message->getAnswer() : Answer_None;
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    if (widget && answer == Answer_RightButton)
        static_cast<QK_UIWidgetGroupMenu_Dancercard_Option*>(widget)->deleteDancercard();
}

void QK_UIWidgetGroupMenu_Dancercard_Option::deleteDancercard()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        QAN_LOG_INFO("dancer cards: card %d deleted", QK_GameModule_Dancercard::s_dancercardSelected);
        game->deleteDancercard(QK_GameModule_Dancercard::s_dancercardSelected);
    }
    // The list page has to rebuild its covers, since one of them may still show the deleted card.
    QK_UIPage_Dancercard::s_needRefresh = 1;
    QK_GameModule_Dancercard::resetAllPages();
    setDestination(String8("previousCVFOption"));
    if (QK_GameModule_Dancercard* module = QK_GameModule_Dancercard::get())
        module->notifyHaveToSave();
    // Calls the base class directly: this class's own triggerValidate() would see "delete" again
    // and reopen the question. The callback is not told who pressed, so player 0 is passed.
    QK_UIWidgetGroupMenu_ChangePage::triggerValidate(0);
}

} // namespace QAN
