/*
 * Handles the choices made on the pre-lobby page: picking a version of the song, buying a locked
 * one, or moving on to another screen. Events are acted on here first and then passed to the popup
 * handler underneath. The way out is held in the start statuses of two chains on the game screen,
 * "Leave" and "LeaveLobby", of which one is armed while the other is off.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_PreLobby.h"

#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateCoverflow.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_PreLobby::init()
{
    // Both statuses are written on entry because processConnection() may have swapped them on an
    // earlier visit to the same screen.
    if (m_gameScreen)
    {
        m_gameScreen->setChainStartingStatus("Leave", EGSStatus_Leave, 1);
        m_gameScreen->setChainStartingStatus("LeaveLobby", EGSStatus_None, 0);
    }
    return QK_GSS_PopupPageHandler::init();
}

void QK_GSS_PreLobby::processConnection(const String8& name, bool isBack)
{
    if (name == "qktvhome")
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processPreLobbyQKTVActivation();
    // Comparing the flag before and after the base call shows whether this very call validated the
    // connection.
    const bool wasValidated = m_connectionValidated;
    QK_GSS_PopupPageHandler::processConnection(name, isBack);
    // Only the connection this call validated chooses the way out: a later
    // "next" cannot turn a leave already under way into the lobby's.
    if (wasValidated || !m_connectionValidated || isBack || name != "next" || !m_gameScreen)
        return;
    m_gameScreen->setChainStartingStatus("LeaveLobby", EGSStatus_Leave, 1);
    m_gameScreen->setChainStartingStatus("Leave", EGSStatus_None, 0);
}

// Turns a two-digit month into its message, counting on the twelve contexts having consecutive
// values. "07" gives n = 7, so the first context plus 6; "00" and "13" pass the digit test but
// fail the range test and give 0.
u32 QK_GSS_PreLobby::notReleasedContext(const String8& month)
{
    const char* text = month.cStr();
    if (month.getLen() != 2 || text[0] < '0' || text[0] > '1' || text[1] < '0' || text[1] > '9')
        return 0;
    const u32 n = u32(text[0] - '0') * 10 + u32(text[1] - '0');
    return n >= 1 && n <= 12 ? u32(Gam_Shop_MashUpNotReleased01) + n - 1 : 0;
}

void QK_GSS_PreLobby::processEvent(Event* event)
{
    QK_TrackingManager* tracking = QK_TrackingManager::getptr();
    if (const auto* cover = DynamicCast<QK_UIEventCoverSelected>(event))
    {
        if (tracking)
            tracking->processPreLobbyCoverValidate(cover->m_bonusMojo);
        // The song may come back null, in which case the sweat manager is left as it was.
        QK_SongDatabaseEntry* song = QK_GSS_UpdateCoverflow::applyCoverSelected(*cover);
        if (QK_SweatManager* sweat = QK_SweatManager::getptr(); sweat && song)
            sweat->selectMetFromModeFree(song, QK_SweatManager::getSongGameModeFromGameModule(cover->m_gameModule));
    }
    else if (const auto* selected = DynamicCast<QK_UIEventShopProductSelected>(event); selected && !selected->m_isDlc)
    {
        if (tracking)
            tracking->processPreLobbyShopAction();
        QK_ShopManager* shop = QK_ShopManager::get();
        QK_ShopProduct* product = shop ? shop->m_currentSelectedProduct : nullptr;
        // A product without a release date counts as released. The product comes from the shop's
        // current selection, while the event supplies the cover to label.
        if (product && (product->m_releaseDate.isEmpty() || shop->isProductAtReleaseDate(product)))
        {
            // A purchase that fails plays nothing.
            auto* cover = DynamicCast<QK_UIWidgetGroup>(selected->m_validatedCover);
            // The purchase is tested first so that it is made even when there is no cover widget
            // to label.
            if (shop->buyULC(product) && cover)
                cover->playUITapeLabel(String8("UNLOCKED"), false);
        }
        else if (product)
        {
            const u32 context = notReleasedContext(product->getReleaseMonth());
            if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr(); messages && context)
                messages->addGameplayMessage(ErrorContext(context), 0);
        }
    }
    QK_GSS_PopupPageHandler::processEvent(event);
}

} // namespace QAN
