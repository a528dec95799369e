/*
 * Holds the chain while the conductor uses the screen, then releases the batches in one pass.
 * init() restarts the wait clock and allows a new report.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_UnloadScenes::init()
{
    // Negative means no wait has begun, as 0.0 can be a real reading.
    m_waitStart = -1.0;
    m_reported = false;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_UnloadScenes::process(f32 /*dt*/)
{
    if (m_gameScreen && m_gameScreen->isUsedByConductor())
    {
        SystemAdapter* system = SystemAdapter::getptr();
        const f64 now = system ? system->getTime() : 0.0;
        // The first busy call only notes the time: begun at 5.0, the wait is reported by the first
        // call at 15.0 or later.
        if (m_waitStart < 0.0)
            m_waitStart = now;
        else if (!m_reported && now - m_waitStart >= REPORT_AFTER_SECONDS)
        {
            m_reported = true;
            QAN_LOG_WARNING("screens: the conductor still plays from scenes due to be unloaded after %.0f s; waiting on",
                            now - m_waitStart);
        }
        return EGSState_ReturnRunning;
    }
    for (QK_ScenesBatch* batch : m_sceneBatches)
        if (batch)
            batch->release(1);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
