/*
 * Counts plays, scores, stars and time per song, player slot and mode, and carries these counts
 * through a versioned save record. While songs are played, the setters fill the maps keyed by song
 * id and then mode, and the questions and the progression count read those maps without adding to
 * them. Saving and loading share one routine, which walks a table of pointers aimed either at the
 * live fields or at temporaries. The gameplay timer must be stopped before a mode's statistics are
 * added, because they take the length it stored.
 */
#include "QK/gameplay/Managers/QK_GameStatsManager.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/UI/QK_NumStars.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "platform/digest/StateDigest.h"

#include <utility>

namespace QAN
{

QK_GameStatsManager* QK_GameStatsManager::s_instance = nullptr;

namespace QK_GameStatsManagerImpl
{

// One stream for the process, not one per manager. The invalid value means no fold is registered,
// which the constructor tests and the destructor restores.
digest::StreamId s_digestStream = digest::INVALID_STREAM;

// Without a system adapter both ends of a timing read 0.0, so the measured length is 0.
f64 systemTime()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

// A song's per-mode map: a u32 count, then {u64 id, mode map} in id order.
// Reading checks the count against the bytes left (a song is at least its
// id and its mode count) before anything is inserted.
template <typename V>
void serializeModeMaps(ArchiveMemory& archive, map<u64, map<u32, V>>& songs)
{
    u32 count = songs.size();
    if (!archive.isReading())
    {
        archive.serializeCount(count, 0);
        for (auto& song : songs)
        {
            u64 id = song.first;
            archive.serialize(id);
            song.second.serialize(archive);
        }
        return;
    }
    // Cleared before the count is read, so a refused count leaves an empty map and not the old
    // content.
    songs.clear();
    // 12 is the least a song can take in the record: 8 bytes of id and 4 of mode count. A count of
    // 100 thus needs at least 1200 bytes left.
    if (!archive.serializeCount(count, 12))
        return;
    // A read error ends the loop early and leaves the map partly filled; serializeRecord reports
    // the error at its end and the caller drops the result.
    for (u32 i = 0; i < count && !archive.hasError(); ++i)
    {
        u64 id = 0;
        archive.serialize(id);
        songs[id].serialize(archive);
    }
}

// Looks up without inserting, as operator[] would: an empty mode entry in the played counts would
// read as a played mode in updateStats. The pointer leads into the map, so don't hold it across a
// change to that map.
template <typename K, typename V>
const V* findIn(const map<K, V>& values, const K& key)
{
    const auto found = values.find(key);
    return found != values.end() ? &found->second : nullptr;
}

// The best score of a song in a mode, null when there is none.
const f32* bestScore(const songStats& stats, u64 songId, u32 mode)
{
    const map<u32, f32>* modes = findIn(stats.m_maxScore, songId);
    return modes ? findIn(*modes, mode) : nullptr;
}

// Null without a song database as well as for a song it doesn't find, so callers need only one
// test.
QK_SongDatabaseEntry* songEntry(u64 songId)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    return songs ? songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any) : nullptr;
}

// A missing entry or descriptor becomes NO_SONG, which lets the recursive star counts pass on a
// null child without a test of their own.
u64 songIdOf(const QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc ? desc->getUniqueSongID() : QK_GameStatsManager::NO_SONG;
}

// What the run digest holds of the statistics: what the record saves of
// them and the wallet-side counters.
void foldDigest(digest::Hasher& out, void*)
{
    // Fetched through the singleton, not the context argument, so a fold that runs while there is
    // no manager adds nothing.
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (!stats)
        return;
    out.u32v(stats->getNumberOfBoot());
    out.u32v(stats->hasInstalledAtLeastOneDLC() ? 1u : 0u);
    out.u32v(stats->getPlayedSongNumber());
    out.u32v(stats->getGameplayTotalTime());
    for (u32 type = 0; type < MojoStats::GAIN_TYPES; ++type)
        out.u32v(stats->getMojoStats().m_mojoWin[type]);
    for (u32 slot = 0; slot < QK_GameStatsManager::PLAYER_SLOTS; ++slot)
    {
        out.u32v(stats->getPlayerStats(slot).m_mapPlayedCount);
        out.f32v(stats->getPlayerStats(slot).m_totalScore);
    }
}

} // namespace QK_GameStatsManagerImpl

