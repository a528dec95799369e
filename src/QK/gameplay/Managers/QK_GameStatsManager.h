#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/map.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class String8;

// The player's long-term statistics, per song and mode (song ids are the
// 64-bit unique ids; all bits set means no song).
struct songStats
{
    static constexpr u32 COACHES = 6;

    map<u64, map<u32, u32>> m_playedCount;
    map<u64, f32> m_totalScore;
    map<u64, map<u32, f32>> m_maxScore;
    map<u64, f32> m_totalKaraokeScore;
    // Kept in the save as they come; nothing here counts them.
    map<u64, u32> m_totalCoachPlayed[COACHES];
    map<u64, u32> m_totalCaloriesBurned;
    // StringID of a map name to the order it was unlocked or bought in.
    map<u32, u32> m_unlockOrder;
    map<u32, u32> m_purchaseOrder;
};

// One player slot's statistics.
struct playersStats
{
    static constexpr u32 COACHES = 6;
    static constexpr u32 HOROSCOPES = 10;
    static constexpr u32 STAR_STREAKS = 5;
    // Bytes of a slot in the save.
    static constexpr u32 RECORD_BYTES = 4 * (3 + COACHES + HOROSCOPES + STAR_STREAKS);

    u32 m_mapPlayedCount = 0;
    f32 m_totalScore = 0.0f;
    u32 m_totalCoachPlayed[COACHES] = {};
    u32 m_caloriesBurned = 0;
    u32 m_Horoscopes[HOROSCOPES] = {};
    // Songs in a row ended with 0, 1, 2, 3 or 4 stars.
    u32 m_sequenceOfStars[STAR_STREAKS] = {};
};

struct ModeStats
{
    u32 m_totalTimeplayed = 0;
    u32 m_playedCount = 0;
};
struct SweatStats : ModeStats
{
};
struct GVXStats : ModeStats
{
};
struct PMStats : ModeStats
{
};
struct BattleStats : ModeStats
{
};
struct OSCStats : ModeStats
{
};
struct MashupStats : ModeStats
{
};

// Mojo won per gain type; not saved.
struct MojoStats
{
    static constexpr u32 GAIN_TYPES = 15;
    u32 m_mojoWin[GAIN_TYPES] = {};
    u32 m_mojSpent = 0;
};

// What a player watches grow: stars owned, songs played, maps and avatars
// unlocked over what there is to unlock. Only in memory, recomputed on ask.
struct ProgressionStats
{
    enum EChangeInProgression : u32
    {
        ENoChange = 0,
        ENbStars = 1,
        ENbSongPlayed = 2,
        ENbMapUnlocked = 4,
        ENbAvatarUnlocked = 8,
    };
    // The edition whose on-disc songs count.
    static constexpr int EDITION = 5;
    static constexpr u32 UNKNOWN = 0xFFFFFFFFu;

    // Counts again from the avatar and song databases and the statistics;
    // the bits of the counts that changed (totals are not compared).
    u32 updateStats(const songStats& stats);

    u32 m_nbStarsOwned = UNKNOWN;
    u32 m_nbSongPlayed = UNKNOWN;
    u32 m_nbTotalMap = UNKNOWN;
    u32 m_nbMapUnlocked = UNKNOWN;
    u32 m_nbTotalMapToUnlocked = UNKNOWN;
    u32 m_nbAvatarUnlocked = UNKNOWN;
    u32 m_nbTotalAvatarToUnlocked = UNKNOWN;
};

// The store of the player's long-term statistics and one record of the
// save. It answers the star and new-song questions of the menus and derives
// the progression the results pages show. Main thread only.
class QK_GameStatsManager : public ISavable
{
public:
    static constexpr u32 RECORD_VERSION = 4;
    // The record with every map empty.
    static constexpr u32 EMPTY_RECORD_BYTES = 692;
    static constexpr u64 NO_SONG = ~u64(0);
    static constexpr u32 PLAYER_SLOTS = 6;

    static QK_GameStatsManager* s_instance;
    static QK_GameStatsManager* getptr() { return s_instance; }
    // The one manager, registered in the save.
    static void create();
    static void destroy();

    QK_GameStatsManager();
    ~QK_GameStatsManager() override;

