#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"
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
    QK_ScenesBatch* batch = getGameplayBatch(this);
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMap(batch));
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Prepare_Base());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Classic());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addSongUnprepareStates(batch);
}

} // namespace QAN
