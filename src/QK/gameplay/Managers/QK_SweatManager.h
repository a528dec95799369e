#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/QK_Simple_Playlist.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

class QK_MoveFeedback;
class QK_SongDatabaseEntry;

// The inputs and result of one player's last calorie count.
struct DebugEnergy
{
    f32 m_caloriesPerSecond = 0.0f;
    f32 m_movDurationInSec = 0.0f;
    f32 m_instantEnergyFactor = 0.0f;
    f32 m_movFeedback = 0.0f;
    u32 m_currentMapMET = 0;
    f32 m_movCalories = 0.0f;
};

// The workout mode's bookkeeping: every rated move of every player becomes
// burned calories, weighted by the MET value of the kind of song; totals per
// player for the song and for the whole workout; the time danced in the
// workout; the workout playlist and the programme's length. Main thread
// only: moves arrive synchronously from the move interface.
class QK_SweatManager : public IEventListener
{
public:
    // Player ids 0 to 6.
    static constexpr u32 PLAYER_SLOTS = 7;
    // An energy factor counts up to this.
    static constexpr f32 MAX_ENERGY_FACTOR = 3.0f;
    // The programme length when the asked one is not offered.
    static constexpr u32 DEFAULT_SONG_COUNT = 3;

    static void create();
    static void destroy();
    static QK_SweatManager* getptr() { return s_instance; }
    static QK_SweatManager* s_instance;

    QK_SweatManager();
    ~QK_SweatManager() override;
    QK_SweatManager(const QK_SweatManager&) = delete;
    QK_SweatManager& operator=(const QK_SweatManager&) = delete;

    void onEvent(Event* event) override;
    String8 getListenerName() const override { return String8("QK_SweatManager"); }
    // Listens to the moves and takes the calorie parameters of the game's
    // configuration (0 without one).
    virtual void init();
    virtual void terminate();
    // Counts the workout time while the workout's timer runs and a song plays.
    virtual void update(f32 dt);
    // The playlist and energies start over; the activity stays.
    virtual void reset();
    void resetEnergy();
    void resetEnergyTotalMap();

    f32 computeCalories(QK_MoveFeedback* feedback);
    f32 getEnergyTotal(QK_PlayerId id) const { return slot(id) ? m_energyTotal[id] : 0.0f; }
    f32 getEnergyTotalMap(QK_PlayerId id) const { return slot(id) ? m_energyTotalMap[id] : 0.0f; }
    f32 getEnergyInstant(QK_PlayerId id) const { return slot(id) ? m_energyInstant[id] : 0.0f; }
    f32 getEnergyFactor(QK_PlayerId id) const { return slot(id) ? m_energyFactor[id] : 0.0f; }
    const DebugEnergy* getPlayerCurrentEnergy(QK_PlayerId id) const { return slot(id) ? &m_playerCurrentEnergy[id] : nullptr; }

    // ---- mode and timer
    void setActive(bool active);
    bool isActive() const { return m_active != 0; }
    void setFreeMode(bool freeMode);
    bool isFreeMode() const { return m_isFreeMode; }
    void setTimerActive(bool active);
    void pauseTimer(bool pause) { m_timerPaused = pause; }
    // Starts the timer when it is not running, resumes it when paused.
    void initTimer();
    f32 getSweatTime() const { return m_activeTime; }
    bool isTimerActive() const { return m_timerActive; }
    bool isTimerPaused() const { return m_timerPaused; }
    u32 getFreeSongPlayed() const { return m_freeSongPlayed; }
    void setFreeSongPlayed(u32 count) { m_freeSongPlayed = count; }
    u32 getWantedSongCount() const { return m_wantedSongCount; }
    void setSwapIndex(u32 index) { m_swapIndex = index; }
    u32 getSwapIndex() const { return m_swapIndex; }
    void setDisplayFreeModePopup(bool display) { m_displayFreeModePopup = display; }
    bool getDisplayFreeModePopup() const { return m_displayFreeModePopup; }
    u32 getShuffleCount() const { return m_shuffleCount; }

