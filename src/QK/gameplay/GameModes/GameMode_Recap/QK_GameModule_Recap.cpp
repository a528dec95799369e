/*
 * Builds the flow graph that runs after a dance and subscribes the module to its events. init()
 * registers the events, and terminate() or the destructor drops them, with one flag recording
 * which state holds. setupNodesFlow() creates the nodes, names a start node for each startup
 * configuration, then links them by connection name. From the entry choice the flow goes to one of
 * two recap screens, both lead to the quit choice, and that ends in a node for another module.
 */
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_EnterChoice.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_QuitChoice.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Recap, mId_Serialization)

namespace QK_GameModule_RecapImpl
{

// The recap's events, in the order they are registered; the menu events
// whose classes are not built yet are registered by name.
u32 eventClass(u32 index)
{
    // An index past the last case gives 0, so a new event needs a new case and a higher
    // kEventCount.
    switch (index)
    {
    case 0: return QK_UIEventBase::GetClassCRCStatic();
    case 1: return QK_UIEventWidgetValidated::GetClassCRCStatic();
    case 2: return classCRC("QK_UIEventCoverSelected");
    case 3: return classCRC("QK_UIArrowSelected");
    case 4: return classCRC("QK_UICoachSelected");
    case 5: return classCRC("QK_UIEventThumbnailSelected");
    case 6: return classCRC("QK_UIEventAlbumSelected");
    case 7: return QK_TriggerVortaReward::GetClassCRCStatic();
    default: return 0;
    }
}
// Must equal the number of cases above: a smaller value leaves the last events out, a larger one
// passes class 0 to the manager.
constexpr u32 kEventCount = 8;

} // namespace QK_GameModule_RecapImpl

QK_GameModule_Recap::~QK_GameModule_Recap()
{
    // Covers a module destroyed without terminate(); after terminate() the flag is already false
    // and the call returns at once.
    registerEvents(false);
}

void QK_GameModule_Recap::registerEvents(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The flag changes only when there is a manager to tell, so a call made without one can be
    // repeated later and still take effect. A repeated call with the same value does nothing.
    if (!modules || on == m_eventsRegistered)
        return;
    m_eventsRegistered = on;
    // The same list serves both directions, so exactly what was registered is unregistered.
    for (u32 i = 0; i < QK_GameModule_RecapImpl::kEventCount; ++i)
    {
        if (on)
            modules->registerEvent(QK_GameModule_RecapImpl::eventClass(i), this);
        else
            modules->unregisterEvent(QK_GameModule_RecapImpl::eventClass(i), this);
    }
}

void QK_GameModule_Recap::init()
{
    QK_GameModule::init();
    registerEvents(true);
}

void QK_GameModule_Recap::terminate()
{
    // The reverse of init(): the events go first, while the base class is still set up.
    registerEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Recap::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Score, new (MemoryId::mId_GameplayMisc)
                                     QK_GM_FlowNodeScreen("Recap_Score", this, makeGameScreen<QK_GS_Recap>()));
    setFlowNode(ENode_Sweat, new (MemoryId::mId_GameplayMisc)
                                     QK_GM_FlowNodeScreen("Recap_Sweat", this, makeGameScreen<QK_GS_Sweat_Recap>()));
    setFlowNode(ENode_NextSong, new (MemoryId::mId_GameplayMisc)
                                        QK_GM_FlowNodeModule("Recap_NextSong", this, EGameModule_MainMenu, 4, 1));
    setFlowNode(ENode_EnterChoice, new (MemoryId::mId_GameplayMisc)
                                           QK_GameModule_Recap_EnterChoice("Recap_EnterChoice", this));
    setFlowNode(ENode_QuitChoice, new (MemoryId::mId_GameplayMisc)
                                          QK_GameModule_Recap_QuitChoice("Recap_QuitChoice", this));
    setFlowNode(ENode_QuitToMain, new (MemoryId::mId_GameplayMisc)
                                          QK_GM_FlowNodeModule("Recap_QuitToMain", this, EGameModule_MainMenu, 1, 1));
    setFlowNode(ENode_QuitToGvx, new (MemoryId::mId_GameplayMisc)
                                         QK_GM_FlowNodeModule("Recap_QuitToGvx", this, EGameModule_GP_Gavelox, 2, 1));
    // Configuration 0 decides at the entry choice, 1 goes straight to the fitness recap, and 2 to
    // the next song. No connection below touches ENode_NextSong, so in this graph configuration 2
    // is its way in.
    getStartupConfig(0).addActiveNodeAtstart(ENode_EnterChoice);
    getStartupConfig(1).addActiveNodeAtstart(ENode_Sweat);
    getStartupConfig(2).addActiveNodeAtstart(ENode_NextSong);
    // The names must be the constants that the choice nodes add in their constructors and pick in
    // prepare(). For example, a free workout picks "toSweat", which starts ENode_Sweat, whose
    // "Quit" then leads to the quit choice.
    connectFlowNodes(ENode_EnterChoice, ENode_Score, EGMFlowConnection_OneWay, s_ToScore, "previous");
    connectFlowNodes(ENode_EnterChoice, ENode_Sweat, EGMFlowConnection_OneWay, s_ToSweat, "previous");
    // The two recap screens leave under different names, "next" and "Quit", but meet in the same
    // quit choice.
    connectFlowNodes(ENode_Score, ENode_QuitChoice, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Sweat, ENode_QuitChoice, EGMFlowConnection_OneWay, "Quit", "previous");
    connectFlowNodes(ENode_QuitChoice, ENode_QuitToMain, EGMFlowConnection_OneWay, s_ToMain, "previous");
    connectFlowNodes(ENode_QuitChoice, ENode_QuitToGvx, EGMFlowConnection_OneWay, s_ToGvx, "previous");
    applyStartupConfig(0);
}

} // namespace QAN
