/*
 * Sets up the card screen that comes before each demonstration song. It makes a scene batch of its
 * own and loads one UI scene, named by the configuration, into it; entering the screen then
 * selects no menu music. The main loop waits for the song screen behind the attract connection to
 * be prepared, activates that connection and deactivates this screen, so the song is made ready
 * while the card is active.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Transition.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Transition.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_AttractMode_Transition, mId_GameplayMisc)

void QK_GS_AttractMode_Transition::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("attract"));
}

void QK_GS_AttractMode_Transition::createSceneBatches()
{
    QK_GS_Gameplay_Base::createSceneBatches();
    // The chain setup fetches this batch again by the same ATTRACT_BATCH key, so the batches have
    // to be created before the chains.
    createSceneBatch<QK_ScenesBatch>(ATTRACT_BATCH, View::MASKID_ALL, 0);
}

void QK_GS_AttractMode_Transition::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatch<QK_ScenesBatch>(ATTRACT_BATCH));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a configuration the load state still joins the chain, but with no scene path added.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(UI_SCENE));
    // Init has no separate step to move the screen on, as Prepare and Enter do; the status to
    // reach is given to the load state instead.
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("Enter",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_AttractMode_Transition());
    // Placed after the waiting state, so the connection is activated only once it has been seen as
    // PrepareReady. A chain finishes at most one state per frame, so waiting, activating and
    // deactivating take at least three frames.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "attract", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // No connection is activated here, since the main loop has already activated attract before
    // deactivating the screen.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
