/*
 * Runs the battle as a graph of screen and module nodes, and listens to the events that drive it.
 * setupNodesFlow creates the nodes, picks the ones active at the start and joins them by named
 * connections. Two groups of events are bound separately: the UI events from init to terminate,
 * the battle's flow events from prepare to unprepare. A flag for each group keeps a repeated call
 * from binding or unbinding twice, which lets the destructor switch both off whatever was called
 * before.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Recap_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Transition_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "core/memory/Memory.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Battle, mId_Serialization)

QK_GameModule_Gameplay_Battle::~QK_GameModule_Gameplay_Battle()
{
    // Covers a module destroyed without unprepare or terminate. After a normal shutdown both flags
    // are already false and these calls return at once.
    registerBattleEvents(false);
    registerUIEvents(false);
}

void QK_GameModule_Gameplay_Battle::setScoreResult(const unsigned int scores[2])
{
    m_sScoreResult[0] = scores[0];
    m_sScoreResult[1] = scores[1];
}

void QK_GameModule_Gameplay_Battle::registerUIEvents(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Returns before the flag changes, so a call made while a manager is absent leaves the state
    // as it was and a later call can still do the work.
    if (!modules || !QK_MoveInterface::get() || on == m_uiEventsRegistered)
        return;
    m_uiEventsRegistered = on;
    const u32 events[] = {QK_UIEventBase::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                          QK_UIEventThumbnailSelected::GetClassCRCStatic()};
    for (u32 crc : events)
    {
        if (on)
            modules->registerEvent(crc, this);
        else
            modules->unregisterEvent(crc, this);
    }
}

// The battle's flow events reach the module, and through its nodes the
// screens' running states, only while a battle is prepared.
void QK_GameModule_Gameplay_Battle::registerBattleEvents(bool on)
{
    if (on == m_battleEventsRegistered)
        return;
    // Unlike the UI group, the flag flips before the broadcasters are looked up: it records what
    // was asked for, and bind decides for each broadcaster.
    m_battleEventsRegistered = on;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_TimelineManager* timelines = QK_TimelineManager::get();
    QK_MoveInterface* moves = QK_MoveInterface::get();
    auto bind = [&](EventBroadcaster* from, u32 crc) {
        // Each broadcaster is tested on its own, so an absent timeline manager doesn't stop the
        // module from hearing the modules manager.
        if (!from)
            return;
        if (on)
            from->registerEvent(crc, this);
        else
            from->unregisterEvent(crc, this);
    };
    // Binding and unbinding walk the same list, so an event added here is also released in
    // unprepare. HudAssetReady is not among the events bound in this method.
    const u32 flow[] = {QK_GameModuleEvent_Battle_RoundStart::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_RoundStop::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_PrepareNextRound::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_TransitionStart::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_TransitionStop::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_PrepareNextTransition::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_Call_TransitionPage::GetClassCRCStatic(),
                        QK_GameModuleEvent_Battle_End_TransitionPage::GetClassCRCStatic()};
    for (u32 crc : flow)
        bind(modules, crc);
    // These two come from other broadcasters than the rest: the end of a move clip from the
    // timeline manager, move feedback from the move interface.
    bind(timelines, QK_EventMoveClip_End::GetClassCRCStatic());
    bind(moves, QK_EventMoveFeedback::GetClassCRCStatic());
    bind(modules, QK_EventRegistrationReply::GetClassCRCStatic());
    bind(modules, QK_EventUnregistration::GetClassCRCStatic());
    bind(modules, QK_GameModuleEvent_Battle_Call_EndTransitionSound::GetClassCRCStatic());
    bind(modules, QK_GameModuleEvent_Battle_Call_BattleEnd::GetClassCRCStatic());
}

void QK_GameModule_Gameplay_Battle::init()
{
    QK_GameModule::init();
    registerUIEvents(true);
}

void QK_GameModule_Gameplay_Battle::terminate()
{
    // Stops the UI events before the base class tears the module down, so none arrives at a module
    // that is half terminated.
    registerUIEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_Battle::prepare(int config)
{
    QK_GameModule::prepare(config);
    // Bound after the base class has prepared, so no flow event reaches the module before that is
    // done.
    registerBattleEvents(true);
}

void QK_GameModule_Gameplay_Battle::unprepare()
{
    QK_GameModule::unprepare();
    // Comes after the base call, so the module still hears flow events, the battle's end among
    // them, while the base class unprepares.
    registerBattleEvents(false);
}

void QK_GameModule_Gameplay_Battle::activate(int on)
{
    // Counts a battle on activation only; deactivating passes straight to the base class. Each new
    // activation adds 1, so a module activated twice counts two.
    if (on)
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            *tags->tagPlayerRecap.m_NUBAT += 1;
    QK_GameModule::activate(on);
}

void QK_GameModule_Gameplay_Battle::setupNodesFlow()
{
    // The enum runs from 0 without gaps, so ENode_Count, 7, is the number of nodes. A new node
    // goes before it to keep that true.
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Gameplay, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                        "Battle_Gameplay", this, makeGameScreen<QK_GS_Gameplay_Battle>()));
    // Both screen nodes carry one name: nothing looks them up by name.
    setFlowNode(ENode_Transition, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                          "Battle_Gameplay", this, makeGameScreen<QK_GS_Transition_Battle>()));
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        // The HUD and pause screens are shared ones owned outside this module, so they are fetched
        // here where the battle's own screens are made. When one is absent its node is not set.
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
        {
            auto* node = new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Battle_HUD", this, hud);
            node->setAutoPrepare(0);
            setFlowNode(ENode_HUD, node);
        }
        if (QK_GameScreen* pause = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Pause))
            setFlowNode(ENode_Pause, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Battle_Pause", this, pause));
    }
    setFlowNode(ENode_Recap, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                     "Battle_Recap", this, makeGameScreen<QK_GS_Recap_Battle>()));
    // Both quit nodes lead to the main menu. They stay separate because they are reached from
    // different screens, the recap and the pause, and carry different arguments.
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc)
                                    QK_GM_FlowNodeModule("Battle_Quit", this, EGameModule_MainMenu, 1, 1));
    setFlowNode(ENode_PauseQuit, new (MemoryId::mId_GameplayMisc)
                                         QK_GM_FlowNodeModule("Pause_Quit", this, EGameModule_MainMenu, 3, 0));
    // Gameplay, HUD and transition start together. The transition screen has no connection below,
    // so this is the one place that brings it up; pause, recap and the quit nodes are reached
    // through connections.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Gameplay);
    getStartupConfig(0).addActiveNodeAtstart(ENode_HUD);
    getStartupConfig(0).addActiveNodeAtstart(ENode_Transition);
    applyStartupConfig(0);
    // The names are per source node: "next" leads from gameplay to the recap, from the recap to
    // the main menu and from the pause to its own quit node.
    connectFlowNodes(ENode_Gameplay, ENode_Recap, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous");
    connectFlowNodes(ENode_Pause, ENode_PauseQuit, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Recap, ENode_Quit, EGMFlowConnection_OneWay, "next", "previous");
}

} // namespace QAN
