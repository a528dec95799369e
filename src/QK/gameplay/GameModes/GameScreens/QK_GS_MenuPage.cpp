/*
 * Builds the whole life of a menu screen from the names and flags given by a derived class.
 * setupStateChains fills each chain in running order and calls the virtual hooks at fixed points
 * between the common states, so a derived screen adds steps without rebuilding the chains.
 * m_loadWhilePrepared chooses whether the scenes load in Init or in Prepare, and must be set
 * before the chains are built, as must m_delayActivation.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

// The pointers are stored, not copied, so the strings and the connection list must outlive the
// screen.
QK_GS_MenuPage::QK_GS_MenuPage(const char* batchName, const char* sceneKey, const char* pageName,
                               const char* const* connections, int fullLoad)
    : m_batchName(batchName), m_sceneKey(sceneKey), m_pageName(pageName), m_extraConnections(connections),
      m_fullLoad(fullLoad)
{
}

void QK_GS_MenuPage::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>(m_batchName, View::MASKID_ALL, m_fullLoad);
}

void QK_GS_MenuPage::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    // A null list means no connections beyond those the base declares.
    if (!node || !m_extraConnections)
        return;
    for (const char* const* name = m_extraConnections; *name; ++name)
        node->addConnection(StringID(*name));
}

QK_GSState* QK_GS_MenuPage::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_UpdatePage();
}

void QK_GS_MenuPage::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a configuration the load state is still added to its chain, but with no scene path.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(m_sceneKey));
    if (m_loadWhilePrepared)
    {
        // Nothing is loaded in Init here, so a plain state moves the screen on. The load state in
        // Prepare gets no status of its own, because the hook's states must still run before the
        // screen reports itself prepared.
        addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
        addStateToChain("Prepare", load);
    }
    else
    {
        load->m_statusOnLoad = EGSStatus_InitReady;
        addStateToChain("Init", load);
    }
    // Placed after either way of loading, so the states added here run once the load state is
    // done.
    addPrepareStates();
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addEnterStates();
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(m_delayActivation));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Calls the virtual makePageState during setup; the state it returns is handed to the chain,
    // so an override must return a new one each time.
    addStateToChain("ActiveMainLoop", makePageState());
    addActiveStates();
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addLeaveStates();
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addUnprepareStates();
    // Mirrors the load in Prepare. The unload follows the hook's states, which can therefore still
    // use the scenes, and precedes the final change of status.
    if (m_loadWhilePrepared)
    {
        auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
        unload->m_sceneBatches.push_back(getSceneBatchAt(0));
        addStateToChain("Unprepare", unload);
    }
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
