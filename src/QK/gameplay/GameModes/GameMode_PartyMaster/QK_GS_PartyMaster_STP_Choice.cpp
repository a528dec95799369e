/*
 * Puts the pose choice's scene batch on the remote mask and gives the page its exit towards the
 * reward.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_STP_Choice.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_PartyMaster_STP_Choice, mId_Serialization)

void QK_GS_PartyMaster_STP_Choice::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("PartyMaster_STP_Choice", View::MASKID_REMOTE, 0);
}

void QK_GS_PartyMaster_STP_Choice::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    // The exit is added after the base page's own connections, and a null node doesn't get it.
    if (node)
        node->addConnection(StringID("toStrikeThePose_Reward"));
}

} // namespace QAN
