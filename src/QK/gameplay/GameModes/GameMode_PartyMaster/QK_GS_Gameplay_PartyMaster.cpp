/*
 * Fits the shared alternating-block screen to the party-master mode by handing the base class a
 * batch count, a stage name and the mode's own preparation and running states.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"

#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Prepare_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_PartyMaster, mId_Serialization)

void QK_GS_Gameplay_PartyMaster::createSceneBatches()
{
    createAlternateMapBatches(BATCH_COUNT);
}

void QK_GS_Gameplay_PartyMaster::createFlowConnections(QK_GM_FlowNode* node)
{
    // The base connections are made first, and "remote" joins them as one more exit.
    QK_GS_Gameplay_Base_Harlequin::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("remote"));
}

void QK_GS_Gameplay_PartyMaster::setupStateChains()
{
    // Uses the same count as createSceneBatches, so chains and batches agree.
    setupAlternatingChains(BATCH_COUNT, GENERIC_STAGE, new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_PartyMaster(),
                           new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_PartyMaster());
}

} // namespace QAN
