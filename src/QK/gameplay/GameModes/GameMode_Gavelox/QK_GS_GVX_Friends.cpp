/*
 * Switches the modules' background to the friends view when the main loop starts and back when it
 * ends, and gathers what the player asks for in between. UI events and back inputs both become 0/1
 * request flags. Each process step drops the requests to dance and to leave, so neither outlives
 * the next step. Entry clears the flags and looks the map widget up afresh, so nothing carries
 * over from an earlier visit.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Friends.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Friends, mId_GameplayMisc)

QK_UIWidgetGroupMenu_WorldMapNavigation* findWorldMapNavigation(const Actor* page)
{
    // The first child with the component wins; a null page, a reference without an actor or a page
    // without such a child ends in null.
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
            if (Actor* child = ActorRef(ref).getActor())
                if (auto* nav = child->GetComponent<QK_UIWidgetGroupMenu_WorldMapNavigation>())
                    return nav;
    return nullptr;
}

EGSState_ReturnValue QK_GS_GVX_Friends::gss_beforeEnter(f32)
{
    m_hideWorldMap = 1;
    m_askToDance = m_askToLeaveFriends = m_leavingFriends = m_backButtonDisplayed = m_popupDisplayed = 0;
    m_worldMapComponent = findWorldMapNavigation(getRelatedPage());
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Friends::gss_processInit()
{
    QK_GameModuleEvent_GVX_Background background(backgroundState_EnterFriend);
    QK_GameModulesManager::broadcastToModules(background);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processGVXFriendsEnter();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Friends::gss_process(f32)
{
    m_askToDance = 0;
    m_askToLeaveFriends = 0;
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GS_GVX_Friends::gss_processTerminate()
{
    // m_hideWorldMap is set again on each entry; while it is 0 the exit view is not sent and the
    // background stays as it is.
    if (m_hideWorldMap)
    {
        QK_GameModuleEvent_GVX_Background background(backgroundState_ExitFriend);
        QK_GameModulesManager::broadcastToModules(background);
    }
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_Friends::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == QK_GameModule_Gameplay_GVX::s_SessionJoinID)
        m_askToDance = 1;
    else if (ui && ui->m_Tag == QK_GameModule_Gameplay_GVX::s_SessionLeaveID)
        m_askToLeaveFriends = 1;
}

void QK_GS_GVX_Friends::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    QK_GS_GVX_SingleGSS::receiveInput(player, padType, value, action);
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    // The null test on the module must stay ahead of the call on it, since getRunning is not taken
    // for granted here.
    if (canReceiveInput() && m_backButtonDisplayed && !m_popupDisplayed && module &&
        module->checkInputsForBack(player, action.getId()))
        m_askToLeaveFriends = 1;
}

} // namespace QAN
