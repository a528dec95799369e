#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/String8Patcher.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_SongDatabaseSceneConfig;
class QK_SongDescComponent;
class World;

enum SongVersion : u32
{
    SongVersion_Sku = 1,
    SongVersion_Dlc = 2,
    SongVersion_Any = 3,
};

enum SongDBStatus : u32
{
    SongDBStatus_NA = 0,
    SongDBStatus_Inited = 1,
    SongDBStatus_SongsLinked = 2,
    SongDBStatus_FullyReady = 3,
};

// The game's catalogue of songs. The on-disc songs are description actors of
// one scene, loaded into a world of the database's own at the second boot
// step; each description registers itself when its actor is loaded. The
// database files each song once, in the list of every mode it offers, and
// builds the paths of a song's files from the catalogue's patterns.
// Main thread; m_cs (recursive) guards registration and path building.
class QK_SongDatabase
{
public:
    static void create();
    static void destroy();
    static QK_SongDatabase* getptr() { return s_instance; }
    static u64 makeUniqueSongID(int edition, u32 songId) { return (u64(u32(edition)) << 32) | songId; }

    QK_SongDatabase();
    ~QK_SongDatabase();
    QK_SongDatabase(const QK_SongDatabase&) = delete;
    QK_SongDatabase& operator=(const QK_SongDatabase&) = delete;

    // Forgets everything, then loads the catalogue scene (none for an empty
    // path) for that edition.
    void init(const Path& songDbScene, int edition);
    void release();
    void update(f32 dt);
    bool isReady() const { return m_status >= SongDBStatus_SongsLinked; }
    bool initDone() const { return m_status >= SongDBStatus_Inited; }
    SongDBStatus getStatus() const { return m_status; }

    // False (nothing changes) without template, edition or mode, or for a
    // song another description already holds in one of the same lists.
    bool registerSongDesc(QK_SongDescComponent* desc, int fromDatabaseScene);
    bool unregisterSongDesc(QK_SongDescComponent* desc);
    bool isSongDuplicated(QK_SongDescComponent* desc);

    // Lookups; SongGameMode_Max means any mode, edition -1 any edition.
    // Map names compare without case.
    const QK_SongDatabaseEntry* getSongEntry(const String8& mapName, SongGameMode mode, SongVersion version,
                                             int edition = -1) const;
    const QK_SongDatabaseEntry* getSongEntry(u64 uniqueId, SongGameMode mode, SongVersion version) const;
    const vector<QK_SongDatabaseEntry*>& getSongs() const { return m_songs; }

    // The path of a song's file of that kind ("audio", "video", ...), from the
    // catalogue's pattern; the empty path without configuration, entry,
    // description or pattern.
    Path getFullPath(const QK_SongDatabaseEntry* entry, const char* key, const String8Patcher* extra);
    const String8& getSkuName() const;
    QK_SongDatabaseSceneConfig* getSceneconfig() const;
    // The catalogue's configuration as update finds it on the loaded scene;
    // tools that build a catalogue in memory hand theirs here.
    void setSceneConfig(QK_SongDatabaseSceneConfig* config) { m_sceneConfig = config; }
    // Exact map-name comparison against the catalogue's offered songs.
    bool isGameModeExcluded(const String8& mapName, StringID modeName) const;
    World* getDatabaseWorld() const { return m_databaseWorld; }

private:
    static QK_SongDatabase* s_instance;

    int m_QKVersion = -1;
    Path m_skuSongsScene;
    SongDBStatus m_status = SongDBStatus_NA;
    World* m_databaseWorld = nullptr;
    QK_SongDatabaseSceneConfig* m_sceneConfig = nullptr;
    vector<QK_SongDatabaseEntry*> m_songs;
    vector<QK_SongDatabaseEntry*> m_skuSongs[SongGameMode_Max];
    map<u64, QK_SongDatabaseEntry*> m_releasedEntries;
    String8Patcher m_stringPatcher;
    mutable OSMutex m_cs;
};

} // namespace QAN
