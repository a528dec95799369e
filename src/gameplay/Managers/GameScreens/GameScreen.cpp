/*
 * Frees what a game screen owns when it is destroyed: first its initialization parameters, then
 * its scene config, where set.
 */
#include "gameplay/Managers/GameScreens/GameScreen.h"

#include "core/memory/Memory.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

namespace QAN
{

GameScreen::~GameScreen()
{
    if (m_initializationParams)
        deleteCategory(m_initializationParams);
    m_initializationParams = nullptr;
    if (m_sceneConfig)
        deleteCategory(m_sceneConfig);
    m_sceneConfig = nullptr;
}

} // namespace QAN
