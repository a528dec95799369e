#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDBInstallProgressObserver.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/String8Patcher.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class QK_SongDatabaseSceneConfig;
class QK_SongDescComponent;
class World;

enum SongDBStatus : u32
{
    SongDBStatus_NA = 0,
    SongDBStatus_Inited = 1,
    SongDBStatus_SongsLinked = 2,
    SongDBStatus_FullyReady = 3,
};

// The plugin the queries are made with: its ordering ranks no entry before
// another, so a sorted query keeps the scan order.
struct IQKDefaultDatabasePlugin
{
    static bool isLess(const QK_SongDatabaseEntry*, const QK_SongDatabaseEntry*) { return false; }
};

// The game's catalogue of songs. The on-disc songs are description actors of
// one scene, loaded into a world of the database's own at the second boot
// step; downloaded packs are spawned into the same world. Each description
// registers itself when its actor is loaded. The database files each song
// once, in the list of every mode it offers (on disc, or downloaded per
// edition), links songs to their albums, measures their length from their
// audio scene once their data is installed, answers the queries of every
// menu, builds the paths of a song's files from the catalogue's patterns and
// keeps each mode's status and play count in the save.
// Main thread, but for the install reports (any thread, queued); m_cs
// (recursive) guards registration, list selection and path building.
class QK_SongDatabase : public EventBroadcaster, public ISavable
{
public:
    static constexpr u32 RECORD_VERSION = 2;
    // Bytes of one song in a version-2 record of six modes: id, six statuses, six counts.
    static constexpr u32 RECORD_SONG_BYTES = 8 + 4 * SongGameMode_Max * 2;
    static constexpr u32 ALBUM_LINK_TRIES = 50;
    static constexpr int NO_QUERY_EDITION = 0x7FFFFFFF;

    // Lists that own their entries.
    class QK_SongDatabaseEntryPtrList : public QK_SongDatabaseEntryRefPtrList
    {
    public:
        // Deletes every entry it points to and empties the list.
        void releaseEntries();
    };
    using ModeLists = map<int, QK_SongDatabaseEntryPtrList>;

    // What a query asks for; the defaults ask for everything.
    struct DatabaseQueryDesc
    {
        int m_qkVersion = -1;
        u32 m_gameModesFlags = 0xFFFFFFFFu;
        u32 m_gameModesSubFlags = 0;
        SongGameModeStatus m_gameModeStatus = SGM_Status_Max;
        int m_nbCoach = 0;
        int m_difficulty = 0;
        SongVersion m_songVersion = SongVersion_Any;
        int m_partialFlags = 0;
        int m_sort = 0;
        int m_append = 0;
    };

    static void create();
    static void destroy();
    static QK_SongDatabase* getptr() { return s_instance; }
    static QK_SongDatabase* s_instance;
    static u64 makeUniqueSongID(int edition, u32 songId) { return (u64(u32(edition)) << 32) | songId; }
    // Map names become paths: only letters, digits and '_' are taken.
    static bool isSafeMapName(const String8& mapName);
    // A path built from map names stays below the data root: relative, no
    // "." or ".." step, no backslash or drive.
    static bool isContainedPath(const String8& text);

    QK_SongDatabase();
    ~QK_SongDatabase() override;
    QK_SongDatabase(const QK_SongDatabase&) = delete;
    QK_SongDatabase& operator=(const QK_SongDatabase&) = delete;

    void onEvent(Event*) override {}
    // Forgets everything, then loads the catalogue scene (none for an empty
    // path) for that edition.
    virtual void init(const Path& songDbScene, int edition);
    void release();
    virtual void update(f32 dt);
    bool isReady() const { return m_status >= SongDBStatus_SongsLinked; }
    bool initDone() const { return m_status >= SongDBStatus_Inited; }
    SongDBStatus getStatus() const { return m_status; }
    int getEdition() const { return m_QKVersion; }
    // The next query selects its lists again.
    void forcePrepareLists() { m_lastQueryDesc.m_qkVersion = NO_QUERY_EDITION; }

    // False (nothing changes) without template, edition or mode, for an
    // unsafe map name, or for a song another description already holds in
    // one of the same lists.
    bool registerSongDesc(QK_SongDescComponent* desc, int fromDatabaseScene);
    bool unregisterSongDesc(QK_SongDescComponent* desc);
    bool isSongDuplicated(QK_SongDescComponent* desc);
    void addAlbum(QK_SongDatabaseEntry* album);

