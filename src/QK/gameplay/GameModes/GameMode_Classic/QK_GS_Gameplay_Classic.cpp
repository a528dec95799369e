/*
 * Adds the classic parts to the base gameplay screen: its running state in the single-song chains
 * and a "liveControl" connection on the flow node, each after the base class has done its own
 * setup.
 */
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"

#include "QK/gameplay/GameModes/GameMode_Classic/QK_GSS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Classic, mId_Serialization)

void QK_GS_Gameplay_Classic::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("liveControl"));
}

void QK_GS_Gameplay_Classic::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    addSingleSongChains(new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Classic());
}

} // namespace QAN
