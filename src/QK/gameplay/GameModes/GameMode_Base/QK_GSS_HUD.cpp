/*
 * Switches the layers of the HUD's two batches on when the state is entered and off when it ends.
 * For the common batch, activateLayers() first activates the whole batch, then corrects single
 * layers from a table keyed by the gameplay module, or through configureSweat() for the fitness
 * module, and last applies the pictogram option. The specific batch is only switched as a whole,
 * since its layers were already chosen for the module when it was filled.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/Log.h"

namespace QAN
{

namespace QK_GSS_HUDImpl
{

// Off and On double as the integers passed to activateLayer(), so their values must stay 0 and 1;
// Lyrics is resolved by apply() and never reaches the batch as 2.
enum LayerSwitch : u8
{
    Off = 0,
    On = 1,
    // On only with the feedback option.
    Lyrics = 2,
};

// The common layers a module switches; the others stay as the batch left them.
constexpr const char* SWITCHED_LAYERS[] = {"lyrics", "lyrics_gvx", "lyrics_osc", "autodance", "players_battle"};
constexpr u32 SWITCHED_COUNT = sizeof(SWITCHED_LAYERS) / sizeof(SWITCHED_LAYERS[0]);

// One module's row; layers[i] belongs to SWITCHED_LAYERS[i], so both lists must keep the same
// order.
struct ModuleLayers
{
    EGameModule module;
    LayerSwitch layers[SWITCHED_COUNT];
};

constexpr ModuleLayers MODULE_LAYERS[] = {
    {EGameModule_GP_PartyMaster, {Off, Off, Off, Off, Off}},
    {EGameModule_GP_OSC, {Off, Off, Lyrics, On, Off}},
    {EGameModule_GP_Gavelox, {Off, Lyrics, Off, Off, Off}},
    {EGameModule_GP_AttractMode, {Lyrics, Off, Off, Off, Off}},
    {EGameModule_GP_Battle, {Off, Off, Off, Off, On}},
};
// Classic, non-stop shuffle, mash-up, ghost and any other module.
constexpr LayerSwitch OTHER_MODULES[SWITCHED_COUNT] = {Lyrics, Off, Off, On, Off};

QK_ScenesBatch_Layers* layers(const QK_GameScreen* screen, const char* name)
{
    return screen ? screen->getSceneBatch<QK_ScenesBatch_Layers>(String8(name)) : nullptr;
}

// Without a game manager every option reads 0, which hides both the lyrics and the pictograms.
int option(int id)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getOption(id) : 0;
}

int lyricsShown()
{
    return option(QK_GameManager::FeedbackOption) ? 1 : 0;
}

// Writes all five switched layers, off ones included, because the batch has just been activated as
// a whole. With the OTHER_MODULES row and the feedback option set, "lyrics" and "autodance" get 1
// and the rest 0; with the option clear, only "autodance" gets 1.
void apply(QK_ScenesBatch_Layers& batch, const LayerSwitch (&values)[SWITCHED_COUNT])
{
    for (u32 i = 0; i < SWITCHED_COUNT; ++i)
        batch.activateLayer(SWITCHED_LAYERS[i], values[i] == Lyrics ? lyricsShown() : int(values[i]));
}

// One line naming the common layers the HUD shows, for the verbose log.
void logShownLayers(const QK_ScenesBatch_Layers& batch, EGameModule module)
{
    String8 shown;
    for (u32 i = 0; i < batch.getLayerCount(); ++i)
    {
        const QK_ScenesBatch_Layers::Layer& layer = batch.getLayerAt(i);
        if (!layer.m_active)
            continue;
        if (!shown.isEmpty())
            shown += " ";
        shown += layer.m_name;
    }
    QAN_LOG_INFO("hud: shown for %s: %s", QK_GameModulesManager::getModuleName(module), shown.cStr());
}

} // namespace QK_GSS_HUDImpl

EGSState_ReturnValue QK_GSS_HUD::init()
{
    activateLayers(1);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_HUD::terminate()
{
    activateLayers(0);
    return EGSState_ReturnSuccess;
}

void QK_GSS_HUD::activateLayers(int on)
{
    using namespace QK_GSS_HUDImpl;
    QK_ScenesBatch_Layers* common = layers(m_gameScreen, QK_GS_HUD::COMMON_BATCH);
    if (common)
    {
        // This has to come before the single layers are set, or it would turn the ones switched
        // off below on again.
        common->activate(on);
        if (on)
        {
            const QK_GameManager* game = QK_GameManager::getptr();
            // EGameModule_Max stands for no game manager; no row of the table names it, so
            // OTHER_MODULES applies.
            const EGameModule module = game ? game->getCurrentGameplayModule() : EGameModule_Max;
            if (module == EGameModule_GP_Sweat)
            {
                configureSweat(common);
            }
            else
            {
                const LayerSwitch(*values)[SWITCHED_COUNT] = &OTHER_MODULES;
                for (const ModuleLayers& entry : MODULE_LAYERS)
                    if (entry.module == module)
                        values = &entry.layers;
                apply(*common, *values);
            }
            // The pictogram layer is not in the table, so it is only ever switched off here, on
            // top of whatever the module chose.
            if (!option(QK_GameManager::PictoOption))
                common->activateLayer("picto", 0);
            logShownLayers(*common, module);
        }
    }
    if (QK_ScenesBatch_Layers* specific = layers(m_gameScreen, QK_GS_HUD::SPECIFIC_BATCH))
        specific->activate(on);
}

void QK_GSS_HUD::configureSweat(QK_ScenesBatch_Layers* batch)
{
    using namespace QK_GSS_HUDImpl;
    if (!batch)
        return;
    const QK_SweatManager* sweat = QK_SweatManager::s_instance;
    // Without a sweat manager the normal lyrics are used.
    const bool onStage = sweat && sweat->getPlaylistCurrentGameMode() == SongGameMode_OnStage;
    const LayerSwitch onStageLayers[SWITCHED_COUNT] = {Off, Off, Lyrics, Off, Off};
    const LayerSwitch songLayers[SWITCHED_COUNT] = {Lyrics, Off, Off, Off, Off};
    apply(*batch, onStage ? onStageLayers : songLayers);
}

} // namespace QAN
