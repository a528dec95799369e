/*
 * Chooses the HUD layers that belong to the current gameplay module, puts them into the specific
 * batch and waits for them to load. init() empties the batch, adds the layers and starts the load;
 * process() only watches the batch's status, and cancel() releases what was loaded so far. A
 * screen without that batch passes straight through.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Prepare.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"

namespace QAN
{

namespace QK_GSS_HUD_PrepareImpl
{

QK_ScenesBatch_Layers* specificBatch(const QK_GameScreen* screen)
{
    return screen ? screen->getSceneBatch<QK_ScenesBatch_Layers>(String8(QK_GS_HUD::SPECIFIC_BATCH)) : nullptr;
}

} // namespace QK_GSS_HUD_PrepareImpl

EGSState_ReturnValue QK_GSS_HUD_Prepare::init()
{
    QK_ScenesBatch_Layers* batch = QK_GSS_HUD_PrepareImpl::specificBatch(m_gameScreen);
    if (!batch)
        return EGSState_ReturnSuccess;
    // The layers of the previous module go first; otherwise the new ones would be added to them.
    batch->release(1);
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    const EGameModule module = game ? game->getCurrentGameplayModule() : EGameModule_Max;
    const QK_SweatManager* sweat = QK_SweatManager::s_instance;
    const bool sweatActive = sweat && sweat->isActive();
    // Without a configuration the layer is still added, with an empty path.
    auto add = [&](const char* layer, const char* uiScene) {
        batch->addLayer(layer, config ? config->getUiScene(uiScene) : Path());
    };
    if (module == EGameModule_GP_PartyMaster)
        add("partymaster", "hud_party_master");
    // Battle and Gavelox get neither the counter nor the race line. For the others the two exclude
    // each other: Party Master outside a workout gets "partymaster" and "raceline", during one
    // "partymaster" and "sweatcounter".
    const bool battleOrFloor = module == EGameModule_GP_Battle || module == EGameModule_GP_Gavelox;
    if (!battleOrFloor && sweatActive)
        add("sweatcounter", "hud_sweat");
    if (!battleOrFloor && !sweatActive)
        add("raceline", "hud_raceline");
    batch->load();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_HUD_Prepare::process(f32 /*dt*/)
{
    const QK_ScenesBatch_Layers* batch = QK_GSS_HUD_PrepareImpl::specificBatch(m_gameScreen);
    // Only the loading status holds the chain; a missing batch or any other status lets it go on.
    return batch && batch->getStatus() == EGSLoadingStatus_Loading ? EGSState_ReturnRunning : EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_HUD_Prepare::cancel()
{
    if (QK_ScenesBatch_Layers* batch = QK_GSS_HUD_PrepareImpl::specificBatch(m_gameScreen))
        batch->release(1);
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
