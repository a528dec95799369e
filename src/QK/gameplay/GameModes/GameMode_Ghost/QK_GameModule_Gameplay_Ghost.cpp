/*
 * Builds the three-node flow of the ghost mode: the gameplay screen, the HUD beside it, and a quit
 * node that leads on to the recap module. init and the destructor form a pair around the song's
 * events, both going through the classic mode's registerGameplayEvents with the same
 * m_eventsRegistered flag. setupNodesFlow sizes the node table first, then fills its slots, links
 * them by name and finally applies the startup configuration.
 */
#include "QK/gameplay/GameModes/GameMode_Ghost/QK_GameModule_Gameplay_Ghost.h"

#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Ghost, mId_Serialization)

QK_GameModule_Gameplay_Ghost::~QK_GameModule_Gameplay_Ghost()
{
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, false);
}

void QK_GameModule_Gameplay_Ghost::init()
{
    QK_GameModule::init();
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, true);
}

void QK_GameModule_Gameplay_Ghost::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Gameplay, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(
                                        "Ghost_Gameplay", this, makeGameScreen<QK_GS_GVX_Gameplay_Ghost>()));
    // The shared HUD; its slot stays empty when the screen is not built.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
            setFlowNode(ENode_HUD, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Ghost_HUD", this, hud));
    // The quit node holds no screen of its own; it names EGameModule_Recap as the module to go to.
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc)
                                    QK_GM_FlowNodeModule("Ghost_Quit", this, EGameModule_Recap, 0, 1));
    connectFlowNodes(ENode_Gameplay, ENode_Quit, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Gameplay, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous");
    // Only the gameplay node starts active; the HUD and quit nodes are reached through the "hud"
    // and "next" connections.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Gameplay);
    applyStartupConfig(0);
}

} // namespace QAN
