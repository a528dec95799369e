/*
 * Plays menu music by handing beat ranges of loaded scenes to a music flow on the conductor's menu
 * score. The constructor starts loading every scene of the table, and update() must then run
 * regularly: it polls the loads, prefetches some tracks, advances the flow and resumes the score.
 * The enter and start methods look up a scene's track data and ask the flow for a switch.
 * m_started tells update() to run the flow, and m_playing records that it resumed the score.
 * Previews and the pre-lobby use scenes owned by song entries instead of the table's batches.
 */
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/UI/QK_UIMusicFlow.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/events/EngineEvents.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"

#include <cstdio>

namespace QAN
{

QK_UIMenuMusicManager* QK_UIMenuMusicManager::s_instance = nullptr;
const String8 QK_UIMenuMusicManager::s_previewBusName("MUSIC_PREVIEW");

namespace QK_UIMenuMusicManagerImpl
{

// The menu musics in load order: id (also the configuration's UI scene
// name) and the batch's display name.
const char* const kMenuMusics[][2] = {
    {"music_startpage", "Music - Start Page"},
    {"music_kinectcontrolpage", "Music - Kinect Control Page"},
    {"music_coverflow", "Music - Coverflow"},
    {"music_pause", "Music - Pause"},
    {"music_score", "Music - Score Recap"},
    {"music_scorejingle1", "Music - Score Jingle 1p"},
    {"music_scorejingle2", "Music - Score Jingle 2p"},
    {"music_scorejingle3", "Music - Score Jingle 3p"},
    {"music_scorejingle4", "Music - Score Jingle 4p"},
    {"music_scorejingle5", "Music - Score Jingle 5p"},
    {"music_scorejingle6", "Music - Score Jingle 6p"},
    {"music_dancercard", "Music - Dancer Card"},
    {"music_qktv", "Music - QKTV"},
    {"music_shop", "Music - Shop"},
    {"music_sweat", "Music - Sweat"},
    {"music_extra", "Music - Extra"},
    {"music_battle_score", "Music - Battle Recap"},
    {"music_sweat_score_long", "Music - Sweat Recap Long"},
    {"music_sweat_score_short", "Music - Sweat Recap Short"},
    {"music_gvx_interlude", "Music - GVX Interlude Rollover"},
};

// Prefetched once every batch is in, so that these switches sound at once.
const char* const kPrefetched[] = {"music_qktv",         "music_shop",         "music_extra",
                                   "music_sweat",        "music_gvx_interlude", "music_scorejingle1",
                                   "music_scorejingle2", "music_scorejingle3", "music_scorejingle4",
                                   "music_scorejingle5", "music_scorejingle6"};

// These two replace each other: entering the pre-lobby stops the lobby mix, and entering the lobby
// stops the pre-lobby mix.
const char* const kPreLobbyMix = "MENU_PreLobby_LowPass";
const char* const kLobbyMix = "MENU_Lobby_LowPass";

// Null when there is no batch, no conductor, no valid scene or no track data for it. Callers take
// null to mean that the music cannot be played now.
const MusicTrackData* trackDataOf(const QK_ScenesBatch* batch)
{
    const Conductor* conductor = Conductor::getptr();
    const ObjectRef scene = batch ? batch->getSceneUID() : ObjectRef();
    return conductor && scene.isValid() ? conductor->getSceneData<MusicTrackData>(scene) : nullptr;
}

MusicTrackManager* musicTracks()
{
    SoundManager* sound = SoundManager::getptr();
    return sound ? sound->getMusicTrackManager() : nullptr;
}

// What the player now hears, with the console time of the switch.
void logSwitch(const char* id, s32 start, u32 duration)
{
    SystemAdapter* system = SystemAdapter::getptr();
    QAN_LOG_INFO("menu music: '%s' from beat %d for %u beats at %.3f s", id, start, duration,
                 system ? system->getTime() : 0.0);
}

s32 trackStart(const MusicTrackData* data) { return data->m_structure.m_startBeat; }
u32 trackDuration(const MusicTrackData* data)
{
    // A negative duration is turned into 0 before the cast, since -1 would otherwise wrap to
    // 4294967295 beats.
    const s32 duration = data->m_structure.getDuration();
    return duration > 0 ? static_cast<u32>(duration) : 0u;
}

} // namespace QK_UIMenuMusicManagerImpl

using namespace QK_UIMenuMusicManagerImpl;

void QK_UIMenuMusicManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UIMenuMusicManager();
}

