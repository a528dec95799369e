/*
 * Plays the loaded map from the configuration stored in the module. Init activates the batch,
 * picks score, HUD and cursor from the map type and, if there is a score, places a block of song
 * bricks on it. Process then waits for the conductor to be ready, starts the music once and
 * succeeds when playback stops. Terminate undoes this in an order that lets go of the conductor
 * before the batch is deactivated. The chosen score drives all three steps, with
 * MusicScoreType_Count meaning that there is no music to build, wait for or tear down.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Default.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Log.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor_Default::init()
{
    // The base init must come first: it fills the module and batch pointers that everything below
    // reads.
    QK_GSS_Editor::init();
    m_musicIsStarted = 0;
    if (m_sceneBatch)
        m_sceneBatch->activate(1);
    const QK_MapSceneConfig* config = m_gameModuleEditor ? m_gameModuleEditor->m_sceneConfig : nullptr;
    int hud = 0;
    int cursors = 0;
    // UI maps and a missing configuration keep this value, so no score is built and process runs
    // on without end. A song map gives gameplay score, hud 1, cursors 0; a UI map gives no score,
    // hud 0, cursors 1.
    m_musicScore = MusicScoreType_Count;
    if (config && config->m_type == SceneConfigType_Song)
    {
        m_musicScore = MusicScoreType_Gameplay;
        hud = 1;
    }
    else if (config && config->m_type == SceneConfigType_UI)
        cursors = 1;
    else if (config)
    {
        m_musicScore = config->m_musicScore;
        hud = config->m_needHud;
        cursors = config->m_needCursors;
    }
    QAN_LOG_INFO("editor: map of type %d: score %d, hud %d, cursors %d", config ? s32(config->m_type) : -1,
                 s32(m_musicScore), hud, cursors);
    if (hud && m_gameScreen)
        m_gameScreen->activateConnection("hud", 1, nullptr);
    if (cursors)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->enableCursor(PLAYER_0, 1);
    // Runs after the batch has been activated, since the music track is looked up from the root
    // scene of the batch's world.
    if (m_musicScore < MusicScoreType_Count)
        buildScore();
    return EGSState_ReturnSuccess;
}

void QK_GSS_Editor_Default::buildScore()
{
    World* world = m_sceneBatch ? m_sceneBatch->m_world : nullptr;
    Scene* root = world ? world->getRootScene() : nullptr;
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(root);
    Conductor* conductor = Conductor::getptr();
    if (!track || !conductor)
        return;
    BlockDescriptor block;
    // The block stays until terminate removes it by the id kept in m_blockId.
    block.m_autoRemove = false;
    m_blockId = s32(conductor->addBlock(m_musicScore, block));
    BrickDescriptor song;
    // The brick sits at beat 0 of the score but begins at the track's own start beat. With a start
    // beat of -4, score beat 0 goes with local beat -4.
    song.m_absoluteStartBeat = 0;
    song.m_localStartBeat = track->m_structure.m_startBeat;
    song.m_duration = track->m_structure.getDuration();
    // Every brick on the chosen score: a block id of one score means nothing
    // on the other.
    const QK_GameManager* game = QK_GameManager::getptr();
    const u32 bricks = QK_GameplayMusicScore::addSongBricks(m_musicScore, u32(m_blockId), root->getUID(), song,
                                                            game ? game->getPictoTrackOffset() : 0,
                                                            game ? game->getLyricTrackOffset() : 0);
    QAN_LOG_INFO("editor: score %d, block %d: %u bricks over %d beats", s32(m_musicScore), m_blockId, bricks,
                 song.m_duration);
}

EGSState_ReturnValue QK_GSS_Editor_Default::process(f32)
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_MapSceneConfig* config = m_gameModuleEditor ? m_gameModuleEditor->m_sceneConfig : nullptr;
    // Looked up here rather than in init, so the search repeats on each call until an entry is
    // found. It comes before the score test, so maps without music get their entry too. An entry
    // that is already set is kept.
    if (game && !game->getCurrentSongEntry() && config && config->m_songDesc && config->m_songDesc->getTemplate())
        if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
            if (const QK_SongDatabaseEntry* entry = songs->getSongEntry(config->m_songDesc->getTemplate()->getMapName(),
                                                                        SongGameMode_Max, SongVersion_Any))
                game->setCurrentSongEntry(entry, 0);
    if (m_musicScore >= MusicScoreType_Count)
        return EGSState_ReturnRunning;
    const Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return EGSState_ReturnRunning;
    // Starting is put off until the conductor reports this score ready. The early return means
    // isPlaying is first tested on a later call, not right after the resume.
    if (!m_musicIsStarted && conductor->isReady(m_musicScore))
    {
        if (m_gameScreen)
            m_gameScreen->resumeConductor(m_musicScore);
        m_musicIsStarted = 1;
        QAN_LOG_INFO("editor: music started");
        return EGSState_ReturnRunning;
    }
    // Not playing counts as the end only once the music was started; before that it just means the
    // score is still getting ready.
    if (m_musicIsStarted && !conductor->isPlaying(m_musicScore))
    {
        QAN_LOG_INFO("editor: music ended");
        return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_Editor_Default::terminate()
{
    // The block goes first, then the score is reset, then the screen waits until the conductor no
    // longer uses it. Only after that is the batch deactivated below.
    if (m_musicScore < MusicScoreType_Count)
    {
        if (Conductor* conductor = Conductor::getptr())
        {
            conductor->removeBlock(m_musicScore, u32(m_blockId));
            conductor->reset(m_musicScore);
        }
        if (m_gameScreen)
            m_gameScreen->waitUnusedbyConductor();
        // Back to no score, so a second terminate skips the conductor teardown.
        m_musicScore = MusicScoreType_Count;
    }
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentSongEntry(nullptr, 0);
    // Asks the screen whether the HUD is active instead of remembering what init chose. The cursor
    // below is switched off whatever the map type was.
    if (m_gameScreen && m_gameScreen->isConnectionActive("hud"))
        m_gameScreen->activateConnection("hud", 0, nullptr);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->enableCursor(PLAYER_0, 0);
    m_musicIsStarted = 0;
    if (m_sceneBatch)
        m_sceneBatch->activate(0);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
