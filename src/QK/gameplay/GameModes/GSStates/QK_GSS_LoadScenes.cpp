/*
 * Fills a batch with scene paths, starts the load in init(), and holds its chain in process()
 * until onLoadDone() reports that same batch. m_batchLoaded is what links the callback to the
 * wait.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "core/Log.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_LoadScenes::init()
{
    // Cleared before load(), so a report arriving from inside that call is kept.
    m_batchLoaded = 0;
    if (!m_sceneBatch)
        return EGSState_ReturnSuccess;
    for (const Path& path : m_scenesPath)
    {
        if (path.isEmpty())
        {
            // Not reset by init(), so several empty paths, or entering the state again, give a
            // single warning.
            if (!m_emptyPathReported)
                QAN_LOG_WARNING("screens: batch \"%s\" names an empty scene path; it is left out",
                                m_sceneBatch->m_name.cStr());
            m_emptyPathReported = true;
            continue;
        }
        m_sceneBatch->addScene(path);
    }
    m_sceneBatch->load();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_LoadScenes::process(f32 /*dt*/)
{
    return m_batchLoaded ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_LoadScenes::cancel()
{
    if (m_sceneBatch)
        m_sceneBatch->release(1);
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

void QK_GSS_LoadScenes::onLoadDone(QK_ScenesBatch* batch)
{
    if (batch != m_sceneBatch || m_batchLoaded)
        return;
    // The status changes before the flag is set, so process() cannot finish on a screen that has
    // not moved yet.
    if (m_statusOnLoad != NO_STATUS_ON_LOAD && m_gameScreen)
        m_gameScreen->changeStatus(m_statusOnLoad);
    m_batchLoaded = 1;
}

} // namespace QAN
