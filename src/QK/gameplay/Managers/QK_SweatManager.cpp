/*
 * Turns move feedback into calories and keeps the workout's timer and playlist beside them.
 * create() makes the single instance and init() subscribes it to move events and loads the calorie
 * parameters. From then on each accepted event runs through onEvent() and computeCalories() into
 * the player's totals. The MET value in that formula follows the current song, so it is chosen
 * again whenever the playlist starts or advances. update() adds time separately, and a digest
 * stream reads the results.
 */
#include "QK/gameplay/Managers/QK_SweatManager.h"

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "platform/digest/StateDigest.h"

#include <cmath>

namespace QAN
{

QK_SweatManager* QK_SweatManager::s_instance = nullptr;

namespace QK_SweatManagerImpl
{

const QK_GameManagerConfig_Template* config()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getConfigTemplate() : nullptr;
}

// INVALID_STREAM marks that nothing is registered; create() and destroy() test it so that the
// stream is added and removed once per lifetime.
digest::StreamId s_digestStream = digest::INVALID_STREAM;

// What the fitness screens show: each player's calories of the song and of
// the workout, the time danced, and the programme.
void foldDigest(digest::Hasher& out, void*)
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    if (!sweat)
        return;
    // Unused player slots are folded too, so the digest gets the same 19 values however many
    // people dance: 7 x 2 energies and 5 workout values.
    for (s32 id = 0; id < s32(QK_SweatManager::PLAYER_SLOTS); ++id)
    {
        out.f32v(sweat->getEnergyTotalMap(QK_PlayerId(id)));
        out.f32v(sweat->getEnergyTotal(QK_PlayerId(id)));
    }
    out.f32v(sweat->getSweatTime());
    out.u32v(sweat->isActive() ? 1u : 0u);
    out.u32v(sweat->getWantedSongCount());
    out.u32v(sweat->getPlaylistSize());
    out.u32v(sweat->getPlaylistCurrentIndex());
}

} // namespace QK_SweatManagerImpl

void QK_SweatManager::create()
{
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_Singleton) QK_SweatManager();
    using namespace QK_SweatManagerImpl;
    if (s_digestStream == digest::INVALID_STREAM)
        s_digestStream = digest::addStream("workout", &foldDigest);
}

