#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Prepare_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_PartyMaster, mId_Serialization)

void QK_GS_Gameplay_PartyMaster::createSceneBatches()
{
    for (u32 i = 0; i < BATCH_COUNT; ++i)
    {
        String8 name;
        name.setTextFormat("AlternateMap%u", i);
        createSceneBatch<QK_ScenesBatch_Gameplay>(name.cStr(), View::MASKID_ALL, 1);
    }
}

void QK_GS_Gameplay_PartyMaster::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base_Harlequin::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("remote"));
}

void QK_GS_Gameplay_PartyMaster::setupStateChains()
{
    QK_GS_Gameplay_Base_Harlequin::setupStateChains();
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    auto* stage = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(STAGE_BATCH));
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        stage->addScenePath(config->getGenericStage(GENERIC_STAGE));
    addStateToChain("Prepare", stage);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_PartyMaster());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addSongPlayChains(new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_PartyMaster());
    vector<QK_ScenesBatch*> batches;
    for (u32 i = 0; i < BATCH_COUNT; ++i)
        batches.push_back(getSceneBatchAt(i));
    addSongUnprepareStates(batches);
}

} // namespace QAN