void QK_UIMenuMusicManager::destroy()
{
    // The pointer is cleared only after the deletion, so getptr() still answers while the
    // destructor pumps the conductor.
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_UIMenuMusicManager::QK_UIMenuMusicManager()
{
    m_musicFlow = new (MemoryId::mId_GameplayMisc) QK_UIMusicFlow(MusicScoreType_Menu);
    // Only starts the loads; update() completes them. The scene paths come from the game manager's
    // configuration, so that must exist before this object is created, or the batches get no
    // scene.
    for (const auto& music : kMenuMusics)
        loadSceneBatch(String8(music[0]), String8(music[1]));
}

QK_UIMenuMusicManager::~QK_UIMenuMusicManager()
{
    unloadAllPrefetches();
    for (auto& entry : m_prefetchMap)
        if (MusicTrackManager* tracks = musicTracks())
            tracks->getPrefetchManager().freePrefetch(entry.second);
    m_prefetchMap.clear();
    stopMusic();
    // Let the music fade out and the conductor let the scenes go; a bounded
    // number of passes, so that a stuck track cannot hold the shutdown.
    u32 passes = 0;
    while (areSceneBatchesUsedByConductor() && passes < DESTROY_PUMP_LIMIT)
    {
        update();
        if (MusicTrackManager* tracks = musicTracks())
            tracks->update(0.0f);
        if (Conductor* conductor = Conductor::getptr())
            conductor->update();
        ++passes;
    }
    if (passes == DESTROY_PUMP_LIMIT)
        QAN_LOG_WARNING("menu music: the conductor still holds a music scene after %u passes", passes);
    // Comes after the wait because the conductor may hold these scenes until then.
    unloadAllSceneBatches();
    deleteCategory(m_musicFlow);
    m_musicFlow = nullptr;
}

void QK_UIMenuMusicManager::loadSceneBatch(const String8& _uiSceneName, const String8& _displayName)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    QK_ScenesBatch* batch = new (MemoryId::mId_GameplayMisc) QK_ScenesBatch(View::MASKID_ALL, 0);
    // A music the configuration does not name loads nothing: it is not heard.
    const Path path = config ? config->getUiScene(_uiSceneName.cStr()) : Path();
    if (!path.isEmpty())
        batch->addScene(path);
    batch->m_name = _displayName;
    batch->load();
    // operator[] adds a null slot for a new id, so a non-null slot means the id is being loaded
    // again. The old batch is then released and deleted before the new one takes its place;
    // otherwise its pointer would be lost.
    if (QK_ScenesBatch*& slot = m_sceneBatches[_uiSceneName])
    {
        slot->release(1);
        deleteCategory(slot);
        slot = batch;
    }
    else
        slot = batch;
}

QK_ScenesBatch* QK_UIMenuMusicManager::getSceneBatch(const String8& _uiSceneName) const
{
    // Uses find() so that asking for an unknown id does not add an empty entry to the map.
    auto it = m_sceneBatches.find(_uiSceneName);
    return it != m_sceneBatches.end() ? it->second : nullptr;
}

const MusicTrackData* QK_UIMenuMusicManager::getTrackData(const String8& _uiSceneName) const
{
    return trackDataOf(getSceneBatch(_uiSceneName));
}

