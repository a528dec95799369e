/*
 * Registers the remote display's pages for creation and builds the save-and-share offer. The
 * offer's screen adds a step to its Enter chain that switches the menu music off, and supplies the
 * page state; when that state terminates, it turns the offer off in the player's journey and asks
 * for a save.
 */
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_RemoteScreens.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_RemoteAutodance, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_RemoteAutodanceEnd, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_RemoteLiveControl, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Remote_Lyrics, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_SaveNShare_Upsell, mId_GameplayMisc)

QK_GS_SaveNShare_Upsell::QK_GS_SaveNShare_Upsell()
    : QK_GS_MenuPage("SaveNShareUpsell", "savenshare_upsell", "QK_GS_SaveNShare_Upsell", nullptr, 0)
{
}

QK_GSState* QK_GS_SaveNShare_Upsell::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_SaveNShare_Upsell();
}

void QK_GS_SaveNShare_Upsell::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
}

EGSState_ReturnValue QK_GSS_SaveNShare_Upsell::terminate()
{
    // Only while the offer is still on: leaving it a second time saves nothing.
    const QK_GameManager* game = QK_GameManager::getptr();
    QK_PlayerJourney* journey = game ? game->getPlayerJourney() : nullptr;
    if (journey && journey->m_popupEnabled_Autodance)
    {
        // Switched off before the save is asked for, so that the save can carry the change.
        // Without a save manager the change is made in the journey only.
        journey->disablePopup_Autodance();
        if (QK_SaveManager* saves = QK_SaveManager::getptr())
            saves->save();
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
