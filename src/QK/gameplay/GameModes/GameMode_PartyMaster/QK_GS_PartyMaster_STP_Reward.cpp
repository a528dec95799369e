/*
 * Puts the reward page's scene batch on the remote mask; its state chains and flow connections are
 * those of QK_GS_Page, as neither is overridden.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_STP_Reward.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_PartyMaster_STP_Reward, mId_Serialization)

void QK_GS_PartyMaster_STP_Reward::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("PartyMaster_STP_Reward", View::MASKID_REMOTE, 0);
}

} // namespace QAN