// One batch in any other state, or a null entry, makes the answer false. An empty map counts as
// loaded.
bool QK_UIMenuMusicManager::isLoaded() const
{
    for (const auto& entry : m_sceneBatches)
        if (!entry.second || entry.second->getStatus() != EGSLoadingStatus_Loaded)
            return false;
    return true;
}

void QK_UIMenuMusicManager::update()
{
    // The batches are polled here: nothing else drives their loads.
    for (auto& entry : m_sceneBatches)
        if (entry.second && entry.second->getStatus() < EGSLoadingStatus_Loaded)
            entry.second->checkLoadings();
    // Until every batch is in, the flow is not advanced and the score is not resumed, even if the
    // wanted music is already loaded.
    if (!isLoaded())
        return;
    // An empty list means that nothing is prefetched yet. If no request succeeds the list stays
    // empty, and the next update() tries again.
    if (m_menuPrefetches.empty())
        for (const char* id : kPrefetched)
            loadPrefetch(String8(id));
    Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return;
    // The score was resumed here but has since stopped. The flow and the score are both reset so
    // that they agree again, and the low-pass mixes are lifted so that they do not stay on
    // whatever plays next.
    if (m_playing && !conductor->isPlaying(MusicScoreType_Menu))
    {
        m_musicFlow->reset();
        conductor->reset(MusicScoreType_Menu);
        m_playing = false;
        stopMenuBusMix();
    }
    // m_started survives the reset above, so the flow is advanced in this same call and the score
    // can be resumed once the conductor is ready.
    if (m_started)
    {
        m_musicFlow->update();
        // m_playing is set only here, which gives one resume per start. The conductor's own state
        // is also checked, so a score that already plays is not resumed.
        if (!m_playing && conductor->isReady(MusicScoreType_Menu) && !conductor->isPlaying(MusicScoreType_Menu))
        {
            conductor->resume(MusicScoreType_Menu);
            m_playing = true;
        }
    }
}

void QK_UIMenuMusicManager::stopMusic()
{
    // A switch to no scene, with a fade of 1.0, is how the flow is asked for silence.
    m_musicFlow->switchSong(ObjectRef(), 16, 16, 1.0f, true, true, false, 4, -1, false, String8());
    // The next enterMenuMusic() will use its first-start fade, as nothing counts as playing before
    // it.
    m_started = false;
}

// m_started selects the fade: the start page comes in over 0.5 when other music was started before
// it, and with 0.0 when it is the first.
void QK_UIMenuMusicManager::enterMenuMusic(const char* _id, f32 _fadeWhenStarted, f32 _fadeFirst,
                                           bool _matchCurrentBeat)
{
    const QK_ScenesBatch* batch = getSceneBatch(String8(_id));
    const MusicTrackData* data = trackDataOf(batch);
    // Leaves before touching the flow or m_started, so the music already playing goes on.
    if (!data)
        return;
    m_musicFlow->switchSong(batch->getSceneUID(), trackStart(data), trackDuration(data),
                            m_started ? _fadeWhenStarted : _fadeFirst, false, true, _matchCurrentBeat, 4, -1, false,
                            String8());
    logSwitch(_id, trackStart(data), trackDuration(data));
    m_started = true;
}

// In these four, the first number is the fade from running music and the second the fade from
// silence. The dancer card is the only one that does not ask to match the current beat.
void QK_UIMenuMusicManager::enterStartPage() { enterMenuMusic("music_startpage", 0.5f, 0.0f, true); }
void QK_UIMenuMusicManager::enterKinectControlPage() { enterMenuMusic("music_kinectcontrolpage", 3.0f, 0.0f, true); }
void QK_UIMenuMusicManager::enterPause() { enterMenuMusic("music_pause", 0.5f, 0.5f, true); }
void QK_UIMenuMusicManager::enterDancerCard() { enterMenuMusic("music_dancercard", 1.0f, 1.0f, false); }

void QK_UIMenuMusicManager::enterCoverflow()
{
    enterMenuMusic("music_coverflow", 0.5f, 0.5f, true);
    // Done whether or not the coverflow music was found, so a low-pass mix left by the pre-lobby
    // or lobby does not muffle this screen.
    stopMenuBusMix();
}