void QK_SweatManager::destroy()
{
    using namespace QK_SweatManagerImpl;
    if (s_digestStream != digest::INVALID_STREAM)
    {
        // The fold goes before the instance does, because foldDigest() reads the manager through
        // getptr().
        digest::removeFold(s_digestStream);
        s_digestStream = digest::INVALID_STREAM;
    }
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_SweatManager::QK_SweatManager()
{
    reset();
}

QK_SweatManager::~QK_SweatManager()
{
    // After terminate() the flag is false and nothing is left to undo here.
    if (m_registered)
        if (QK_MoveInterface* moves = QK_MoveInterface::get())
            moves->unregisterListener(this);
}

void QK_SweatManager::init()
{
    reset();
    if (QK_MoveInterface* moves = QK_MoveInterface::get())
        if (!m_registered)
        {
            // The flag keeps a repeated init() from registering the same listener twice.
            moves->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
            m_registered = true;
        }
    if (const QK_GameManagerConfig_Template* config = QK_SweatManagerImpl::config())
    {
        // The MET value is not among these: it depends on the song and comes from selectMet().
        m_caloriesPerSecond = config->m_sweatCaloriesPerSecond;
        m_magicMult = config->m_sweatMagicMult;
        m_magicAdd = config->m_sweatMagicAdd;
        m_energyThreshold = config->m_scoringParams.m_noMovePenaltyEnergyAmountCeil;
    }
    QAN_LOG_INFO("workout: %.3f calories a second, x %.3f + %.3f from energy %.3f on; %u programme lengths",
                 double(m_caloriesPerSecond), double(m_magicMult), double(m_magicAdd), double(m_energyThreshold),
                 QK_SweatManagerImpl::config() ? u32(QK_SweatManagerImpl::config()->m_sweatPrograms.size()) : 0u);
}

void QK_SweatManager::terminate()
{
    reset();
    if (m_registered)
        if (QK_MoveInterface* moves = QK_MoveInterface::get())
            moves->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
    // Lets a later init() register again.
    m_registered = false;
}

void QK_SweatManager::reset()
{
    // The calorie parameters, MET value, swap index and shuffle count are left alone, so they
    // outlive a reset.
    m_playlist.reset();
    resetEnergy();
    m_wantedSongCount = 0;
    m_isFreeMode = false;
    m_timerActive = false;
    m_timerPaused = false;
    m_activeTime = 0.0f;
    m_freeSongPlayed = 0;
    m_displayDebug = false;
}

void QK_SweatManager::resetEnergy()
{
    for (u32 i = 0; i < PLAYER_SLOTS; ++i)
    {
        m_energyInstant[i] = m_energyTotal[i] = m_energyTotalMap[i] = m_energyFactor[i] = 0.0f;
        m_playerCurrentEnergy[i] = DebugEnergy();
    }
}

void QK_SweatManager::resetEnergyTotalMap()
{
    // Clears the song's totals only; the workout's totals in m_energyTotal go on adding up.
    for (f32& total : m_energyTotalMap)
        total = 0.0f;
}

void QK_SweatManager::setCalorieParams(f32 caloriesPerSecond, f32 metValue, f32 magicMult, f32 magicAdd,
                                       f32 energyThreshold)
{
    m_caloriesPerSecond = caloriesPerSecond;
    m_metValue = metValue;
    m_magicMult = magicMult;
    m_magicAdd = magicAdd;
    m_energyThreshold = energyThreshold;
}

f32 QK_SweatManager::computeCalories(QK_MoveFeedback* feedback)
{
    if (!feedback)
        return 0.0f;
    // Below the threshold the factor is 0, and above it the factor is capped: 4.5 counts as 3.
    const f32 factor =
            feedback->m_energy >= m_energyThreshold ? std::min(feedback->m_energyFactor, MAX_ENERGY_FACTOR) : 0.0f;
    const QK_PlayerId id = feedback->m_playerId;
    if (!slot(id))
        return 0.0f;
    // Stored before the track is looked up, so the factor is current even when the calories come
    // out as 0 for want of a clip or track.
    m_energyFactor[id] = factor;
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    // A track that names nothing answers a metronome without data.
    const MusicTrackData* track = tracks ? tracks->getMetronome(MusicScoreType_Gameplay).m_trackData : nullptr;
    if (!feedback->m_moveClip || !track)
        return 0.0f;
    // The clip's length is converted, not its two ends: the calories do not
    // depend on where in the song the move lies.
    const f32 beats = feedback->m_moveClip->m_endPosition - feedback->m_moveClip->m_startPosition;
    const f32 duration = track->m_structure.convertBeatToTime(beats);
    // Single precision in this order, the last step one fused multiply-add.
    const f32 scaled = m_metValue * (factor * (m_caloriesPerSecond * duration));
    // With 0.5 calories a second, 2 seconds, factor 2 and MET 6, scaled is 12; a multiplier of 1.5
    // and an addend of 0.25 then give 18.25. A factor of 0 still yields m_magicAdd, so a move
    // under the threshold is not worth 0 unless the addend is.
    const f32 calories = std::fmaf(m_magicMult, scaled, m_magicAdd);
    DebugEnergy& debug = m_playerCurrentEnergy[id];
    debug.m_caloriesPerSecond = m_caloriesPerSecond;
    debug.m_movDurationInSec = duration;
    debug.m_instantEnergyFactor = factor;
    debug.m_movFeedback = feedback->m_feedback;
    // The fraction is cut off, so 6.8 shows as 6; the formula above uses the full value.
    debug.m_currentMapMET = u32(s32(m_metValue));
    debug.m_movCalories = calories;
    return calories;
}

void QK_SweatManager::onEvent(Event* event)
{
    const auto* move = DynamicCast<QK_EventMoveFeedback>(event);
    QK_MoveFeedback* feedback = move ? move->m_feedback : nullptr;
    // The slot test guards the array writes below. Events of other classes come out of the cast as
    // null and end here too.
    if (!feedback || !slot(feedback->m_playerId))
        return;
    const f32 calories = computeCalories(feedback);
    const QK_PlayerId id = feedback->m_playerId;
    // The instant value is replaced by each move, while the two totals accumulate and differ only
    // in when they are cleared.
    m_energyInstant[id] = calories;
    m_energyTotal[id] += calories;
    m_energyTotalMap[id] += calories;
    QAN_LOG_VERBOSE("workout: player %d burned %.4f calories (song %.4f, workout %.4f)", s32(id), double(calories),
                    double(m_energyTotalMap[id]), double(m_energyTotal[id]));
}

void QK_SweatManager::update(f32 dt)
{
    // Written as a negated comparison so that a NaN step is rejected along with zero and negative
    // ones; it would otherwise spoil the sum for good.
    if (!m_active || !m_timerActive || m_timerPaused || !(dt > 0.0f))
        return;
    const Conductor* conductor = Conductor::getptr();
    if (conductor && conductor->isPlaying(MusicScoreType_Gameplay))
        m_activeTime += dt;
}

void QK_SweatManager::setActive(bool active)
{
    m_active = active ? 1 : 0;
    // Switching the mode on or off restarts the count of shuffles.
    m_shuffleCount = 0;
}

void QK_SweatManager::setFreeMode(bool freeMode)
{
    m_isFreeMode = freeMode;
    m_freeSongPlayed = 0;
}

void QK_SweatManager::setTimerActive(bool active)
{
    m_timerActive = active;
    m_timerPaused = false;
    // The time is cleared on stopping as well as on starting, so read getSweatTime() before
    // switching the timer off. pauseTimer() keeps the time.
    m_activeTime = 0.0f;
}

void QK_SweatManager::initTimer()
{
    // Calling this on a running timer changes nothing, and a paused one goes on from the time it
    // had.
    if (!m_timerActive)
        setTimerActive(true);
    if (m_timerPaused)
        pauseTimer(false);
}

void QK_SweatManager::selectPlaylistSongCount(const String8& text)
{
    const s32 n = text.atoi32();
    // With configured lengths 3, 5 and 10, the text "5" selects 5 and "7" stays at the default.
    // The sign test keeps a negative number from matching a length after the unsigned cast.
    m_wantedSongCount = DEFAULT_SONG_COUNT;
    if (const QK_GameManagerConfig_Template* config = QK_SweatManagerImpl::config())
        for (u32 length : config->m_sweatPrograms)
            if (n >= 0 && u32(n) == length)
                m_wantedSongCount = length;
}

void QK_SweatManager::processRandom()
{
    // The wanted count has to be chosen beforehand, since reset() leaves it at 0.
    m_playlist.randomFill(m_wantedSongCount);
    ++m_shuffleCount;
}

void QK_SweatManager::playlistBegin()
{
    // The playlist moves first because selectMetFromMode() reads its current position;
    // playlistNext() keeps the same order.
    m_playlist.begin();
    selectMetFromMode();
}

void QK_SweatManager::playlistNext()
{
    m_playlist.next();
    selectMetFromMode();
}

void QK_SweatManager::swapPlaylistCustomSong(QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    if (mode == SongGameMode_Classic && entry && entry->getDescriptor() &&
        entry->getDescriptor()->getGameModeDesc(SongGameMode_Sweat))
        mode = SongGameMode_Sweat;
    // setSwapIndex() has to name the slot beforehand. Going through playlistBegin() afterwards
    // chooses the MET value again, as the replaced song may be the current one.
    m_playlist.replaceSong(m_swapIndex, entry, mode);
    playlistBegin();
}

void QK_SweatManager::selectMet(const QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    const QK_GameManagerConfig_Template* config = QK_SweatManagerImpl::config();
    if (!config)
        return;
    // The default for every case not picked out below. Without a configuration the function has
    // already returned and the former MET value stays.
    m_metValue = config->m_otherMetValue;
    if (mode == SongGameMode_Sweat)
    {
        m_metValue = config->m_sweatMetValue;
        return;
    }
    const QK_SongDescTemplate::GameModeDesc* classic =
            mode == SongGameMode_Classic && entry ? entry->getGameModeDesc(SongGameMode_Classic) : nullptr;
    // An exact comparison, not a mask: a classic song with sub-flags 3 keeps the other MET value.
    if (classic && classic->m_subFlags == 1)
        m_metValue = config->m_sweatMetValue;
}

void QK_SweatManager::selectMetFromMode()
{
    if (m_playlist.isFinished())
    {
        // Past the end there is no entry to read, and this pair of arguments selects
        // m_otherMetValue.
        selectMet(nullptr, SongGameMode_Max);
        return;
    }
    const u32 index = m_playlist.getCurrentSongIndex();
    selectMet(m_playlist.getEntry(index), m_playlist.getSongMode(index));
}

void QK_SweatManager::selectMetFromModeFree(QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    selectMet(entry, mode);
}

SongGameMode QK_SweatManager::getSongGameModeFromGameModule(EGameModule module)
{
    switch (module)
    {
    case EGameModule_GP_Classic: return SongGameMode_Classic;
    case EGameModule_GP_Sweat: return SongGameMode_Sweat;
    case EGameModule_GP_MashUp: return SongGameMode_Mashup;
    case EGameModule_GP_OSC: return SongGameMode_OnStage;
    // Modules without a case, and so the party master and battle modes, have no mapping here;
    // callers get SongGameMode_Max, which is not a valid array index.
    default: return SongGameMode_Max;
    }
}

} // namespace QAN