// The saved fields, read into or written from wherever they point.
struct QK_GameStatsManager::Record
{
    // Plain pointers, nothing owned: they must outlive the serializeRecord call. The six modes
    // have no tag in the record, so their order here is the order on disk: sweat, GVX, PM, battle,
    // osc, mashup.
    u32* m_gameplayTotalTime;
    songStats* m_songs;
    playersStats* m_players;
    ModeStats* m_modes[6];
    u32* m_boots;
    s32* m_dlcInstalled;
};

// ---------------------------------------------------------------- lifetime

void QK_GameStatsManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_GameStatsManager();
}

void QK_GameStatsManager::destroy()
{
    // The shared pointer is cleared before the deletion, so nothing reached from the destructor
    // can find a half-destroyed manager through it.
    QK_GameStatsManager* stats = s_instance;
    s_instance = nullptr;
    if (stats)
        deleteCategory(stats);
}

QK_GameStatsManager::QK_GameStatsManager()
{
    // Registration is tried only here, so the save manager has to exist before this object is
    // created for its record to be saved and loaded.
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_GameStatsManager").getId(), this);
    if (QK_GameStatsManagerImpl::s_digestStream == digest::INVALID_STREAM)
        QK_GameStatsManagerImpl::s_digestStream = digest::addStream("stats", &QK_GameStatsManagerImpl::foldDigest);
}

QK_GameStatsManager::~QK_GameStatsManager()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (QK_GameStatsManagerImpl::s_digestStream != digest::INVALID_STREAM)
    {
        // Resetting the id after the removal lets a manager created later register its fold again.
        digest::removeFold(QK_GameStatsManagerImpl::s_digestStream);
        QK_GameStatsManagerImpl::s_digestStream = digest::INVALID_STREAM;
    }
}

// ---------------------------------------------------------------- save record

bool QK_GameStatsManager::serializeRecord(ArchiveMemory& archive, Record& record, u32 version)
{
    using namespace QK_GameStatsManagerImpl;
    // The order of the calls from here down is the record format, for writing and reading alike.
    // Moving, adding or removing one without a version test makes existing records read wrongly.
    archive.serialize(*record.m_gameplayTotalTime);
    songStats& songs = *record.m_songs;
    serializeModeMaps(archive, songs.m_playedCount);
    songs.m_totalScore.serialize(archive);
    // Best scores are in the record from version 4 on. In a version 3 record the karaoke scores
    // follow the total scores directly, and reading best scores there would consume their bytes.
    if (version >= 4)
        serializeModeMaps(archive, songs.m_maxScore);
    songs.m_totalKaraokeScore.serialize(archive);
    // The number of coaches is not written, only one map for each, so changing the array's length
    // changes the format.
    for (map<u64, u32>& coach : songs.m_totalCoachPlayed)
        coach.serialize(archive);
    songs.m_totalCaloriesBurned.serialize(archive);
    songs.m_unlockOrder.serialize(archive);
    songs.m_purchaseOrder.serialize(archive);
    for (u32 slot = 0; slot < PLAYER_SLOTS; ++slot)
    {
        // The record's order, not the fields'.
        playersStats& player = record.m_players[slot];
        archive.serialize(player.m_mapPlayedCount);
        archive.serialize(player.m_totalScore);
        archive.serialize(player.m_caloriesBurned);
        // These three arrays are written without a length too: their sizes are part of the format.
        for (u32& count : player.m_totalCoachPlayed)
            archive.serialize(count);
        for (u32& count : player.m_Horoscopes)
            archive.serialize(count);
        for (u32& count : player.m_sequenceOfStars)
            archive.serialize(count);
    }
    for (ModeStats* mode : record.m_modes)
    {
        archive.serialize(mode->m_totalTimeplayed);
        archive.serialize(mode->m_playedCount);
    }
    archive.serialize(*record.m_boots);
    archive.serialize(*record.m_dlcInstalled);
    // The single check for all the reads above; until it passes, the fields behind the record may
    // be partly filled.
    return !archive.hasError();
}

