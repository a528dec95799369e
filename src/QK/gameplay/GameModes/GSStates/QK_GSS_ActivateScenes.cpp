/*
 * Passes one activation status to the listed scenes batches when the state starts.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ActivateScenes.h"

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ActivateScenes::init()
{
    for (QK_ScenesBatch* batch : m_sceneBatches)
        if (batch)
            batch->activate(m_activationStatus);
    return EGSState_ReturnSuccess;
}

bool QK_GSS_ActivateScenes::addSceneBatch(QK_ScenesBatch* batch)
{
    // Keeps a batch from being listed, and so activated, twice. A null can be listed; init skips
    // it.
    for (QK_ScenesBatch* listed : m_sceneBatches)
        if (listed == batch)
            return false;
    m_sceneBatches.push_back(batch);
    return true;
}

} // namespace QAN
