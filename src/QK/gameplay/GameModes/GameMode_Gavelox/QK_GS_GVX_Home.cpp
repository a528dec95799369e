/*
 * Turns the player's clicks and inputs on the hub into request flags and lets gss_process act on
 * them one step at a time. A dance request goes out through the "waiting" connection and ends the
 * main loop. A request to leave first becomes m_leavingGameMode, and the next connected step sends
 * the main layer's exit event and sets m_waitForMainLayer. From then on the screen only idles,
 * dropping requests while it stays running.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Home.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_HappyHours.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Home, mId_GameplayMisc)

const StringID QK_GS_GVX_Home::buttonDrop(0x00D8E1FEu);

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;

void gvxHomeSendUIEvent(const StringID& tag)
{
    QK_UIEventBase event(tag, String8(), ObjectRef());
    QK_GameModulesManager::broadcastToModules(event);
}
} // namespace

// Only the requests are dropped. m_leavingGameMode is left alone, so a departure already decided
// survives a lost connection and is carried out once the playlist is connected again.
void QK_GS_GVX_Home::clearRequests()
{
    m_askToDance = 0;
    m_askToGoToFriendsPage = 0;
    m_askToGoToCrewsPage = 0;
    m_askToLeaveGameMode = 0;
}

void QK_GS_GVX_Home::setHappyHourExit(int play)
{
    const Actor* actor = m_wdg_happyHour.getActor();
    if (QK_UIWidgetGroup_HappyHours* happyHour = actor ? actor->GetComponent<QK_UIWidgetGroup_HappyHours>() : nullptr)
        happyHour->setPlayExitAnim(play);
}

EGSState_ReturnValue QK_GS_GVX_Home::gss_beforeEnter(f32)
{
    clearRequests();
    m_joiningSession = m_goingToFriendsPage = m_goingToCrewsPage = 0;
    m_leavingGameMode = 0;
    m_waitForMainLayer = 0;
    m_counter = 0;
    m_counterTime = 0.0;
    // Emptied before the lookups, so a widget absent from the page leaves an empty reference
    // instead of the one from an earlier visit.
    m_button_home = m_wdg_happyHour = m_friends_Btn = m_worldMap_Btn = ActorRef();
    if (Actor* friends = findPageChild("Friends_Btn"))
        m_friends_Btn = ActorRef(friends->getRef());
    if (Actor* worldMap = findPageChild("SessionList"))
        m_worldMap_Btn = ActorRef(worldMap->getRef());
    if (Actor* home = findPageChild("homebutton"))
        m_button_home = ActorRef(home->getRef());
    if (Actor* happyHour = findPageChild("happyhour"))
    {
        m_wdg_happyHour = ActorRef(happyHour->getRef());
        // Undoes the 1 set by gss_processTerminate on the last way out.
        setHappyHourExit(0);
    }
    GVX* module = GVX::getRunning();
    if (module)
        module->setBackToHomeTarget(GVX::ENode_Home);
    QK_GameModuleEvent_GVX_BeforeEnterState entered(int(GVX::ENode_Home));
    QK_GameModulesManager::broadcastToModules(entered);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Home::gss_processInit()
{
    gvxHomeSendUIEvent(GVX::s_DisplayQuitBtn);
    if (QK_UIPage* page = getPageComponent())
        page->playAnimOnWidgets(String8("UPDATE_BKG_WII"));
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Home::gss_process(f32)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // One action per step, in order of weight: hand over the exit, accept a request to leave, then
    // dance. With both requests set, leaving is taken and the dance branch is not reached. A dance
    // request whose connection is not ready stays set and is tried again on the next step.
    if (!m_waitForMainLayer && playlist && playlist->isConnected())
    {
        if (m_leavingGameMode)
        {
            m_leavingGameMode = 0;
            gvxHomeSendUIEvent(GVX::s_MainLayerExitId);
            m_waitForMainLayer = 1;
            QAN_LOG_INFO("GVX: home hands the exit to the main layer");
        }
        else if (m_askToLeaveGameMode)
            m_leavingGameMode = 1;
        else if (m_askToDance && isConnectionReady("waiting", 0))
        {
            if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            {
                tracking->processGVXAskToJoinSession();
                tracking->setGVXSessionAccess(ETrackingGVXSessionAccess_DanceNow);
            }
            activateConnection("waiting", 1, nullptr);
            QAN_LOG_INFO("GVX: home goes to dance");
            return EGSState_ReturnSuccess;
        }
        return EGSState_ReturnRunning;
    }
    // Reached while disconnected or after the exit was handed over; dropping the requests keeps an
    // old click from firing when the connection returns.
    clearRequests();
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GS_GVX_Home::gss_processTerminate()
{
    // gss_beforeLeave calls this as well, so it can run twice in one departure; setting the flag
    // again changes nothing.
    setHappyHourExit(1);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Home::gss_afterLeave(f32)
{
    QK_GameModuleEvent_GVX_AfterLeaveState left(int(GVX::ENode_Home));
    QK_GameModulesManager::broadcastToModules(left);
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_Home::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    if (ui->m_Tag == GVX::s_HomeFriendsId)
        m_askToGoToFriendsPage = 1;
    else if (ui->m_Tag == GVX::s_SessionJoinID)
    {
        // Once the player has asked to leave, a late click on join is ignored.
        if (!m_askToLeaveGameMode)
            m_askToDance = 1;
    }
    else if (ui->m_Tag == GVX::s_SessionAddFriendID)
        m_askToGoToCrewsPage = 1;
    else if (ui->m_Tag == GVX::s_SessionLeaveID)
    {
        // The leave button withdraws a pending dance and skips the request stage, so the next
        // connected step hands the exit over directly.
        m_askToDance = 0;
        m_leavingGameMode = 1;
    }
}

void QK_GS_GVX_Home::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    // Tested before the base class is called, so with input off neither of them handles the press.
    if (!canReceiveInput())
        return;
    QK_GS_GVX_SingleGSS::receiveInput(player, padType, value, action);
    const GVX* module = GVX::getRunning();
    // Back is tested first, so one action cannot both leave and dance. The drop counts as a dance
    // request only from player 0, with no exit under way and the cursor off the back button;
    // without a module the cursor counts as off it.
    if (module && module->checkInputsForBack(player, action.getId()))
        m_askToLeaveGameMode = 1;
    else if (player == PLAYER_0 && action == buttonDrop && !m_askToLeaveGameMode && !m_leavingGameMode &&
             !m_waitForMainLayer && !(module && module->m_cursorIsOverBackButton))
        m_askToDance = 1;
}

} // namespace QAN
