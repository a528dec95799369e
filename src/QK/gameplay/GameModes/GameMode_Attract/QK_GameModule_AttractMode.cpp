/*
 * Builds the demonstration's flow as three nodes. Song and card are linked both ways, so they take
 * turns, and only the song node has a link to the exit, which hands over to the main menu's title
 * configuration.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GameModule_AttractMode.h"

#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Map.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Transition.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_AttractMode, mId_Serialization)

void QK_GameModule_AttractMode::activate(int on)
{
    // Nobody plays: no cursor shows over the demonstration.
    if (on)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->enableAllCursors(0);
    // The base runs for entering and leaving alike; only entering touches the cursors.
    QK_GameModule::activate(on);
}

void QK_GameModule_AttractMode::setupNodesFlow()
{
    // The count goes in first, because the nodes below are set and linked by their enum value.
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Gameplay, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                        "Attract_Gameplay", this, makeGameScreen<QK_GS_AttractMode_Map>()));
    setFlowNode(ENode_Transition, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                          "Attract_Transition", this, makeGameScreen<QK_GS_AttractMode_Transition>()));
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule(
                                    "Attract_Quit", this, EGameModule_MainMenu, MAIN_MENU_TITLE_CONFIG, 1));
    connectFlowNodes(ENode_Gameplay, ENode_Transition, EGMFlowConnection_TwoWays, "transition", "attract");
    connectFlowNodes(ENode_Gameplay, ENode_Quit, EGMFlowConnection_OneWay, "quit", "previous");
    // The card comes up first, so the first song is prepared behind it just like the later ones.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Transition);
    applyStartupConfig(0);
}

} // namespace QAN
