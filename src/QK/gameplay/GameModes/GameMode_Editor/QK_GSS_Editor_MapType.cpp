/*
 * Waits until the batch has finished loading, because the configuration is read from its root
 * scene. It then hands that configuration to the module and arms the leave chain for the default
 * map.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_MapType.h"

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor_MapType::process(f32)
{
    if (!m_sceneBatch || m_sceneBatch->checkLoadings() != EGSLoadingStatus_Loaded)
        return EGSState_ReturnRunning;
    checkMapType();
    return EGSState_ReturnSuccess;
}

void QK_GSS_Editor_MapType::checkMapType()
{
    World* world = m_sceneBatch ? m_sceneBatch->m_world : nullptr;
    Scene* root = world ? world->getRootScene() : nullptr;
    if (!root)
        return;
    // A configuration of another type gives null here, which the default state treats as no score,
    // HUD or cursors.
    if (m_gameModuleEditor)
        m_gameModuleEditor->m_sceneConfig =
            DynamicCast<QK_MapSceneConfig>(root->m_sceneConfigs.getCurrentSceneConfigMutable());
    if (m_gameScreen)
    {
        // The screen sets both chains to EGSStatus_None at setup; this one now starts on the leave
        // status.
        m_gameScreen->setChainStartingStatus("LeaveToDefault", EGSStatus_Leave, 1);
        m_gameScreen->setChainStartingStatus("LeaveToSong", EGSStatus_None, 1);
    }
}

} // namespace QAN