    int onSaving(ArchiveMemory* archive) override;
    // The whole record is read aside first: a version below 2, a count
    // beyond the bytes left or a short record changes nothing. A version 2
    // or 3 record has no best scores and leaves them. Each load counts a boot.
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return EMPTY_RECORD_BYTES; }

    // ---- timing of a gameplay (system seconds)
    void startGameplayTimer();
    // The whole seconds since the start become the last gameplay's length.
    void stopGameplayTimer();
    f32 getGameplayTimer() const { return f32(m_gamePlayStartTime); }
    u32 getGameplayTotalTime() const { return m_gameplayTotalTime; }

    // ---- after each song
    void incrementMapCount(u64 songId, SongGameMode mode);
    // Nothing at all for the no-song id; the best score only rises.
    void setMapStats(u64 songId, SongGameMode mode, u32 playerCount, f32 scoreSum, f32 karaokeScore, u32 calories,
                     f32 bestScore);
    // Player, coach and horoscope outside their tables are not counted.
    void setPlayerStats(QK_PlayerId player, QK_CoachId coach, f32 score, u32 horoscope);
    void setPlayerStatsOnMapQuit(QK_PlayerId player, u32 calories);
    // One more game of the mode and the seconds of the last gameplay.
    void setBattleStats();
    void setPMStats();
    void setMashupStats();
    // Gain types past the last are ignored.
    void addMojo(u32 amount, u32 gainType);
    // The first order recorded for a map stays.
    void setMapPurchaseOrUnlockOrder(const String8& mapName, bool purchase, u32 order);

    // ---- questions of the menus
    u32 getPlayedSongNumber() const;
    // The on-stage mode's own counts (its plays are also in the total above).
    const OSCStats& getOSCStats() const { return m_oscStats; }
    u32 getPlayedSongNumber(u64 songId) const;
    u32 getPlayedSongNumber(u64 songId, SongGameMode mode) const;
    // SongGameMode_Max asks for any mode, the album's songs included.
    bool isNewSong(const QK_SongDatabaseEntry* entry, SongGameMode mode) const;
    // SongGameMode_Max sums every mode and the album's songs.
    u32 getSongMaxStars(u64 songId, SongGameMode mode) const;
    // Five for each mode available, or locked but not a mash-up of the
    // monthly calendar; the album's songs added.
    u32 getSongTotalMaxStars(u64 songId) const;
    bool isSongMashUpIsInCalendar(u64 songId) const;
    // Bits of ProgressionStats::EChangeInProgression.
    u32 updateProgressionStats() { return m_progressionStats.updateStats(m_songsStats); }
    const ProgressionStats& getProgressionStats() const { return m_progressionStats; }
    // A summary given by hand, for tools and checks without catalogues.
    void setProgressionStats(const ProgressionStats& progression) { m_progressionStats = progression; }
    // Once both catalogues are whole, logs the progression they offer,
    // counted aside: the screens' first computation still reports every change.
    void logProgressionOnceReady();

    bool hasInstalledAtLeastOneDLC() const { return m_atLeastOneDLCInstalled != 0; }
    void setInstalledAtLeastOneDLC(bool installed) { m_atLeastOneDLCInstalled = installed ? 1 : 0; }
    u32 getNumberOfBoot() const { return m_numberOfGameBoot; }

    const songStats& getSongsStats() const { return m_songsStats; }
    const playersStats& getPlayerStats(u32 slot) const { return m_playerStats[slot < PLAYER_SLOTS ? slot : 0]; }
    const ModeStats& getBattleStats() const { return m_battleStats; }
    const ModeStats& getPMStats() const { return m_PMStats; }
    const ModeStats& getMashupStats() const { return m_mashupStats; }
    const MojoStats& getMojoStats() const { return m_mojoStats; }

private:
    // Every field of the record but the version, in its order, one routine
    // for both directions; false when a count does not fit or a read fails.
    struct Record;
    static bool serializeRecord(ArchiveMemory& archive, Record& record, u32 version);
    void addModeStats(ModeStats& stats);

    f64 m_gamePlayStartTime = 0.0;
    u32 m_gameplayTotalTime = 0;
    songStats m_songsStats;
    playersStats m_playerStats[PLAYER_SLOTS];
    SweatStats m_sweatStats;
    GVXStats m_GVXStats;
    PMStats m_PMStats;
    BattleStats m_battleStats;
    OSCStats m_oscStats;
    MashupStats m_mashupStats;
    MojoStats m_mojoStats;
    u32 m_numberOfGameBoot = 0;
    s32 m_atLeastOneDLCInstalled = 0;
    ProgressionStats m_progressionStats;
    u32 m_nbChannelQKTvAccessed = 0;
    bool m_progressionLogged = false;
};

} // namespace QAN
