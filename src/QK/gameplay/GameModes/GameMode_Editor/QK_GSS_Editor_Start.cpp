/*
 * Waits for a map request, then passes its path to the batch, which loads it as a single scene.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Start.h"

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "core/Log.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor_Start::process(f32)
{
    GameManager* game = GameManager::s_instance;
    if (!game || !game->getLoadMapRequested())
        return EGSState_ReturnRunning;
    const Path map = game->getNextMapToLoad();
    QAN_LOG_INFO("editor: loading map '%s'", map.toString8().cStr());
    if (m_sceneBatch)
        m_sceneBatch->loadSingleScene(map);
    // The reset check polls this same request, so leaving it set would restart the editor for the
    // map just loaded.
    game->invalidateMapLoadRequest();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