int QK_GameStatsManager::onSaving(ArchiveMemory* archive)
{
    // The version goes first so that onLoading knows the layout before it reads anything else. The
    // local copy is there because serialize takes a variable it can also write to.
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    Record record = {&m_gameplayTotalTime,
                     &m_songsStats,
                     m_playerStats,
                     {&m_sweatStats, &m_GVXStats, &m_PMStats, &m_battleStats, &m_oscStats, &m_mashupStats},
                     &m_numberOfGameBoot,
                     &m_atLeastOneDLCInstalled};
    return serializeRecord(*archive, record, RECORD_VERSION) ? 1 : 0;
}

int QK_GameStatsManager::onLoading(ArchiveMemory* archive)
{
    u32 version = 0;
    archive->serialize(version);
    // Versions 2 and 3 are still accepted, without best scores; version 1 and a version that could
    // not be read are refused, and the statistics in memory stay as they are.
    if (archive->hasError() || version < 2)
    {
        QAN_LOG_WARNING("statistics: record of version %u refused", version);
        return 0;
    }
    // Read aside: the manager changes only once the whole record is in.
    u32 totalTime = 0;
    songStats songs;
    playersStats players[PLAYER_SLOTS];
    ModeStats modes[6];
    u32 boots = 0;
    s32 dlcInstalled = 0;
    Record record = {&totalTime, &songs, players, {&modes[0], &modes[1], &modes[2], &modes[3], &modes[4], &modes[5]},
                     &boots, &dlcInstalled};
    if (!serializeRecord(*archive, record, version))
    {
        QAN_LOG_WARNING("statistics: damaged record of version %u refused", version);
        return 0;
    }
    m_gameplayTotalTime = totalTime;
    // From here on nothing can fail. The maps are moved, since the temporaries are not used again.
    m_songsStats.m_playedCount = std::move(songs.m_playedCount);
    m_songsStats.m_totalScore = std::move(songs.m_totalScore);
    // For a version 2 or 3 record the temporary map is empty, and moving it in would wipe the best
    // scores already in memory.
    if (version >= 4)
        m_songsStats.m_maxScore = std::move(songs.m_maxScore);
    m_songsStats.m_totalKaraokeScore = std::move(songs.m_totalKaraokeScore);
    for (u32 coach = 0; coach < songStats::COACHES; ++coach)
        m_songsStats.m_totalCoachPlayed[coach] = std::move(songs.m_totalCoachPlayed[coach]);
    m_songsStats.m_totalCaloriesBurned = std::move(songs.m_totalCaloriesBurned);
    m_songsStats.m_unlockOrder = std::move(songs.m_unlockOrder);
    m_songsStats.m_purchaseOrder = std::move(songs.m_purchaseOrder);
    for (u32 slot = 0; slot < PLAYER_SLOTS; ++slot)
        m_playerStats[slot] = players[slot];
    // Must list the modes in the same order as the record built in onSaving, or one mode's time
    // and count would land in another.
    ModeStats* kept[6] = {&m_sweatStats, &m_GVXStats, &m_PMStats, &m_battleStats, &m_oscStats, &m_mashupStats};
    for (u32 mode = 0; mode < 6; ++mode)
        *kept[mode] = modes[mode];
    m_atLeastOneDLCInstalled = dlcInstalled;
    // The record holds the boots up to the last save, and this run is one more: a saved 4 becomes
    // 5. A refused record adds no boot.
    m_numberOfGameBoot = boots + 1;
    // The last number is plays, not distinct songs: one song played three times shows as 3.
    QAN_LOG_INFO("statistics: record of version %u loaded, boot %u, %u songs played", version, m_numberOfGameBoot,
                 getPlayedSongNumber());
    return 1;
}

// ---------------------------------------------------------------- updates

void QK_GameStatsManager::startGameplayTimer()
{
    m_gamePlayStartTime = QK_GameStatsManagerImpl::systemTime();
}

