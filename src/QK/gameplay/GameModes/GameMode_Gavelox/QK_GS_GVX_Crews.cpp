/*
 * Runs the world map screen: it switches the club background to the map and back, shows the map's
 * tip when needed, and turns button events and back presses into request flags. gss_beforeEnter
 * resets the flags and finds the widgets that the later steps use. The requests to join or leave
 * last until the next gss_process, which clears them, so whoever acts on them has to read them
 * before that.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Crews.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Friends.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Crews, mId_GameplayMisc)

EGSState_ReturnValue QK_GS_GVX_Crews::gss_beforeEnter(f32)
{
    // Set again on each entry, so gss_processTerminate restores the background unless the flag is
    // cleared while the map is shown.
    m_hideWorldMap = 1;
    m_askToJoinSession = m_askToLeaveCrews = m_leavingCrews = m_backButtonDisplayed = 0;
    m_helpText = ActorRef();
    const Actor* page = getRelatedPage();
    m_worldMapComponent = findWorldMapNavigation(page);
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            // The tip is recognised by the hash of its friendly name. If several children match,
            // the last one is kept.
            if (child && child->GetComponent<QK_UIWidgetGroupMenu>() &&
                StringID(child->getUserFriendly().cStr()).getId() == HELP_TEXT_ID)
                m_helpText = ActorRef(child->getRef());
        }
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    enterTip(module && module->needToDisplayWorldMapTip());
    return EGSState_ReturnSuccess;
}

// Forgetting the reference when the tip is not shown matters later: gss_processTerminate plays
// EXIT on whatever m_helpText holds, so a tip that never entered must not remain there.
void QK_GS_GVX_Crews::enterTip(bool needed)
{
    QK_UIWidgetGroup* tip = widgetOf(m_helpText);
    if (tip && needed)
        tip->playUITapeLabel(String8("ENTER"), false);
    else
        m_helpText = ActorRef();
}

EGSState_ReturnValue QK_GS_GVX_Crews::gss_processInit()
{
    QK_GameModuleEvent_GVX_Background background(backgroundState_EnterWorldMap);
    QK_GameModulesManager::broadcastToModules(background);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processGVXWorldMapEnter();
    // Holds the moment the map was entered, not a duration.
    m_pictoDelay = QK_Playlist::getLocalTime();
    return EGSState_ReturnSuccess;
}

// Stays running for as long as it is called; the end of the screen has to come from outside this
// method.
EGSState_ReturnValue QK_GS_GVX_Crews::gss_process(f32)
{
    m_askToJoinSession = 0;
    m_askToLeaveCrews = 0;
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GS_GVX_Crews::gss_processTerminate()
{
    if (QK_UIWidgetGroup* tip = widgetOf(m_helpText))
        tip->playUITapeLabel(String8("EXIT"), false);
    // Undoes the EnterWorldMap broadcast of gss_processInit.
    if (m_hideWorldMap)
    {
        QK_GameModuleEvent_GVX_Background background(backgroundState_ExitWorldMap);
        QK_GameModulesManager::broadcastToModules(background);
    }
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_Crews::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == QK_GameModule_Gameplay_GVX::s_SessionJoinID)
        m_askToJoinSession = 1;
    else if (ui && ui->m_Tag == QK_GameModule_Gameplay_GVX::s_SessionLeaveID)
        m_askToLeaveCrews = 1;
}

// The base class sees the input first. Back then counts only if the screen accepts input and the
// module recognises the action as back for this player.
void QK_GS_GVX_Crews::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GS_GVX_SingleGSS::receiveInput(player, padType, value, action);
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    if (canReceiveInput() && module && module->checkInputsForBack(player, action.getId()))
        onBack();
}

// Works in two steps. With another player's picto selected, back only moves the selection home; a
// further press on the local picto asks to leave, provided the back button is displayed and the
// dancer card is open. Without a navigation widget or a selected picto it does nothing.
void QK_GS_GVX_Crews::onBack()
{
    QK_UIWidgetGroupMenu_WorldMapNavigation* nav = m_worldMapComponent;
    if (!nav || nav->m_currentPicto == QK_UIWidgetGroupMenu_WorldMapNavigation::NO_PICTO)
        return;
    // Back first brings the selection home to the player's own picto.
    if (!nav->isCurrentPictoLocal())
        nav->setLocalPlayerPictoAsCurrent();
    else if (m_backButtonDisplayed && nav->m_dancerCardOpen)
        m_askToLeaveCrews = 1;
}

} // namespace QAN
