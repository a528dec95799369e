/*
 * Gets a battle ready to play, from the draw of the starting coach to the moment its first round
 * can begin. The prepare state's init() draws the coach, resolves the audio and transition maps of
 * both coaches and starts the scene batches loading. process() is then polled through stages: it
 * waits for the batches, puts the first round on the conductor once, then waits for the screen's
 * elements and the gameplay score. The flags m_dataError, bricksAddedToConductor and m_isDataReady
 * carry that progress between calls, and reset() clears them on entry and exit. The unprepare
 * state at the end unloads the assets that process() loaded.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Prepare_Battle.h"

#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/strings/String8Patcher.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

namespace QK_GSS_Prepare_BattleImpl
{

// The "audio" map of a coach's song, looked up by name in any mode and
// version; empty when the catalogue lacks the song.
Path coachAudioMap(QK_SongDatabase* songs, const String8& name)
{
    // The database pointer is used unchecked, so callers test it first, as init() does.
    const QK_SongDatabaseEntry* entry = songs->getSongEntry(name, SongGameMode_Max, SongVersion_Any, -1);
    return entry ? songs->getFullPath(entry, "audio", nullptr) : Path();
}

} // namespace QK_GSS_Prepare_BattleImpl

// Clears the paths and progress flags but leaves m_gameScreenBattle, which init() assigns again.
// Clearing bricksAddedToConductor is what lets the next battle place its own first round.
void QK_GSS_Prepare_Battle::reset()
{
    m_battleFlowMapPath = Path();
    m_coach1_AudioMapPath = Path();
    m_coach2_AudioMapPath = Path();
    m_coach1_TransitionMapPath = Path();
    m_coach2_TransitionMapPath = Path();
    m_coach1_GraphMapPath = Path();
    m_coach2_GraphMapPath = Path();
    m_firstRoundMapPath.clear();
    bricksAddedToConductor = 0;
    m_isDataReady = 0;
    m_dataError = 0;
}

EGSState_ReturnValue QK_GSS_Prepare_Battle::init()
{
    using namespace QK_GSS_Prepare_BattleImpl;
    reset();
    m_gameScreenBattle = DynamicCast<QK_GS_Gameplay_Battle>(m_gameScreen);
    if (!m_gameScreenBattle)
        return EGSState_ReturnFailure;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const QK_CoachId first = m_gameScreenBattle->randomCoach();
    QK_UIEventBattleCoach1stRound announce;
    announce.m_coachId = first;
    if (modules)
        modules->broadcastEvent(&announce);
    m_gameScreenBattle->reset();
    // The drawn coach is kept in a local and set only after the screen's reset, so the screen
    // starts with the same coach that was just announced.
    m_gameScreenBattle->setCurCoach(u32(first));

    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    // Only the first two related songs count: entry 0 belongs to coach 1 and entry 1 to coach 2.
    // With fewer than two, both paths stay empty and the test below gives the battle up.
    if (song && songs && song->m_relatedAlbums.size() >= 2)
    {
        m_coach1_AudioMapPath = coachAudioMap(songs, song->m_relatedAlbums[0]);
        m_coach2_AudioMapPath = coachAudioMap(songs, song->m_relatedAlbums[1]);
    }
    // Audio paths are filled only when the database exists, so getting past this test also means
    // songs is not null for the transition lookups below.
    if (m_coach1_AudioMapPath.isEmpty() || m_coach2_AudioMapPath.isEmpty() || !entry)
    {
        // Nothing to fight with: back to the menus rather than a battle
        // waiting for ever on batches that never load.
        QAN_LOG_ERROR("battle: the song \"%s\" does not name two known related songs; back to the main menu",
                      song ? song->getMapName().cStr() : "");
        m_dataError = 1;
        if (modules)
            modules->gotoGameModule(EGameModule_MainMenu, 1);
        // The battle's own preparation is given up too: a module left half
        // prepared refuses every later switch to it as busy.
        if (QK_GameModule* battle = m_gameScreen->getCurrentGMAttach().m_gameModule)
            battle->unprepare();
        // Success here only ends init(); m_dataError then keeps process() returning Running, so
        // this state never reports a finished preparation while the switch to the menu is pending.
        return EGSState_ReturnSuccess;
    }
    String8Patcher patcher;
    patcher.addPatch(String8("<coach_num>"), String8("1"));
    m_coach1_TransitionMapPath = songs->getFullPath(entry, "transition_battle", &patcher);
    patcher.addPatch(String8("<coach_num>"), String8("2"));
    m_coach2_TransitionMapPath = songs->getFullPath(entry, "transition_battle", &patcher);

    using Screen = QK_GS_Gameplay_Battle;
    m_gameScreenBattle->loadRound(m_gameScreenBattle->m_curCoach, 0,
                                  m_gameScreenBattle->getBattleBatch(Screen::BATCH_FIRST_ROUND));
    // One row per batch, shared by the two loops below. The paths are references to members, so
    // the rows copy nothing.
    const struct
    {
        u32 index;
        const Path& path;
        int autoActivate;
    } maps[] = {{Screen::BATCH_AUDIO_COACH0, m_coach1_AudioMapPath, 1},
                {Screen::BATCH_AUDIO_COACH1, m_coach2_AudioMapPath, 1},
                {Screen::BATCH_TRANSITION_COACH0, m_coach1_TransitionMapPath, 0},
                {Screen::BATCH_TRANSITION_COACH1, m_coach2_TransitionMapPath, 0}};
    // Every batch receives its scene in this first pass, before the second pass starts any of them
    // loading.
    for (const auto& map : maps)
        if (QK_ScenesBatch_Gameplay* batch = m_gameScreenBattle->getBattleBatch(map.index))
            batch->addScene(map.path);
    // Transition maps stay inactive until a round stops.
    for (const auto& map : maps)
        if (QK_ScenesBatch_Gameplay* batch = m_gameScreenBattle->getBattleBatch(map.index))
        {
            batch->m_autoActivate = map.autoActivate;
            batch->load();
        }
    return EGSState_ReturnSuccess;
}

// Returns Running until everything is ready; success comes on the call after the one that sets
// m_isDataReady.
EGSState_ReturnValue QK_GSS_Prepare_Battle::process(f32)
{
    using Screen = QK_GS_Gameplay_Battle;
    if (m_isDataReady)
        return EGSState_ReturnSuccess;
    if (m_dataError || !m_gameScreenBattle)
        return EGSState_ReturnRunning;
    // Only the Loading status holds the battle back; an absent batch or one in another state is
    // passed over.
    for (u32 index = 0; index < Screen::BATCH_COUNT; ++index)
        if (const QK_ScenesBatch* batch = m_gameScreenBattle->getSceneBatchAt(index))
            if (batch->getStatus() == EGSLoadingStatus_Loading)
                return EGSState_ReturnRunning;
    Conductor* conductor = Conductor::getptr();
    // Runs once per preparation. Without this flag each later call would add the first round's
    // bricks to the conductor again.
    if (!bricksAddedToConductor)
    {
        m_gameScreenBattle->loadAssets();
        const ObjectRef round = m_gameScreenBattle->getBatchSceneUID(Screen::BATCH_FIRST_ROUND);
        const MusicTrackData* track = conductor ? conductor->getSceneData<MusicTrackData>(round) : nullptr;
        // Falls back to 0 when the conductor or the track is missing. A track of 128 beats gives
        // 128 to both bricks and to the end beat sent to the HUD.
        const s32 duration = track ? track->m_structure.getDuration() : 0;
        // The first round starts the battle's music at beat 0 and runs its
        // music's whole length.
        m_gameScreenBattle->addAudioBrickToConductor(m_gameScreenBattle->m_curCoach, 0, 0, duration, 0);
        m_gameScreenBattle->addRoundBrickToConductor(m_gameScreenBattle->getBattleBatch(Screen::BATCH_FIRST_ROUND), 0,
                                                     duration, 0);
        bricksAddedToConductor = 1;
        // What the battle's maps gave, once: a battle that then waits for its
        // stage and pictures can be told from one whose maps did not load.
        u32 loaded = 0;
        // The comparison relies on the order of the status enum: a batch counts from
        // LoadingResources onwards.
        for (u32 index = 0; index < Screen::BATCH_COUNT; ++index)
            if (const QK_ScenesBatch* batch = m_gameScreenBattle->getSceneBatchAt(index))
                loaded += batch->getStatus() >= EGSLoadingStatus_LoadingResources ? 1u : 0u;
        QAN_LOG_INFO("battle: %u scene batches loaded; coach %u's first round on the score for %d beats", loaded,
                     m_gameScreenBattle->m_curCoach + 1, int(duration));
        // The round starts at beat 0, so its duration is also its end beat.
        QK_EventSetRoundEndBeat end(duration);
        if (QK_HUDManager* hud = QK_HUDManager::getptr())
            hud->broadcastEvent(&end);
        return EGSState_ReturnRunning;
    }
    // Repeated on each call after the bricks are placed, so that batches already loaded keep
    // advancing their resources while the tests below wait.
    for (u32 index = 0; index < Screen::BATCH_COUNT; ++index)
        if (QK_ScenesBatch* batch = m_gameScreenBattle->getSceneBatchAt(index))
            if (batch->getStatus() == EGSLoadingStatus_Loaded)
                batch->updateResourceLoadings();
    // Components are asked for again on each call until the needed elements are ready. Once they
    // are, only the conductor can delay the start, and a missing one keeps the state running.
    if (m_gameScreenBattle->isNeededElementReady())
    {
        if (conductor && conductor->isReady(MusicScoreType_Gameplay))
        {
            // Happens once, because m_isDataReady makes the next call return at the top.
            m_gameScreenBattle->switchBackground(m_gameScreenBattle->m_curCoach);
            m_isDataReady = 1;
        }
    }
    else
        m_gameScreenBattle->askForComponentsRegistration();
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_Prepare_Battle::terminate()
{
    reset();
    return EGSState_ReturnSuccess;
}

// Clears this state's own data first, then lets the base class decide the result.
EGSState_ReturnValue QK_GSS_Prepare_Battle::cancel()
{
    reset();
    return QK_GSS_Gameplay_Prepare_Base::cancel();
}

EGSState_ReturnValue QK_GSS_Unprepare_Battle::init()
{
    // If the screen is not a battle screen the unloading is skipped, but the base unprepare still
    // runs.
    if (auto* screen = DynamicCast<QK_GS_Gameplay_Battle>(m_gameScreen))
        screen->unloadAssets();
    return QK_GSS_Gameplay_Unprepare_Base::init();
}

} // namespace QAN
