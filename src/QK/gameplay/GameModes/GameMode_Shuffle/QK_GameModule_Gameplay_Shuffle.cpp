/*
 * Lays out the non-stop shuffle as a graph of five nodes. The module starts on the transition
 * screen, which leads to the song; the song leads back to the transition, so the two alternate
 * without a results screen. The HUD and the pause menu hang off the song, and the pause menu leads
 * out to the main menu module. Gameplay events are registered through the classic module's helper
 * and taken back in the destructor.
 */
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GameModule_Gameplay_Shuffle.h"

#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle_Transition.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Shuffle, mId_Serialization)

QK_GameModule_Gameplay_Shuffle::~QK_GameModule_Gameplay_Shuffle()
{
    // Mirrors the registration in init(), with the same flag handed over, so this module does not
    // stay registered after its destruction.
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, false);
}

void QK_GameModule_Gameplay_Shuffle::init()
{
    QK_GameModule::init();
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, true);
}

void QK_GameModule_Gameplay_Shuffle::setupNodesFlow()
{
    // The slots are sized before a node is set; a new ENode value has to stay below ENode_Count.
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Gameplay, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                        "Shuffle_Gameplay", this, makeGameScreen<QK_GS_Gameplay_Shuffle>()));
    setFlowNode(ENode_Transition, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                          "Shuffle_Transition", this,
                                          makeGameScreen<QK_GS_Gameplay_Shuffle_Transition>()));
    // The shared pause and HUD screens; a slot whose screen is not built
    // stays empty.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        if (QK_GameScreen* pause = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Pause))
            setFlowNode(ENode_Pause, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Shuffle_Pause", this, pause));
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
            setFlowNode(ENode_HUD, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Shuffle_HUD", this, hud));
    }
    // Not another round of the shuffle: this node leads to the main menu module.
    setFlowNode(ENode_Restart, new (MemoryId::mId_GameplayMisc)
                                       QK_GM_FlowNodeModule("Shuffle_Restart", this, EGameModule_MainMenu, 3, 0));
    // Two ways, because the transition follows "next" to the song and the song's Leave chain
    // follows "previous" back.
    connectFlowNodes(ENode_Transition, ENode_Gameplay, EGMFlowConnection_TwoWays, "next", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_Pause, EGMFlowConnection_OneWay, "pause", "previous");
    connectFlowNodes(ENode_Pause, ENode_Restart, EGMFlowConnection_OneWay, "next", "previous");
    // Starting on the transition rather than the song gives the first song the same wait for
    // preparation as the later ones.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Transition);
    applyStartupConfig(0);
}

} // namespace QAN
