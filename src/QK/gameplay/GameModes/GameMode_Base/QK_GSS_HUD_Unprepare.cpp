/*
 * Releases the specific HUD batch, which the prepare state fills, when the state is entered;
 * without a screen or batch it does nothing and still succeeds.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Unprepare.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_HUD_Unprepare::init()
{
    if (m_gameScreen)
        if (QK_ScenesBatch_Layers* batch =
                m_gameScreen->getSceneBatch<QK_ScenesBatch_Layers>(String8(QK_GS_HUD::SPECIFIC_BATCH)))
            batch->release(1);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