// Replaces the stored length instead of adding to it, so despite its name the field holds the last
// gameplay only. The fraction is dropped, 125.8 giving 125. A clock that went backwards gives 0,
// as converting a negative value to u32 is undefined.
void QK_GameStatsManager::stopGameplayTimer()
{
    const f64 elapsed = QK_GameStatsManagerImpl::systemTime() - m_gamePlayStartTime;
    m_gameplayTotalTime = elapsed > 0.0 ? u32(elapsed) : 0u;
}

// Creates the song and mode entries on first use. The presence of the mode entry alone is what
// updateStats takes as played.
void QK_GameStatsManager::incrementMapCount(u64 songId, SongGameMode mode)
{
    ++m_songsStats.m_playedCount[songId][u32(mode)];
}

// Takes one finished song. The play count and best score are kept per mode, while the score,
// karaoke and calorie totals add up over all modes of the song. The unnamed argument is not used.
void QK_GameStatsManager::setMapStats(u64 songId, SongGameMode mode, u32, f32 scoreSum, f32 karaokeScore, u32 calories,
                                      f32 bestScore)
{
    if (songId == NO_SONG)
        return;
    incrementMapCount(songId, mode);
    m_songsStats.m_totalScore[songId] += scoreSum;
    m_songsStats.m_totalKaraokeScore[songId] += karaokeScore;
    m_songsStats.m_totalCaloriesBurned[songId] += calories;
    map<u32, f32>& best = m_songsStats.m_maxScore[songId];
    const auto found = best.find(u32(mode));
    // The first result is stored whatever its value, and later ones only raise it: 8000, then
    // 7500, then 9200 leaves 8000, 8000, 9200.
    if (found == best.end())
        best.insert(u32(mode), bestScore);
    else if (found->second < bestScore)
        found->second = bestScore;
}

void QK_GameStatsManager::setPlayerStats(QK_PlayerId player, QK_CoachId coach, f32 score, u32 horoscope)
{
    // The player value indexes the slots directly, so anything outside them is dropped before use.
    if (player < PLAYER_0 || u32(player) >= PLAYER_SLOTS)
        return;
    playersStats& slot = m_playerStats[player];
    ++slot.m_mapPlayedCount;
    slot.m_totalScore += score;
    // An unknown coach or horoscope loses only its own counter; the play and the score above still
    // count.
    if (coach >= COACH_0 && u32(coach) < playersStats::COACHES)
        ++slot.m_totalCoachPlayed[coach];
    if (horoscope < playersStats::HOROSCOPES)
        ++slot.m_Horoscopes[horoscope];
    // A streak of a star count goes on; every other streak ends.
    const u32 stars = getNumStars(score);
    // With streaks 0, 0, 0, 2 and a 3-star score, entry 3 becomes 3 and the others 0. A star count
    // past the last entry ends every streak.
    for (u32 k = 0; k < playersStats::STAR_STREAKS; ++k)
        slot.m_sequenceOfStars[k] = stars == k ? slot.m_sequenceOfStars[k] + 1 : 0;
}

// Adds calories only: quitting a map counts neither as a play nor towards the score, and it leaves
// the star streaks alone.
void QK_GameStatsManager::setPlayerStatsOnMapQuit(QK_PlayerId player, u32 calories)
{
    if (player >= PLAYER_0 && u32(player) < PLAYER_SLOTS)
        m_playerStats[player].m_caloriesBurned += calories;
}

// Adds the length stopGameplayTimer stored last. Called before the timer is stopped, it would add
// the previous gameplay's length instead.
void QK_GameStatsManager::addModeStats(ModeStats& stats)
{
    // The length of the gameplay just ended: the start time is a point on
    // the system clock, not a duration.
    ++stats.m_playedCount;
    stats.m_totalTimeplayed += m_gameplayTotalTime;
}

void QK_GameStatsManager::setBattleStats()
{
    addModeStats(m_battleStats);
}

void QK_GameStatsManager::setPMStats()
{
    addModeStats(m_PMStats);
}

void QK_GameStatsManager::setMashupStats()
{
    addModeStats(m_mashupStats);
}

