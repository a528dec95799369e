#include "QK/gameplay/GameModes/GameMode_OSC/QK_GS_OSC_Gameplay.h"

#include "QK/gameplay/GameModes/GameMode_OSC/QK_GSS_OSCMode.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GSS_OSC_Gameplay.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_OSC_Gameplay, mId_Serialization)

void QK_GS_OSC_Gameplay::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("liveControl"));
}

void QK_GS_OSC_Gameplay::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    // A chain cancelled by the pause menu never reaches the switch back:
    // the mode then stays on until something else resets it.
    addSingleSongChains(new (MemoryId::mId_GameplayMisc) QK_GSS_OSC_Gameplay(),
                        new (MemoryId::mId_GameplayMisc) QK_GSS_OSCMode(1),
                        new (MemoryId::mId_GameplayMisc) QK_GSS_OSCMode(0));
}

} // namespace QAN