// Unlike enterMenuMusic(), this has a fixed fade of 1.0, never matches the current beat and passes
// 1 instead of 4 where startPreview() passes its beat window. With _restart the track's first beat
// is given as an explicit start; without it, -1 is passed.
void QK_UIMenuMusicManager::enterSideMusic(const char* _id, bool _restart, const String8& _bus)
{
    const QK_ScenesBatch* batch = getSceneBatch(String8(_id));
    const MusicTrackData* data = trackDataOf(batch);
    if (!data)
        return;
    m_musicFlow->switchSong(batch->getSceneUID(), trackStart(data), trackDuration(data), 1.0f, false, true, false, 1,
                            _restart ? trackStart(data) : -1, true, _bus);
    logSwitch(_id, trackStart(data), trackDuration(data));
    m_started = true;
}

void QK_UIMenuMusicManager::enterQKTV() { enterSideMusic("music_qktv", false, String8()); }
void QK_UIMenuMusicManager::enterShop() { enterSideMusic("music_shop", false, String8()); }
void QK_UIMenuMusicManager::enterSweat() { enterSideMusic("music_sweat", false, String8()); }
void QK_UIMenuMusicManager::enterExtra() { enterSideMusic("music_extra", false, String8()); }
// The only side music that restarts from its first beat, and the only one sent to the preview bus.
void QK_UIMenuMusicManager::startGVXInterlude() { enterSideMusic("music_gvx_interlude", true, s_previewBusName); }

void QK_UIMenuMusicManager::startPreview(QK_SongDatabaseEntry* _entry)
{
    const QK_ScenesBatch* batch = _entry ? _entry->getAudioScenesBatch(0) : nullptr;
    // The descriptor is asked for only when there is a batch, which also covers a null entry: both
    // lead to the return below.
    const QK_SongDescTemplate* desc = batch ? _entry->getDescriptor() : nullptr;
    if (!desc || !trackDataOf(batch))
        return;
    // Comes after the checks, so a preview that cannot be played leaves the current mixes as they
    // are.
    stopMenuBusMix();
    // One beat of warning is too short when the next beat is about to fall.
    int window = 2;
    if (const Conductor* conductor = Conductor::getptr())
        if (MusicTrackManager* tracks = musicTracks())
        {
            // The time of the beat after the current one. If beat 41 falls at 20.50 s, then at
            // 20.30 s there is 0.20 s left and the window becomes 1; at 20.45 s only 0.05 s is
            // left and it stays 2. It also stays 2 when the conductor or the track manager is
            // absent.
            const f32 next = tracks->convertAboluteBeatToTime(
                    MusicScoreType_Menu, static_cast<f32>(conductor->getCurrentAbsoluteIBeat(MusicScoreType_Menu) + 1));
            if (next - tracks->getCurrentAbsoluteTime(MusicScoreType_Menu) > 0.1f)
                window = 1;
        }
    const QK_SongDescTemplate::AudioPreview* coverflow = desc->getAudioPreview("coverflow");
    const QK_SongDescTemplate::AudioPreview* prelobby = desc->getAudioPreview("prelobby");
    // The beat range comes from the pre-lobby preview and the start beat from the coverflow one,
    // so both are needed. Otherwise a fixed range of 32 beats from beat 100 is used.
    // loadPreviewPrefetch() prefetches at the same coverflow start beat, so the two must be
    // changed together.
    if (coverflow && prelobby)
        m_musicFlow->switchSong(batch->getSceneUID(), prelobby->m_start, static_cast<u32>(prelobby->getDuration()), 0.0f,
                                false, true, false, window, coverflow->m_start, true, s_previewBusName);
    else
        m_musicFlow->switchSong(batch->getSceneUID(), 100, 32, 0.0f, false, true, false, window, 100, true,
                                s_previewBusName);
    m_started = true;
}