void QK_GameStatsManager::addMojo(u32 amount, u32 gainType)
{
    // An unknown gain type is ignored. These counters go into the run digest but not into the save
    // record.
    if (gainType < MojoStats::GAIN_TYPES)
        m_mojoStats.m_mojoWin[gainType] += amount;
}

// Keyed by the id of the map name, not by the song id the other maps use. If a map is recorded
// with order 3 and later with 7, it keeps 3.
void QK_GameStatsManager::setMapPurchaseOrUnlockOrder(const String8& mapName, bool purchase, u32 order)
{
    if (mapName.isEmpty())
        return;
    // insert keeps the first order of a key.
    (purchase ? m_songsStats.m_purchaseOrder : m_songsStats.m_unlockOrder).insert(StringID(mapName).getId(), order);
}

// ---------------------------------------------------------------- questions

u32 QK_GameStatsManager::getPlayedSongNumber() const
{
    u32 total = 0;
    for (const auto& song : m_songsStats.m_playedCount)
        for (const auto& mode : song.second)
            total += mode.second;
    return total;
}

u32 QK_GameStatsManager::getPlayedSongNumber(u64 songId) const
{
    // NO_SONG and a song never played both give 0, and asking adds no entry to the map.
    const map<u32, u32>* modes = songId != NO_SONG ? QK_GameStatsManagerImpl::findIn(m_songsStats.m_playedCount, songId)
                                                   : nullptr;
    u32 total = 0;
    if (modes)
        for (const auto& mode : *modes)
            total += mode.second;
    return total;
}

u32 QK_GameStatsManager::getPlayedSongNumber(u64 songId, SongGameMode mode) const
{
    const map<u32, u32>* modes = songId != NO_SONG ? QK_GameStatsManagerImpl::findIn(m_songsStats.m_playedCount, songId)
                                                   : nullptr;
    const u32* count = modes ? QK_GameStatsManagerImpl::findIn(*modes, u32(mode)) : nullptr;
    return count ? *count : 0;
}

bool QK_GameStatsManager::isNewSong(const QK_SongDatabaseEntry* entry, SongGameMode mode) const
{
    // A song without an entry or descriptor counts as new.
    if (!entry || !entry->getDescriptor())
        return true;
    const u64 songId = entry->getDescriptor()->getUniqueSongID();
    // A question about one mode looks at this song alone; the children matter only when
    // SongGameMode_Max asks about the song as a whole.
    if (mode != SongGameMode_Max)
        return getPlayedSongNumber(songId, mode) == 0;
    bool isNew = getPlayedSongNumber(songId) == 0;
    for (const QK_SongDatabaseEntry* child : entry->m_childs)
    {
        const QK_SongDescTemplate* desc = child ? child->getDescriptor() : nullptr;
        if (!desc)
            continue;
        for (u32 m = 0; m < SongGameMode_Max; ++m)
        {
            const SongGameMode childMode = SongGameMode(m);
            // A child's play counts only in a mode it describes and whose status is now at least
            // Available. The test relies on the order of the status values.
            if (!desc->getGameModeDesc(childMode) || child->getGameModeStatus(childMode) < SGM_Status_Available)
                continue;
            if (getPlayedSongNumber(desc->getUniqueSongID(), childMode) != 0)
            {
                isNew = false;
                // Leaves only the loop over modes. The remaining children are still visited, but
                // none can turn the answer back to new.
                break;
            }
        }
    }
    return isNew;
}

u32 QK_GameStatsManager::getSongMaxStars(u64 songId, SongGameMode mode) const
{
    using namespace QK_GameStatsManagerImpl;
    // The entry is required even though the scores are stored by id: a song the database doesn't
    // know gives 0 stars, whatever best score is kept for it.
    const QK_SongDatabaseEntry* entry = songEntry(songId);
    if (!entry)
        return 0;
    if (mode != SongGameMode_Max)
    {
        const f32* best = bestScore(m_songsStats, songId, u32(mode));
        return best ? getNumStars(*best) : 0;
    }
    // Over all modes, each mode's best is turned into stars and summed, then the children are
    // added the same way. Bests of 4 and 3 stars and a child with 5 give 12.
    u32 stars = 0;
    for (u32 m = 0; m < SongGameMode_Max; ++m)
        if (const f32* best = bestScore(m_songsStats, songId, m))
            stars += getNumStars(*best);
    // The recursion has no depth limit or visited list, so the child lists must not form a cycle.
    for (const QK_SongDatabaseEntry* child : entry->m_childs)
        stars += getSongMaxStars(songIdOf(child), SongGameMode_Max);
    return stars;
}

