/*
 * Plays the playlist's current song in step with the playlist's clock. On Enter the song is looked
 * up and its map and audio scenes are requested; the main loop then checks that the map has a
 * music track, builds a conductor score starting at the right beat, and resumes it when the
 * playlist's time gets there. The running gameplay module is told of the song's progress through
 * its state and broadcast events. When the score stops playing, the "transition" connection moves
 * the flow on, and terminate takes the score down again.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Song.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/tracking/PlayerTrackingEvent.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Song, mId_GameplayMisc)

namespace
{
// The current song's name is read only after both conditions hold, so GetSong keeps its chain
// waiting on this.
bool gvxSongPlaylistReady()
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist && playlist->isConnected() && playlist->hasPlaylist();
}

Scene* gvxSongRootScene(const QK_GameScreen* screen)
{
    return QK_GameplayMusicScore::getRootScene(screen, QK_GS_GVX_Song::BATCH_ALL);
}
} // namespace

// endSong waits for this connection and activates it; under another name the song could not hand
// over to the next screen.
void QK_GS_GVX_Song::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("transition"));
}

// Automatic activation is off for both batches because the choice between them is made later, in
// QK_GSS_GVX_PlaySong::processEvent, from the start event's m_needVideo.
void QK_GS_GVX_Song::createSceneBatches()
{
    QK_GS_Gameplay_Base::createSceneBatches();
    createSceneBatch<QK_ScenesBatch_Gameplay>("Song_Audio", View::MASKID_ALL, 1)->m_autoActivate = 0;
    createSceneBatch<QK_ScenesBatch_Gameplay>("Song_All", View::MASKID_ALL, 1)->m_autoActivate = 0;
}

void QK_GS_GVX_Song::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };
    add("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // GetSong has to precede LoadMap, since it sets the game manager's current song entry that the
    // map is loaded for.
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_GetSong());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMap(getSceneBatchAt(BATCH_ALL)));
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // CheckSong stands in front of PlaySong so that the score is built from a map whose root scene
    // already has its music track.
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_CheckSong());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_PlaySong());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
    // Covers batch slots 0 to 2, skipping an empty one, so the scenes of this song are gone before
    // the screen is prepared for another.
    for (u32 i = 0; i < 3; ++i)
        if (QK_ScenesBatch* batch = getSceneBatchAt(i))
            unload->m_sceneBatches.push_back(batch);
    add("Leave", unload);
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

EGSState_ReturnValue QK_GSS_GVX_GetSong::process(f32)
{
    if (!gvxSongPlaylistReady())
        return EGSState_ReturnRunning;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* entry =
        songs ? songs->getSongEntry(playlist->getCurrentSongName(), SongGameMode_Max, SongVersion_Any) : nullptr;
    // Called with a null entry too when the lookup finds nothing, so a missing song is not
    // silently replaced by the one set before it.
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentSongEntry(entry, 0);
    if (!entry)
        // The full map then gets no world and the check fails: a song the
        // console does not have is not danced.
        QAN_LOG_ERROR("GVX: the playlist's song \"%s\" is not on this console",
                      playlist->getCurrentSongName().cStr());
    QK_ScenesBatch* audio = m_gameScreen ? m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_AUDIO) : nullptr;
    if (audio && entry && songs)
    {
        // The batch belongs to the screen and serves one song after another, so what it held is
        // released before the new path is added.
        audio->release(1);
        audio->addScene(songs->getFullPath(entry, "audio", nullptr));
        audio->load();
    }
    // Success is answered even without an entry; the failure is left to CheckSong, which finds no
    // world.
    return EGSState_ReturnSuccess;
}

// Tells a map that cannot come from one that is still on its way: no batch or no world is a
// failure, while a missing root scene, music track or playlist keeps the state running to look
// again next frame.
EGSState_ReturnValue QK_GSS_GVX_CheckSong::process(f32)
{
    QK_ScenesBatch* all = m_gameScreen ? m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL) : nullptr;
    if (!all || !all->m_world)
        return EGSState_ReturnFailure;
    const Scene* root = all->m_world->getRootScene();
    if (!root || !QK_GameplayMusicScore::getMusicTrack(root))
        return EGSState_ReturnRunning;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist && playlist->hasPlaylist() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

// Plans a start one second ahead of the song's time, but not before 0: at -5.0 the start is 0.0,
// at 29.0 it is 30.0. If 30.0 converts to beat 60, a structure with start beat -4, duration 200
// and end beat 196 gives offset 60, start beat 56, 140 beats left and limit 196. An end beat of 0
// means the duration is the limit. A start exactly on the limit is not yet over, as the comparison
// is strict.
QK_GSS_GVX_PlaySong::StartPlan QK_GSS_GVX_PlaySong::planStart(const MusicTrackStructure& structure, f64 songTime)
{
    StartPlan plan;
    plan.m_startTime = std::max(songTime + 1.0, 0.0);
    plan.m_offset = s32(structure.convertTimeToBeat(f32(plan.m_startTime)));
    plan.m_startBeat = plan.m_offset + structure.m_startBeat;
    plan.m_duration = structure.getDuration() - plan.m_offset;
    plan.m_endLimit = structure.m_endBeat != 0 ? structure.m_endBeat : structure.getDuration();
    plan.m_alreadyOver = plan.m_startBeat > plan.m_endLimit;
    return plan;
}

// The flags are cleared because process picks its phase from them. The module borrows the full
// map's batch from here until terminate sets the pointer back to null.
EGSState_ReturnValue QK_GSS_GVX_PlaySong::init()
{
    m_conductorIsInitialized = 0;
    m_songIsStarted = 0;
    m_serverStartSongTime = 0.0;
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        module->m_sceneBatch = m_gameScreen ? m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL) : nullptr;
    return EGSState_ReturnSuccess;
}

// Answers false, with nothing sent, while the "transition" connection is not ready, so callers can
// repeat the call each frame and the end event still goes out once. `tracked` is false for a song
// that was over before it could start, which keeps it out of the count of maps played.
bool QK_GSS_GVX_PlaySong::endSong(bool tracked)
{
    if (!m_gameScreen || !m_gameScreen->isConnectionReady("transition", 1))
        return false;
    QK_GameModuleEvent_GVX_EndSong ended;
    QK_GameModulesManager::broadcastToModules(ended);
    m_gameScreen->activateConnection("transition", 1, nullptr);
    if (tracked)
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        PlayerTrackingEvent event(String8("GVX"));
        event.add(String8("NumGVXMapsPlayed"), s32(1));
        event.add(String8("NumGVXHappyHourSessionsPlayed"), s32(playlist && playlist->isInHappyHour() ? 1 : 0));
        if (QK_PlayerTrackingManager* tracking = QK_PlayerTrackingManager::getptr())
            tracking->broadcast(&event);
    }
    return true;
}

// Called each frame until the score is built, as the music track, playlist or conductor may not be
// there yet. For a song already over it adds no block and leaves m_conductorIsInitialized at 0, so
// the plan is made again on each retry and terminate has no score to remove.
EGSState_ReturnValue QK_GSS_GVX_PlaySong::buildScore()
{
    Scene* root = gvxSongRootScene(m_gameScreen);
    const MusicTrackData* music = QK_GameplayMusicScore::getMusicTrack(root);
    const QK_Playlist* playlist = QK_Playlist::getptr();
    Conductor* conductor = Conductor::getptr();
    if (!music || !playlist || !conductor)
        return EGSState_ReturnRunning;
    const StartPlan plan = planStart(music->m_structure, playlist->getCurrentSongTime());
    m_serverStartSongTime = plan.m_startTime;
    QAN_LOG_INFO("GVX: song \"%s\" from %.2f s (beat %d of %d)%s", playlist->getCurrentSongName().cStr(),
                 plan.m_startTime, plan.m_startBeat, plan.m_endLimit, plan.m_alreadyOver ? ", already over" : "");
    if (plan.m_alreadyOver)
        return endSong(false) ? EGSState_ReturnSuccess : EGSState_ReturnRunning;

    // Without automatic removal the block stays until terminate removes it, for which its id is
    // kept in m_gvxVideoDescData.
    BlockDescriptor block;
    block.m_autoRemove = false;
    m_gvxVideoDescData.m_blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    m_gvxVideoDescData.m_brickDesc = QK_GameplayMusicScore::span(0, plan.m_startBeat, plan.m_duration);
    m_gvxVideoDescData.m_sceneId = root->getUID();
    const QK_GameManager* game = QK_GameManager::getptr();
    QK_GameplayMusicScore::addSongBricks(MusicScoreType_Gameplay, m_gvxVideoDescData.m_blockId,
                                         m_gvxVideoDescData.m_sceneId, m_gvxVideoDescData.m_brickDesc,
                                         game ? game->getPictoTrackOffset() : 0,
                                         game ? game->getLyricTrackOffset() : 0);
    // Set last, once block and bricks are in place; from the next frame on, process waits for the
    // start instead of building again.
    m_conductorIsInitialized = 1;
    return EGSState_ReturnRunning;
}

// Runs in three phases chosen by two flags: build the score, wait for the start, then wait for the
// end.
EGSState_ReturnValue QK_GSS_GVX_PlaySong::process(f32)
{
    if (!m_conductorIsInitialized)
        return buildScore();
    Conductor* conductor = Conductor::getptr();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (!m_songIsStarted)
    {
        // The full map's resources are kept loading while the start is awaited; this stops once
        // the song has started.
        if (QK_ScenesBatch* all = m_gameScreen ? m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL) : nullptr)
            all->updateResourceLoadings();
        // Both conditions count: the conductor must be ready, and the song's time must have
        // reached the planned start. With a start planned at 30.0, a conductor ready at 29.4 waits
        // until 30.0, and one ready at 31.2 resumes at once.
        if (conductor && playlist && conductor->isReady(MusicScoreType_Gameplay) &&
            playlist->getCurrentSongTime() >= m_serverStartSongTime)
        {
            // Makes the start a one-time step: the resume, the Playing state and the start event
            // are not repeated on later frames.
            m_songIsStarted = 1;
            QAN_LOG_INFO("GVX: song music resumed at %.2f s", playlist->getCurrentSongTime());
            conductor->resume(MusicScoreType_Gameplay);
            if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
                module->setSongState(QK_GameModule_Gameplay_GVX::Playing);
            QK_GameModuleEvent_GVX_StartSong started;
            started.m_needVideo = 0;
            QK_GameModulesManager::broadcastToModules(started);
        }
        return EGSState_ReturnRunning;
    }
    // The end is the score's, not the playlist's: a late join or a slow
    // load still dances the song to its last beat.
    if (conductor && conductor->isPlaying(MusicScoreType_Gameplay))
        return EGSState_ReturnRunning;
    // Also reached when there is no conductor. While the transition is not ready the state stays
    // here and tries again next frame.
    if (!endSong(true))
        return EGSState_ReturnRunning;
    QAN_LOG_INFO("GVX: song over by its score at %.2f s", playlist ? playlist->getCurrentSongTime() : 0.0);
    return EGSState_ReturnSuccess;
}

// Undoes what init and buildScore set up. The conductor and karaoke are touched only if a score
// was built, whereas the module is set to Finished and loses its batch pointer in either case,
// including for a song that was already over.
EGSState_ReturnValue QK_GSS_GVX_PlaySong::terminate()
{
    if (m_conductorIsInitialized)
    {
        if (Conductor* conductor = Conductor::getptr())
        {
            conductor->removeBlock(MusicScoreType_Gameplay, m_gvxVideoDescData.m_blockId);
            conductor->reset(MusicScoreType_Gameplay);
        }
        if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
            karaoke->reset();
        m_conductorIsInitialized = 0;
    }
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        module->setSongState(QK_GameModule_Gameplay_GVX::Finished);
        module->m_sceneBatch = nullptr;
    }
    return EGSState_ReturnSuccess;
}

// Events of other types give a null cast and are ignored. The two batches get opposite values:
// with m_needVideo at 0, as process sends it, audio is activated with 1 and the full map with 0.
void QK_GSS_GVX_PlaySong::processEvent(Event* event)
{
    const auto* start = DynamicCast<QK_GameModuleEvent_GVX_StartSong>(event);
    if (!start || !m_gameScreen)
        return;
    QK_ScenesBatch* audio = m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_AUDIO);
    QK_ScenesBatch* all = m_gameScreen->getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL);
    if (audio)
        audio->activate(start->m_needVideo ? 0 : 1);
    if (all)
        all->activate(start->m_needVideo ? 1 : 0);
}

} // namespace QAN
