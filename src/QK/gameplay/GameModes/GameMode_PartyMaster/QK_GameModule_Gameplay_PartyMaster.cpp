/*
 * Runs the party game mode as a graph of screens and modules, and listens for events while in use.
 * Two flag-guarded helpers bind and unbind the listeners: UI events from init to terminate, and
 * the larger gameplay set from prepare to unprepare. The destructor calls both with false, which
 * covers a module destroyed without those closing steps. setupNodesFlow builds the graph, from the
 * dance and remote screens to the exits into the recap and the main menu, and its startup
 * configuration picks the nodes that begin active.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModule_Gameplay_PartyMaster.h"

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "core/memory/Memory.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_PartyMaster, mId_Serialization)

QK_GameModule_Gameplay_PartyMaster::~QK_GameModule_Gameplay_PartyMaster()
{
    // Both calls return at once when unprepare and terminate have already cleared the flags;
    // otherwise they release bindings that still name this object as the listener.
    registerPreparedEvents(false);
    registerUIEvents(false);
}

// The flag makes repeated calls harmless: a second call with the same value returns before
// bindEvent, so two init calls in a row bind the event once.
void QK_GameModule_Gameplay_PartyMaster::registerUIEvents(bool on)
{
    if (on == m_uiEventsRegistered)
        return;
    m_uiEventsRegistered = on;
    bindEvent(QK_GameModulesManager::getptr(), QK_UIEventBase::GetClassCRCStatic(), this, on);
}

// One flag stands for the whole set, so these events are bound and released together. The same
// list serves both directions, which means an event added to the array is also released without
// further work.
void QK_GameModule_Gameplay_PartyMaster::registerPreparedEvents(bool on)
{
    if (on == m_preparedEventsRegistered)
        return;
    m_preparedEventsRegistered = on;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const u32 events[] = {
            QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginSequence::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndSequence::GetClassCRCStatic(),
            QK_EventRegistrationReply::GetClassCRCStatic(),
            QK_EventUnregistration::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_SetChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_lastChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndMap::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_StartMap::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_NoChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_PreparePreview::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_IsReady::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_InputChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_SendAnim::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_HideNextMove::GetClassCRCStatic(),
    };
    for (u32 crc : events)
        bindEvent(modules, crc, this, on);
    // The move feedback comes from the move interface instead of the modules manager, so it cannot
    // go through the loop above.
    bindEvent(QK_MoveInterface::get(), QK_EventMoveFeedback::GetClassCRCStatic(), this, on);
    // The array's 22 entries plus the move feedback make 23. Adding or removing an entry without
    // changing PREPARED_EVENT_COUNT stops the build.
    static_assert(std::size(events) + 1 == PREPARED_EVENT_COUNT);
}

void QK_GameModule_Gameplay_PartyMaster::init()
{
    QK_GameModule::init();
    registerUIEvents(true);
}

// Besides withdrawing its registration, the module ends like the other
// dance modules: the base steps put its nodes and status back.
void QK_GameModule_Gameplay_PartyMaster::terminate()
{
    // Unbinding comes before the base teardown, the reverse of the order in init.
    registerUIEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_PartyMaster::prepare(int config)
{
    QK_GameModule::prepare(config);
    registerPreparedEvents(true);
}

// The gameplay events stay bound while the base unprepares, so one broadcast during that step can
// still arrive; prepare likewise binds them only after the base is done.
void QK_GameModule_Gameplay_PartyMaster::unprepare()
{
    QK_GameModule::unprepare();
    registerPreparedEvents(false);
}

// Counts activations in the player recap tag: a nonzero value adds one on each call, zero adds
// nothing. Without a tag collection only the count is skipped; the base call runs either way.
void QK_GameModule_Gameplay_PartyMaster::activate(int on)
{
    if (on)
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            *tags->tagPlayerRecap.m_NUPM += 1;
    QK_GameModule::activate(on);
}

// Nodes are placed first, because the connections and the startup list refer to them by slot
// index. The flow is sized to 8, but slots 2 and 3 get no node here.
void QK_GameModule_Gameplay_PartyMaster::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Gameplay, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                        "PartyMaster_Gameplay", this, makeGameScreen<QK_GS_Gameplay_PartyMaster>()));
    setFlowNode(ENode_RemoteGameplay,
                new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("PartyMaster_RemoteGameplay", this,
                                                                      makeGameScreen<QK_GS_PartyMaster_Remote>()));
    // The HUD and pause screens are the module manager's; a slot whose
    // screen is not built stays empty.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
            setFlowNode(ENode_HUD, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("PartyMaster_HUD", this, hud));
        if (QK_GameScreen* pause = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Pause))
            setFlowNode(ENode_Pause, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("PartyMaster_Pause", this, pause));
    }
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc)
                                    QK_GM_FlowNodeModule("PartyMaster_Quit", this, EGameModule_Recap, 0, 1));
    setFlowNode(ENode_PauseQuit, new (MemoryId::mId_GameplayMisc)
                                         QK_GM_FlowNodeModule("PartyMaster_PauseQuit", this, EGameModule_MainMenu, 3, 0));
    // The two exits hang from different screens: "next" from the dance leads to the recap, while
    // "next" from the pause screen leads to the main menu.
    connectFlowNodes(ENode_Gameplay, ENode_Quit, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Pause, ENode_PauseQuit, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous");
    // The cast also covers a HUD slot that was left empty above.
    if (auto* hud = DynamicCast<QK_GM_FlowNodeScreen>(getFlowNode(ENode_HUD)))
        hud->setAutoPrepare(0);
    // The remote screen has no connection above, so this list is what starts it. The pause and
    // quit nodes are left out, since connections lead to them.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Gameplay);
    getStartupConfig(0).addActiveNodeAtstart(ENode_HUD);
    getStartupConfig(0).addActiveNodeAtstart(ENode_RemoteGameplay);
    applyStartupConfig(0);
}

} // namespace QAN