    // ---- calorie parameters
    f32 getMetValue() const { return m_metValue; }
    // Tests and tools set the parameters the configuration would.
    void setCalorieParams(f32 caloriesPerSecond, f32 metValue, f32 magicMult, f32 magicAdd, f32 energyThreshold);

    // ---- programme and playlist
    // A configured programme length from its text, else 3.
    void selectPlaylistSongCount(const String8& text);
    void selectPlaylistSongCount(u32 count) { m_wantedSongCount = count; }
    void processRandom();
    void playlistBegin();
    void playlistNext();
    void playlistReset() { m_playlist.reset(); }
    // A classic pick of a song that has a workout version is danced as a workout.
    void swapPlaylistCustomSong(QK_SongDatabaseEntry* entry, SongGameMode mode);
    QK_SongDatabaseEntry* getPlaylistEntry(u32 i) const { return m_playlist.getEntry(i); }
    SongGameMode getPlaylistEntrySongMode(u32 i) const { return m_playlist.getSongMode(i); }
    u32 getPlaylistSize() const { return m_playlist.getSize(); }
    u32 getPlaylistCurrentIndex() const { return m_playlist.getCurrentSongIndex(); }
    SongGameMode getPlaylistCurrentGameMode() const { return m_playlist.getCurrentSongMode(); }
    bool isPlaylistFinished() const { return m_playlist.isFinished(); }
    bool isNextSongPlaylistFinished() const { return m_playlist.isFinishedAfterNextSong(); }
    String8 getPlaylistTitles() const { return m_playlist.getPlaylistTitles(); }
    QK_SongDatabaseEntry* getPlaylistCustomEntry() { return m_playlist.getEntryToChange().m_entry; }
    void setPlaylistCustomEntry(QK_SongDatabaseEntry* entry) { m_playlist.getEntryToChange().m_entry = entry; }
    void setPlaylistCustomSongMode(SongGameMode mode) { m_playlist.getEntryToChange().m_mode = mode; }
    QK_Simple_Playlist& getPlaylist() { return m_playlist; }

    // ---- MET of the song danced
    void selectMetFromMode();
    void selectMetFromModeFree(QK_SongDatabaseEntry* entry, SongGameMode mode);
    static SongGameMode getSongGameModeFromGameModule(EGameModule module);

private:
    static bool slot(QK_PlayerId id) { return id >= 0 && u32(id) < PLAYER_SLOTS; }
    // The workout MET for a workout song or a classic song marked as one.
    void selectMet(const QK_SongDatabaseEntry* entry, SongGameMode mode);

    f32 m_energyInstant[PLAYER_SLOTS] = {};
    f32 m_energyTotal[PLAYER_SLOTS] = {};
    f32 m_energyTotalMap[PLAYER_SLOTS] = {};
    f32 m_energyFactor[PLAYER_SLOTS] = {};
    QK_Simple_Playlist m_playlist;
    int m_active = 0;
    u32 m_wantedSongCount = 0;
    bool m_isFreeMode = false;
    bool m_timerActive = false;
    bool m_timerPaused = false;
    f32 m_activeTime = 0.0f;
    f32 m_caloriesPerSecond = 0.0f;
    f32 m_metValue = 0.0f;
    f32 m_magicMult = 0.0f;
    f32 m_magicAdd = 0.0f;
    f32 m_energyThreshold = 0.0f;
    u32 m_swapIndex = 0xFFFFFFFFu;
    bool m_displayFreeModePopup = false;
    DebugEnergy m_playerCurrentEnergy[PLAYER_SLOTS];
    u32 m_freeSongPlayed = 0;
    bool m_displayDebug = false;
    u32 m_shuffleCount = 0;
    bool m_registered = false;
};

} // namespace QAN
