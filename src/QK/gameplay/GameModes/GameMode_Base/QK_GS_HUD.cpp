/*
 * Builds the HUD screen's two layer batches and the chains that load, show and drop them. The
 * common layers are named here and take their scene paths from the game's configuration; they are
 * loaded on "Init", while the specific batch is left to the prepare and unprepare states. Once the
 * screen is active a single state runs the HUD. The avatar manager is put in game mode on the way
 * in and taken out of it on the way out.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_AvatarManagerMode.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Prepare.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Unprepare.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_HUD, mId_Serialization)

namespace QK_GS_HUDImpl
{

// Pairs a layer's name inside the batch with the key its scene is looked up by in the
// configuration.
struct LayerScene
{
    const char* layer;
    const char* uiScene;
};

// The layers every mode may use, in the order they are added.
constexpr LayerScene COMMON_LAYERS[] = {
    {"picto", "hud_picto"},          {"lyrics", "hud_lyrics"},   {"lyrics_gvx", "hud_lyrics_gvx"},
    {"lyrics_osc", "hud_lyrics_osc"}, {"goldmove", "hud_goldmove"}, {"players", "hud_players"},
    {"players_battle", "hud_players_battle"}, {"pause_icon", "hud_pauseIcon"}, {"autodance", "hud_autodance"},
};

} // namespace QK_GS_HUDImpl

void QK_GS_HUD::createSceneBatches()
{
    // Shown layer by layer by the active state, never with the screen.
    if (QK_ScenesBatch_Layers* common = createSceneBatch<QK_ScenesBatch_Layers>(COMMON_BATCH, View::MASKID_MAIN, 0))
        common->m_autoActivate = 0;
    // Keeps the default activation, unlike the common batch, whose m_autoActivate is cleared
    // above.
    createSceneBatch<QK_ScenesBatch_Layers>(SPECIFIC_BATCH, View::MASKID_MAIN, 0);
}

void QK_GS_HUD::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    // Found by name, so createSceneBatches must have run already; a missing batch skips the layers
    // below.
    QK_ScenesBatch_Layers* common = getSceneBatch<QK_ScenesBatch_Layers>(String8(COMMON_BATCH));
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    // Without a configuration every layer is still added, with an empty path, so the names and
    // their order stay the same either way.
    if (common)
        for (const QK_GS_HUDImpl::LayerScene& entry : QK_GS_HUDImpl::COMMON_LAYERS)
            common->addLayer(entry.layer, config ? config->getUiScene(entry.uiScene) : Path());
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(common));
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Loading sits on "Init" and this on "Prepare", so preparing the HUD again for another song
    // need not load the common scenes again.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_HUD_Prepare());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_Game));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The only state of the loop: no state after it deactivates the screen, unlike the loops of
    // the song and pause screens.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_HUD());
    // Undoes the game mode set on "Enter"; the two must stay paired, or the avatars would keep the
    // game mode after the HUD has gone.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_None));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_HUD_Unprepare());
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