void QK_UIMenuMusicManager::enterPreLobby(QK_SongDatabaseEntry* _entry)
{
    const QK_ScenesBatch* batch = _entry ? _entry->getAudioScenesBatch(0) : nullptr;
    if (!batch)
        return;
    // Lifted as soon as the entry has a batch, even if its track turns out not to be playable
    // below.
    stopBusMix(kLobbyMix);
    const QK_SongDescTemplate* desc = _entry->getDescriptor();
    if (!trackDataOf(batch) || !desc)
        return;
    const QK_SongDescTemplate::AudioPreview* prelobby = desc->getAudioPreview("prelobby");
    // Without a pre-lobby preview the range is 128 beats from beat 64.
    const int start = prelobby ? prelobby->m_start : 64;
    const u32 duration = prelobby ? static_cast<u32>(prelobby->getDuration()) : 128u;
    m_musicFlow->switchSong(batch->getSceneUID(), start, duration, desc->m_audioPreviewFadeTime, false, true, true, 4,
                            -1, false, s_previewBusName);
    m_started = true;
    // Applied only once the switch has been asked for; the early returns above never turn this mix
    // on.
    playBusMix(kPreLobbyMix);
}

// Changes only the mixes. The flow is not touched, so the music chosen by enterPreLobby() carries
// on under the lobby mix.
void QK_UIMenuMusicManager::enterLobby()
{
    stopBusMix(kPreLobbyMix);
    playBusMix(kLobbyMix);
}

// Stops both, so callers need not know which of the two is on.
void QK_UIMenuMusicManager::stopMenuBusMix()
{
    stopBusMix(kPreLobbyMix);
    stopBusMix(kLobbyMix);
}

void QK_UIMenuMusicManager::playBusMix(const char* _name)
{
    SoundManager* sound = SoundManager::getptr();
    // A name with no registered mix is ignored, as is a call without a sound manager.
    if (const EventBusMix* mix = sound ? SoundManager::findBusMix(StringID(_name)) : nullptr)
        sound->playBusMix(&mix->m_busMix);
}

void QK_UIMenuMusicManager::stopBusMix(const char* _name)
{
    if (SoundManager* sound = SoundManager::getptr())
        sound->stopBusMix(StringID(_name));
}

void QK_UIMenuMusicManager::enterScoreRecap(u32 _playerCount, RecapMode _mode)
{
    // A count of 0 asks for the recap music without a jingle.
    if (_playerCount != 0)
    {
        char id[32];
        // Three players give music_scorejingle3. The prefix has 17 characters and a u32 at most 10
        // digits, so with the terminator 28 of the 32 bytes are used. The table has jingles for 1
        // to 6 players; a count above that finds no batch, and the method returns before the recap
        // music.
        std::snprintf(id, sizeof(id), "music_scorejingle%u", _playerCount);
        const QK_ScenesBatch* jingle = getSceneBatch(String8(id));
        const MusicTrackData* data = trackDataOf(jingle);
        if (!data)
            return;
        // The sixth argument is false only in this switch: the jingle has to end so that the recap
        // music, set as the default song below, can follow it.
        m_musicFlow->switchSong(jingle->getSceneUID(), trackStart(data), trackDuration(data), 0.0f, false, false,
                                false, 4, -1, false, String8());
    }
    // A mode other than the three tested here gets the classic recap music.
    const char* recap = _mode == RecapMode_Battle       ? "music_battle_score"
                        : _mode == RecapMode_SweatShort ? "music_sweat_score_short"
                        : _mode == RecapMode_SweatLong  ? "music_sweat_score_long"
                                                        : "music_score";
    const QK_ScenesBatch* batch = getSceneBatch(String8(recap));
    const MusicTrackData* data = trackDataOf(batch);
    if (!data)
        return;
    // The recap music follows the jingle and loops. Without a jingle and
    // with nothing left queued (the song's score has taken the menu score
    // back to an empty flow), waiting for queued music to end would wait for
    // ever: the recap music starts at the next transition beat instead.
    if (_playerCount == 0 && !m_musicFlow->hasQueuedMusic())
        m_musicFlow->switchSong(batch->getSceneUID(), trackStart(data), trackDuration(data), 0.0f, false, true, false,
                                4, -1, false, String8());
    else
        m_musicFlow->setDefaultSong(batch->getSceneUID(), trackStart(data), trackDuration(data), String8());
    m_started = true;
}