u32 QK_GameStatsManager::getSongTotalMaxStars(u64 songId) const
{
    using namespace QK_GameStatsManagerImpl;
    const QK_SongDatabaseEntry* entry = songEntry(songId);
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    if (!desc)
        return 0;
    // Counterpart of getSongMaxStars: 5 stars for each obtainable mode, then the children. A song
    // with Classic available and Mashup locked gives 10, or 5 when that mash-up is in the
    // calendar. A mode with a status other than available or locked adds nothing.
    u32 stars = 0;
    for (u32 m = 0; m < SongGameMode_Max; ++m)
    {
        const SongGameMode mode = SongGameMode(m);
        if (!desc->getGameModeDesc(mode))
            continue;
        const SongGameModeStatus status = entry->getGameModeStatus(mode);
        // A locked mash-up of the monthly calendar opens by the calendar,
        // not by the player: it is not counted as obtainable.
        if (status == SGM_Status_Available ||
            (status == SGM_Status_Locked && !(mode == SongGameMode_Mashup && isSongMashUpIsInCalendar(songId))))
            stars += 5;
    }
    for (const QK_SongDatabaseEntry* child : entry->m_childs)
        stars += getSongTotalMaxStars(songIdOf(child));
    return stars;
}

bool QK_GameStatsManager::isSongMashUpIsInCalendar(u64 songId) const
{
    const QK_SongDatabaseEntry* entry = QK_GameStatsManagerImpl::songEntry(songId);
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    // Without a configuration the answer is false, so getSongTotalMaxStars then counts a locked
    // mash-up as obtainable.
    if (!desc || !config || !desc->getGameModeDesc(SongGameMode_Mashup))
        return false;
    // The calendar is keyed by the map name id from the descriptor, not by the song id passed in.
    return config->m_monthlyMashUpDates.find(desc->m_mapNameID) != config->m_monthlyMashUpDates.end();
}

void QK_GameStatsManager::logProgressionOnceReady()
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    // Can be called repeatedly: until both databases are ready it returns without setting the
    // flag, so a later call tries again, and after the first success it does nothing.
    if (m_progressionLogged || !songs || songs->getStatus() != SongDBStatus_FullyReady || !avatars || !avatars->isReady())
        return;
    m_progressionLogged = true;
    // A temporary count, so logging doesn't disturb the previous values another ProgressionStats
    // compares against.
    ProgressionStats counted;
    counted.updateStats(m_songsStats);
    QAN_LOG_VERBOSE("statistics: progression of %u stars, %u songs played, %u of %u maps unlocked (%u maps), %u of %u "
                    "avatars unlocked",
                    counted.m_nbStarsOwned, counted.m_nbSongPlayed, counted.m_nbMapUnlocked,
                    counted.m_nbTotalMapToUnlocked, counted.m_nbTotalMap, counted.m_nbAvatarUnlocked,
                    counted.m_nbTotalAvatarToUnlocked);
}

// ---------------------------------------------------------------- progression