    // ---- queries
    void fillSongEntryListEx(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc);
    void fillSongEntryList(QK_SongDatabaseEntryRefPtrList& out, u32 gameModesFlags, u32 subFlags, int partialFlags,
                           SongVersion version, SongGameModeStatus status, int append, int sort);
    template <class Plugin>
    void fillSongEntryListPluginEx(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc);
    void prepareEntryLists(DatabaseQueryDesc& desc);
    // Clears `out` unless the query appends, then adds every entry of the
    // query's lists that passes it, each entry once, in list order.
    void collectQueryEntries(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc);
    bool validateEntry(QK_SongDatabaseEntry* entry, DatabaseQueryDesc& desc, int skipDetails);
    // SongGameMode_Max means any mode. Map names compare without case. The
    // downloaded songs searched are those of the running edition only; the
    // edition argument takes no part in the search.
    QK_SongDatabaseEntry* getSongEntry(const String8& mapName, SongGameMode mode, SongVersion version,
                                       int edition = -1) const;
    QK_SongDatabaseEntry* getSongEntry(u64 uniqueId, SongGameMode mode, SongVersion version) const;
    QK_SongDatabaseEntry* getCurrentQKSongEntry(u32 songId, SongGameMode mode, SongVersion version) const;
    static QK_SongDatabaseEntry* findSongEntry(const String8& mapName, const QK_SongDatabaseEntryRefPtrList& list);
    static QK_SongDatabaseEntry* findSongEntry(u64 uniqueId, const QK_SongDatabaseEntryRefPtrList& list);
    // With inCoverflowOrder: the catalogue's offered albums in its order,
    // then the downloaded ones; else every album in registration order.
    void getAlbums(QK_SongDatabaseEntryRefPtrList& out, int inCoverflowOrder) const;
    // The carousel's albums, in its order, whose `mode` is available.
    void getCoverflowAlbumsAvailableIn(QK_SongDatabaseEntryRefPtrList& out, SongGameMode mode) const;
    const QK_SongDatabaseEntryRefPtrList& getSongs() const { return m_songs; }
    const QK_SongDatabaseEntryRefPtrList& getOrphans() const { return m_orphans; }
    u32 getPendingCount(u32 list) const { return list < 2 ? m_pendingEntries[list].size() : 0; }
    u32 getReleasedEntryCount() const { return m_releasedEntries.size(); }
    // How many times the lists were selected again (a query that reused
    // them does not count).
    u32 getListSelectionCount() const { return m_listSelections; }

    // ---- downloaded packs and install progress
    bool spawnDlc(const String8& mapName, int edition);
    bool unspawnDlc(const String8& mapName, int edition);
    void addInstallProgressObserver(QK_SongDatabaseEntry* entry);
    void removeInstallProgressObserver(QK_SongDatabaseEntry* entry);
    void processInstallProgressEvents();
    QK_SongDBInstallProgressObserver& getInstallProgressObserver() { return m_installProgressObserver; }
    u32 getDlcActorCount() const { return m_dlcActors.size(); }

    // ---- paths and prices
    // The path of a song's file of that kind ("audio", "video", ...), from
    // the catalogue's pattern; the empty path without configuration, entry,
    // description or pattern, or when it would leave its root.
    Path getFullPath(const QK_SongDatabaseEntry* entry, const char* key, const String8Patcher* extra);
    // True when the catalogue names the song's map and the data does not hold
    // it (an album entry has music but no map): such a song cannot be danced.
    bool isMapMissing(const QK_SongDatabaseEntry* entry);
    const String8& getSkuName() const;
    QK_SongDatabaseSceneConfig* getSceneconfig() const;
    // The catalogue's configuration as update finds it on the loaded scene;
    // tools that build a catalogue in memory hand theirs here, which counts
    // as the catalogue's scene being in.
    void setSceneConfig(QK_SongDatabaseSceneConfig* config);
    // Exact map-name comparison against the catalogue's offered songs.
    bool isGameModeExcluded(const String8& mapName, StringID modeName) const;
    u32 getGameModeMojoValue(SongGameMode mode, const QK_SongDescTemplate* desc) const;
    World* getDatabaseWorld() const { return m_databaseWorld; }

    // ---- save record
    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override;

private:
    QK_SongDatabaseEntryPtrList& modeList(int edition, bool dlc, int mode);
    void removeFromSpecLists(QK_SongDatabaseEntry* entry);
    s32 findDlcActor(const QK_SongDescComponent* desc) const;
    QK_SongDatabaseEntry* findInMode(const QK_SongDatabaseEntryRefPtrList* lists[SongGameMode_Max], SongGameMode mode,
                                     u64 uniqueId, StringID mapName) const;
    QK_SongDatabaseEntry* searchLists(SongGameMode mode, SongVersion version, u64 uniqueId, StringID mapName) const;

    int m_QKVersion = -1;
    Path m_skuSongsScene;
    SongDBStatus m_status = SongDBStatus_NA;
    World* m_databaseWorld = nullptr;
    QK_SongDatabaseSceneConfig* m_sceneConfig = nullptr;
    QK_SongDatabaseEntryRefPtrList m_songs;
    ModeLists m_skuSongs;
    vector<Actor*> m_dlcActors;
    // Beside m_dlcActors, slot for slot: the unique id of the song each
    // pack actor was spawned for, so that a second ask before the first
    // actor registers spawns nothing more.
    vector<u64> m_dlcActorSongs;
    map<int, ModeLists> m_dlcSongs;
    QK_SongDatabaseEntryRefPtrList m_albums;
    QK_SongDatabaseEntryRefPtrList m_pendingEntries[2];
    QK_SongDatabaseEntryRefPtrList m_orphans;
    map<u64, QK_SongDatabaseEntry*> m_releasedEntries;
    vector<QK_SongDatabaseEntryRefPtrList*> m_lastEntryLists;
    DatabaseQueryDesc m_lastQueryDesc;
    u32 m_listSelections = 0;
    String8Patcher m_stringPatcher;
    QK_SongDBInstallProgressObserver m_installProgressObserver;
    mutable OSMutex m_cs;
};

template <class Plugin>
void QK_SongDatabase::fillSongEntryListPluginEx(QK_SongDatabaseEntryRefPtrList& out, DatabaseQueryDesc& desc)
{
    collectQueryEntries(out, desc);
    if (desc.m_sort)
    {
        // Stable insertion: an entry only moves ahead of those it ranks before.
        for (u32 i = 1; i < out.size(); ++i)
            for (u32 j = i; j > 0 && Plugin::isLess(out[j], out[j - 1]); --j)
            {
                QK_SongDatabaseEntry* kept = out[j];
                out[j] = out[j - 1];
                out[j - 1] = kept;
            }
    }
}

} // namespace QAN