void QK_UIMenuMusicManager::loadPreviewPrefetch(QK_SongDatabaseEntry* _entry)
{
    // One prefetch per entry: a repeated call does not take a second one, so a single
    // unloadPreviewPrefetch() balances any number of loads.
    if (!_entry || m_prefetchMap.find(_entry) != m_prefetchMap.end())
        return;
    const QK_ScenesBatch* batch = _entry->getAudioScenesBatch(0);
    const MusicTrackData* data = trackDataOf(batch);
    const QK_SongDescTemplate* desc = data ? _entry->getDescriptor() : nullptr;
    const QK_SongDescTemplate::AudioPreview* coverflow = desc ? desc->getAudioPreview("coverflow") : nullptr;
    MusicTrackManager* tracks = musicTracks();
    if (!coverflow || !tracks)
        return;
    // A refused request is not stored, so a later call for the same entry can try again.
    if (MusicTrackPrefetch* prefetch =
                tracks->getPrefetchManager().requestPrefetch(data, static_cast<f32>(coverflow->m_start)))
        m_prefetchMap[_entry] = prefetch;
}

void QK_UIMenuMusicManager::unloadPreviewPrefetch(QK_SongDatabaseEntry* _entry)
{
    // By the entry alone: its batch or preview may be gone by now, and the
    // reference must still be given back.
    auto it = m_prefetchMap.find(_entry);
    if (it == m_prefetchMap.end())
        return;
    if (MusicTrackManager* tracks = musicTracks())
        tracks->getPrefetchManager().freePrefetch(it->second);
    // Erased even when there is no track manager left to take the prefetch back, so that a later
    // load for this entry is not blocked by a stale record.
    m_prefetchMap.erase(it);
}

// Does not look for duplicates: each successful call adds another prefetch to the list. update()
// avoids that by calling it only while the list is empty.
void QK_UIMenuMusicManager::loadPrefetch(const String8& _uiSceneName)
{
    const MusicTrackData* data = getTrackData(_uiSceneName);
    MusicTrackManager* tracks = musicTracks();
    if (!data || !tracks)
        return;
    if (MusicTrackPrefetch* prefetch =
                tracks->getPrefetchManager().requestPrefetch(data, static_cast<f32>(trackStart(data))))
        m_menuPrefetches.push_back(prefetch);
}

// Covers only the menu musics. Song previews are kept in m_prefetchMap and are given back through
// unloadPreviewPrefetch() or the destructor.
void QK_UIMenuMusicManager::unloadAllPrefetches()
{
    if (MusicTrackManager* tracks = musicTracks())
        for (MusicTrackPrefetch* prefetch : m_menuPrefetches)
            tracks->getPrefetchManager().freePrefetch(prefetch);
    m_menuPrefetches.clear();
}

// Does not check whether the conductor still uses a scene. Call areSceneBatchesUsedByConductor()
// first, as the destructor does.
void QK_UIMenuMusicManager::unloadAllSceneBatches()
{
    for (auto& entry : m_sceneBatches)
        if (entry.second)
        {
            entry.second->release(1);
            deleteCategory(entry.second);
        }
    m_sceneBatches.clear();
}

// Looks only at the table's own batches; scenes that belong to song entries are not covered.
bool QK_UIMenuMusicManager::areSceneBatchesUsedByConductor() const
{
    for (const auto& entry : m_sceneBatches)
        if (entry.second && entry.second->isUsedByConductor())
            return true;
    return false;
}

} // namespace QAN