u32 ProgressionStats::updateStats(const songStats& stats)
{
    // The old counts must be taken before the resets below, since the fields are counted again
    // from zero and compared at the end.
    const u32 previousAvatars = m_nbAvatarUnlocked;
    const u32 previousMaps = m_nbMapUnlocked;
    const u32 previousStars = m_nbStarsOwned;
    const u32 previousPlayed = m_nbSongPlayed;

    m_nbTotalAvatarToUnlocked = 0;
    m_nbAvatarUnlocked = 0;
    if (const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
    {
        QK_AvatarDatabaseEntryList list;
        avatars->fillAvatarEntryList(list, AvatarVersion_Sku, 0, 0, StatusNone);
        for (const QK_AvatarDatabaseEntry* entry : list)
        {
            const QK_AvatarDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
            // Avatars outside the progression are left out of both numbers, so the unlocked count
            // can't exceed the total.
            if (!desc || !desc->m_countInProgression)
                continue;
            ++m_nbTotalAvatarToUnlocked;
            if (entry->m_avatarStatus == StatusUnlocked)
                ++m_nbAvatarUnlocked;
        }
    }

    m_nbTotalMapToUnlocked = 0;
    m_nbTotalMap = 0;
    m_nbMapUnlocked = 0;
    m_nbStarsOwned = 0;
    m_nbSongPlayed = 0;
    if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
    {
        QK_SongDatabase::DatabaseQueryDesc query;
        query.m_qkVersion = EDITION;
        // All bits of the mode mask are set; the choice of modes is made in the loop below.
        query.m_gameModesFlags = 0xFFFFFFFFu;
        query.m_songVersion = SongVersion_Sku;
        QK_SongDatabaseEntryRefPtrList list;
        songs->fillSongEntryListEx(list, query);
        // Unlike getSongMaxStars, this loop doesn't follow the child lists: a child counts only
        // when the query returns it as an entry of its own.
        for (const QK_SongDatabaseEntry* entry : list)
        {
            const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
            if (!desc)
                continue;
            const u64 songId = desc->getUniqueSongID();
            // Each song's maps are found once, not once per mode.
            const map<u32, u32>* played = QK_GameStatsManagerImpl::findIn(stats.m_playedCount, songId);
            const map<u32, f32>* best = QK_GameStatsManagerImpl::findIn(stats.m_maxScore, songId);
            for (u32 m = 0; m < SongGameMode_Max; ++m)
            {
                const SongGameMode mode = SongGameMode(m);
                const SongGameModeStatus status = entry->getGameModeStatus(mode);
                const QK_SongDescTemplate::GameModeDesc* modeDesc = desc->getGameModeDesc(mode);
                if (status == SGM_Status_Unavailable || !modeDesc)
                    continue;
                // Two statuses are in play: the entry's is the present state, the descriptor's the
                // one the song is defined with. A mode outside the progression is counted only if
                // its descriptor has it available.
                if (!modeDesc->m_countInProgression && modeDesc->m_status != SGM_Status_Available)
                    continue;
                ++m_nbTotalMap;
                // Counts pairs of song and mode, so a song played in Classic and in Mashup adds 2.
                // A mode that is no longer available is not counted, even if it was played.
                if (status == SGM_Status_Available && played && played->find(m) != played->end())
                    ++m_nbSongPlayed;
                // A song's own classic mode, open from the start, is not
                // something to unlock.
                const bool openClassic =
                    desc->m_relatedAlbums.empty() && mode == SongGameMode_Classic && modeDesc->m_status == SGM_Status_Available;
                // Fewer modes get here than into m_nbTotalMap: an open Classic of a song without
                // related albums counts as a map but not as one to unlock.
                if (modeDesc->m_countInProgression && !openClassic)
                {
                    ++m_nbTotalMapToUnlocked;
                    if (status == SGM_Status_Available)
                        ++m_nbMapUnlocked;
                }
                // Stars count for a locked mode too, as long as a best score is stored for it.
                if (const f32* score = best ? QK_GameStatsManagerImpl::findIn(*best, m) : nullptr)
                    m_nbStarsOwned += getNumStars(*score);
            }
        }
    }

    // One bit for each count that differs, in either direction. Stars going from 10 to 12 and
    // plays from 3 to 4 give ENbStars and ENbSongPlayed together. A database that is missing
    // leaves its counts at 0, which also shows as a change if they were not 0 before.
    u32 changes = ENoChange;
    if (m_nbAvatarUnlocked != previousAvatars)
        changes |= ENbAvatarUnlocked;
    if (m_nbMapUnlocked != previousMaps)
        changes |= ENbMapUnlocked;
    if (m_nbStarsOwned != previousStars)
        changes |= ENbStars;
    if (m_nbSongPlayed != previousPlayed)
        changes |= ENbSongPlayed;
    return changes;
}

} // namespace QAN
