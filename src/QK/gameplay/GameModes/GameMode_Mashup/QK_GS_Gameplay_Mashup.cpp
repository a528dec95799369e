/*
 * Sets up the mash-up screen by handing BATCH_COUNT and the stage name to the alternating-block
 * helpers of the harlequin base, with the shared preparation state and the mash-up's own running
 * state.
 */
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Prepare_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GSS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Mashup, mId_Serialization)

void QK_GS_Gameplay_Mashup::createSceneBatches()
{
    createAlternateMapBatches(BATCH_COUNT);
}

void QK_GS_Gameplay_Mashup::createFlowConnections(QK_GM_FlowNode* node)
{
    // The base's connections go in first; "liveControl" is added on top of them.
    QK_GS_Gameplay_Base_Harlequin::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("liveControl"));
}

void QK_GS_Gameplay_Mashup::setupStateChains()
{
    setupAlternatingChains(BATCH_COUNT, GENERIC_STAGE, new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_Base_Harlequin(),
                           new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Mashup());
}

} // namespace QAN
