/*
 * Serves map load requests for as long as the state runs, using the screen's batch 0. process
 * takes the request from the engine's game manager and starts the load, onLoadDone then activates
 * the screen's flow node, and terminate releases the batch. The HUD connection is compared with
 * the loaded scene on each call of process.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutoloadMap.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_AutoloadMap::process(f32)
{
    QK_ScenesBatch* batch = m_gameScreen ? m_gameScreen->getSceneBatchAt(0) : nullptr;
    GameManager* game = GameManager::s_instance;
    // Without a batch the request is not cleared, so it is tried again on the next call.
    if (game && game->getLoadMapRequested() && batch)
    {
        batch->loadSingleScene(game->getNextMapToLoad());
        // Cleared once handed over, or the same map would be loaded again on each call.
        game->invalidateMapLoadRequest();
    }
    if (m_gameScreen && m_gameScreen->isConnectionReady("hud", 1))
    {
        World* world = batch ? batch->m_world : nullptr;
        Scene* root = world ? world->getRootScene() : nullptr;
        const bool mapConfig =
            root && DynamicCast<QK_MapSceneConfig>(root->m_sceneConfigs.getCurrentSceneConfigMutable()) != nullptr;
        // Acts only on a difference, so the connection is not activated anew each frame. With no
        // world or root scene mapConfig is false, which turns an active HUD off.
        if (mapConfig != m_gameScreen->isConnectionActive("hud"))
            m_gameScreen->activateConnection("hud", mapConfig ? 1 : 0, nullptr);
    }
    return EGSState_ReturnRunning;
}

void QK_GSS_AutoloadMap::onLoadDone(QK_ScenesBatch* batch)
{
    if (!m_gameScreen || batch != m_gameScreen->getSceneBatchAt(0))
        return;
    if (QK_GM_FlowNode* node = m_gameScreen->getCurrentGMAttach().m_flowNode)
        node->activate(1, nullptr);
}

EGSState_ReturnValue QK_GSS_AutoloadMap::terminate()
{
    if (QK_ScenesBatch* batch = m_gameScreen ? m_gameScreen->getSceneBatchAt(0) : nullptr)
        batch->release(1);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
