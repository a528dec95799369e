// The song catalogue in memory: descriptions registered by hand (no actors),
// the database's lists, album links, statuses and counts, its queries, its
// save record, the install reports and the paths and prices it builds.
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "QK/songplay/SongDescriptors.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The flag of a mode as the queries expect it: a mode of value 3 gives 1 << 3, that is 8, and
// several modes are joined with a bitwise or.
constexpr u32 bit(SongGameMode mode)
{
    return 1u << u32(mode);
}

using ModeSpec = SongModeSpec;

// A catalogue in memory: songs are described, registered and unregistered
// by hand; the catalogue's configuration holds the path patterns.
class Catalogue : public testing::Test
{
protected:
    // The configuration is prepared but not given to the database. A test does that through
    // useConfig(), so that the state before a catalogue scene is there can be tested too.
    Catalogue()
    {
        QK_SongDatabase::create();
        // Audio is the only layer with a pattern, so asking for the path of another layer shows
        // what happens when a pattern is missing.
        m_patterns.m_pathCreationFormats.insert(StringID("audio"), String8("<root_dir><song_name>/audio/<song_name>.isc"));
        m_holder.setTemplate(&m_patterns);
        m_config.m_songDatabaseComp = &m_holder;
    }
    // The database goes in the destructor's body, before the members are destroyed, so the
    // descriptions and the configuration it refers to outlive it.
    ~Catalogue() override { QK_SongDatabase::destroy(); }

    QK_SongDatabase& db() { return *QK_SongDatabase::getptr(); }
    void useConfig() { db().setSceneConfig(&m_config); }

    // The description stays in m_songs, so the reference holds for the whole test, also after the
    // song is unregistered. Nothing is registered here; each test does that when it needs to.
    QK_SongDescComponent& describe(const char* name, int edition, std::vector<ModeSpec> modes,
                                   std::vector<const char*> albums = {})
    {
        return m_songs.describe(name, edition, modes, albums);
    }
    // Searches with no limit on mode or version. The result is null for a song that is not
    // registered, including one whose entry was released.
    QK_SongDatabaseEntry* entryOf(const char* name)
    {
        return db().getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any);
    }
    // A null entry, or one without a descriptor, becomes "?", so it shows up in a comparison and
    // is not dropped.
    std::vector<std::string> names(const QK_SongDatabaseEntryRefPtrList& list)
    {
        std::vector<std::string> out;
        for (const QK_SongDatabaseEntry* entry : list)
            out.push_back(entry && entry->getDescriptor() ? entry->getDescriptor()->m_mapName.cStr() : "?");
        return out;
    }
    // Every registered song fully installed, as the install service reports
    // it on the frame after registration.
    void installAll()
    {
        // The reports are only queued here; they take effect when the database next handles its
        // install events.
        for (QK_SongDatabaseEntry* entry : db().getSongs())
            db().getInstallProgressObserver().complete(static_cast<unsigned long>(entry->getDescriptor()->getUniqueSongID()));
    }

    QK_SongDatabaseTemplate m_patterns;
    QK_SongDatabaseComponent m_holder;
    QK_SongDatabaseSceneConfig m_config;
    SongDescriptors m_songs;
};

// The database's save record as bytes, written into a growing archive. Saving must answer 1.
std::vector<u8> recordOf(QK_SongDatabase& db)
{
    ArchiveMemory archive(false);
    EXPECT_EQ(db.onSaving(&archive), 1);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Feeds bytes to the database as a saved record and returns its answer: 1 when the record was
// accepted, 0 when it was refused.
int load(QK_SongDatabase& db, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    return db.onLoading(&archive);
}

// A record written field by field: version, mode count, songs of {id,
// statuses, counts when the version has them}.
struct RecordSong
{
    u64 id;
    std::vector<u32> statuses;
    std::vector<u32> counts;
};
// Writes what it is told without checking it, so that broken records can be made too: modes need
// not match the lengths of the lists, and a countOverride other than 0 replaces the true number of
// songs.
std::vector<u8> handRecord(u32 version, u32 modes, const std::vector<RecordSong>& songs, u32 countOverride = 0)
{
    ArchiveMemory archive(false);
    u32 count = countOverride ? countOverride : u32(songs.size());
    // The header is three u32 values, 12 bytes. A version 2 song with six modes adds 8 bytes of
    // id, 24 of statuses and 24 of counts, 56 in all.
    archive.serialize(version);
    archive.serialize(modes);
    archive.serialize(count);
    // Taken by value, because the archive reads and writes through the same call and so needs
    // fields it may change.
    for (RecordSong song : songs)
    {
        archive.serialize(song.id);
        for (u32& status : song.statuses)
            archive.serialize(status);
        for (u32& played : song.counts)
            archive.serialize(played);
    }
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

} // namespace

TEST_F(Catalogue, EachSongStandsOnceInEveryModeListAndKeepsItsCountsAcrossItsReturn)
{
    QK_SongDescComponent& abc = describe("Abc", 5, {{SongGameMode_Classic}, {SongGameMode_Sweat, SGM_Status_Locked}});
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    ASSERT_EQ(db().getSongs().size(), 1u);
    QK_SongDatabaseEntry* entry = entryOf("Abc");
    ASSERT_NE(entry, nullptr);
    // The two lookups go through different mode lists and must end at the same entry: a song has
    // one entry, however many modes it offers.
    EXPECT_EQ(db().getSongEntry(String8("Abc"), SongGameMode_Classic, SongVersion_Sku), entry);
    EXPECT_EQ(db().getSongEntry(String8("Abc"), SongGameMode_Sweat, SongVersion_Sku), entry);
    EXPECT_EQ(entry->getSongVersion(), SongVersion_Sku);

    // Counts live only in an available mode.
    entry->setPlayCount(SongGameMode_Classic, 4);
    entry->incPlayCount(SongGameMode_Classic, 2);
    entry->setPlayCount(SongGameMode_Sweat, 9);
    EXPECT_EQ(entry->getPlayCount(SongGameMode_Classic), 6u);
    EXPECT_EQ(entry->getPlayCount(SongGameMode_Sweat), 0u);
    // Changed away from the description's Locked, so that the song's return can show where its
    // status then comes from.
    entry->setGameModeStatus(SongGameMode_Sweat, SGM_Status_Available);
    entry->setGameModeStatus(SongGameMode_Battle, SGM_Status_Available); // not offered: ignored
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_Battle), SGM_Status_Unavailable);

    // Gone and back: the same entry, its counts kept, its statuses from the descriptor again.
    EXPECT_TRUE(db().unregisterSongDesc(&abc));
    EXPECT_EQ(db().getSongs().size(), 0u);
    // Unregistering does not delete the entry. It moves to the released ones, which lookups no
    // longer find.
    EXPECT_EQ(db().getReleasedEntryCount(), 1u);
    EXPECT_EQ(entryOf("Abc"), nullptr);
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    // The same pointer as before: coming back takes the released entry up again, and this is how
    // the count of 6 survives. The status set by hand does not; it is read afresh from the
    // description.
    EXPECT_EQ(entryOf("Abc"), entry);
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Locked);
    EXPECT_EQ(entry->getPlayCount(SongGameMode_Classic), 6u);
    EXPECT_EQ(db().getReleasedEntryCount(), 0u);

    // Unregistered again, then everything released: the database deletes
    // the released entry too (ASan reports a leak otherwise), and the entry
    // held in two lists only once.
    QK_SongDescComponent& other = describe("Other", 5, {{SongGameMode_Classic}, {SongGameMode_Mashup}});
    // At this point the database holds one registered entry, which stands in two mode lists, and
    // one released entry, so release() has both kinds to delete.
    ASSERT_TRUE(db().registerSongDesc(&other, 1));
    EXPECT_TRUE(db().unregisterSongDesc(&abc));
    db().release();
    EXPECT_EQ(db().getSongs().size(), 0u);
    EXPECT_EQ(db().getReleasedEntryCount(), 0u);
}

TEST_F(Catalogue, SongsLinkToAlbumsThatComeLateAndGiveUpAfterFiftyFrames)
{
    useConfig();
    QK_SongDescComponent& song = describe("Song", 5, {{SongGameMode_Classic}}, {"Album"});
    // Names an album that is never registered, so its linking has to run out of tries.
    QK_SongDescComponent& lost = describe("Lost", 5, {{SongGameMode_Classic}}, {"Never"});
    ASSERT_TRUE(db().registerSongDesc(&song, 1));
    ASSERT_TRUE(db().registerSongDesc(&lost, 1));
    // Three updates without the album: the song stays unlinked but is tried again in each frame.
    for (int frame = 0; frame < 3; ++frame)
        db().update(1.0f / 60);
    EXPECT_FALSE(entryOf("Song")->hasAlbums());
    QK_SongDescComponent& album = describe("Album", 5, {{SongGameMode_Classic}});
    ASSERT_TRUE(db().registerSongDesc(&album, 1));
    // One update after the album's registration is enough for the waiting song to find it.
    db().update(1.0f / 60);
    QK_SongDatabaseEntry* songEntry = entryOf("Song");
    QK_SongDatabaseEntry* albumEntry = entryOf("Album");
    ASSERT_TRUE(songEntry->hasAlbums());
    EXPECT_TRUE(songEntry->isRelatedToAlbum(albumEntry->getDescriptor()->getUniqueSongID()));
    // The link is kept on both sides: the song knows its album and the album counts the song as a
    // child.
    EXPECT_EQ(albumEntry->m_childs.size(), 1u);
    EXPECT_EQ(db().getStatus(), SongDBStatus_Inited); // "Lost" still tries
    // A song of albums takes its album's length, for any album index.
    albumEntry->m_duration = 42.5f;
    EXPECT_EQ(songEntry->getDuration(5), 42.5f);

    // The three updates and the one above have already used four tries. Up to 46 more make fifty,
    // after which "Lost" leaves the pending list and the loop ends.
    for (int frame = 0; frame < 46 && db().getPendingCount(0) != 0; ++frame)
        db().update(1.0f / 60);
    EXPECT_EQ(entryOf("Lost")->m_attachTryCount, QK_SongDatabase::ALBUM_LINK_TRIES);
    EXPECT_EQ(db().getPendingCount(0), 0u);
    // A song that ran out of tries is listed as an orphan, and the database still reaches
    // SongsLinked: a missing album does not hold up the catalogue.
    EXPECT_EQ(names(db().getOrphans()), std::vector<std::string>({"Lost"}));
    EXPECT_EQ(db().getStatus(), SongDBStatus_SongsLinked);

    // An album leaving unties its songs both ways.
    EXPECT_TRUE(db().unregisterSongDesc(&album));
    // The entry of the song is still registered, so the pointer taken earlier is valid here; just
    // its tie to the album is gone.
    EXPECT_FALSE(songEntry->hasAlbums());
}

TEST_F(Catalogue, InstallReportsSetAvailabilityAndReachNoDeletedEntry)
{
    useConfig();
    QK_SongDescComponent& abc = describe("Abc", 5, {{SongGameMode_Classic}});
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    QK_SongDatabaseEntry* entry = entryOf("Abc");
    // The observer takes ids as unsigned long, so the song's 64-bit id is converted in the same
    // way as in installAll(). Where long has 32 bits, the upper half is cut off.
    const unsigned long id = static_cast<unsigned long>(abc.getTemplate()->getUniqueSongID());
    db().getInstallProgressObserver().changed(id, 0.4f);
    // A report changes nothing when it arrives; the entry's availability follows when the queue is
    // worked through.
    db().processInstallProgressEvents();
    EXPECT_FLOAT_EQ(entry->m_availability, 0.4f);
    db().getInstallProgressObserver().complete(id);
    db().processInstallProgressEvents();
    EXPECT_EQ(entry->m_availability, 1.0f);

    // Reports queued when the entries go are dropped with them.
    db().getInstallProgressObserver().changed(id, 0.5f);
    db().release();
    QK_SongDBInstallProgressObserver::ProgressEventData left;
    EXPECT_FALSE(db().getInstallProgressObserver().popProgressEvent(left));
    // Run once more with no entries left. If an old report were still queued, this call would try
    // to apply it to an entry that is gone.
    db().processInstallProgressEvents();
}

TEST_F(Catalogue, ReadinessFollowsLinksAndLengths)
{
    QK_SongDescComponent& album = describe("Album", 5, {{SongGameMode_Classic}});
    QK_SongDescComponent& song = describe("Song", 5, {{SongGameMode_Classic}}, {"Album"});
    ASSERT_TRUE(db().registerSongDesc(&album, 1));
    ASSERT_TRUE(db().registerSongDesc(&song, 1));
    // Both songs are registered and an update has run, but without a configuration the status does
    // not leave NA.
    db().update(0.f);
    EXPECT_EQ(db().getStatus(), SongDBStatus_NA); // no catalogue scene yet
    useConfig();
    // Setting the configuration changes the status at once; the linking itself waits for the next
    // update.
    EXPECT_EQ(db().getStatus(), SongDBStatus_Inited);
    db().update(0.f);
    EXPECT_EQ(db().getStatus(), SongDBStatus_SongsLinked);
    EXPECT_TRUE(db().isReady());
    // Not installed: no length is measured.
    for (int frame = 0; frame < 3; ++frame)
        db().update(0.f);
    EXPECT_EQ(db().getStatus(), SongDBStatus_SongsLinked);
    EXPECT_EQ(db().getPendingCount(1), 2u);
    // Installed: the song of an album waits for its album's length, set
    // here as the album's audio scene would give it.
    installAll();
    // The install reports are taken in here, yet the pending count stays at 2: the album has no
    // length so far, and the song can take one only from its album.
    db().update(0.f);
    db().update(0.f);
    EXPECT_EQ(db().getPendingCount(1), 2u);
    entryOf("Album")->m_duration = 30.0f;
    // One update settles both, because the song gets its 30 from the album as soon as the album
    // has it. That empties the list and completes the status.
    db().update(0.f);
    EXPECT_EQ(db().getStatus(), SongDBStatus_FullyReady);
    EXPECT_EQ(entryOf("Song")->getDuration(0), 30.0f);
}

TEST_F(Catalogue, QueriesSelectMatchAndListEachSongOnce)
{
    // Chosen to tell the filters apart: "Both" is locked in Classic but open in Sweat, "Alt" has
    // sub-flags 3 in Classic and 1 in Sweat, and "Old" belongs to edition 4.
    describe("Both", 5, {{SongGameMode_Classic, SGM_Status_Locked}, {SongGameMode_Sweat}});
    describe("Alt", 5, {{SongGameMode_Classic, SGM_Status_Available, 3}, {SongGameMode_Sweat, SGM_Status_Available, 1}});
    describe("Old", 4, {{SongGameMode_Classic}});
    for (auto& c : m_songs.components)
        ASSERT_TRUE(db().registerSongDesc(c.get(), 1));

    struct Case
    {
        const char* what;
        QK_SongDatabase::DatabaseQueryDesc desc;
        std::vector<std::string> expected;
    };
    // The defaults mean "no filter": SGM_Status_Max accepts any status, sub-flags 0 ask for
    // nothing, and edition -1 takes any edition. Each case then names only what it limits.
    auto query = [](u32 flags, SongGameModeStatus status = SGM_Status_Max, u32 subFlags = 0, int partial = 0,
                    int edition = -1) {
        QK_SongDatabase::DatabaseQueryDesc d;
        d.m_gameModesFlags = flags;
        d.m_gameModeStatus = status;
        d.m_gameModesSubFlags = subFlags;
        d.m_partialFlags = partial;
        d.m_qkVersion = edition;
        return d;
    };
    // With named modes a condition has to hold in each asked mode: "Both" is locked in Classic
    // only, so asking for Classic and Sweat finds nothing, while the mask of all bits accepts a
    // match in any mode. For sub-flags 3, Sweat's 1 lacks a bit (1 & 3 is 1, not 3), so "Alt"
    // fails in full but passes when one common bit is enough.
    const Case cases[] = {
        {"two modes list a song once", query(bit(SongGameMode_Classic) | bit(SongGameMode_Sweat)), {"Both", "Alt", "Old"}},
        {"locked in one of the asked modes only", query(bit(SongGameMode_Classic) | bit(SongGameMode_Sweat), SGM_Status_Locked), {}},
        {"locked in any mode", query(0xFFFFFFFFu, SGM_Status_Locked), {"Both"}},
        {"sub-flags 3, all bits", query(bit(SongGameMode_Classic) | bit(SongGameMode_Sweat), SGM_Status_Max, 3, 0), {}},
        {"sub-flags 3, one bit", query(bit(SongGameMode_Classic) | bit(SongGameMode_Sweat), SGM_Status_Max, 3, 1), {"Alt"}},
        {"sub-flags 3 on Classic only", query(bit(SongGameMode_Classic), SGM_Status_Max, 3, 0), {"Alt"}},
        {"edition 4 over on-disc songs", query(0xFFFFFFFFu, SGM_Status_Max, 0, 0, 4), {"Old"}},
        {"a mode nobody offers", query(bit(SongGameMode_Battle)), {}},
    };
    for (const Case& c : cases)
    {
        QK_SongDatabase::DatabaseQueryDesc desc = c.desc;
        QK_SongDatabaseEntryRefPtrList out;
        out.push_back(nullptr); // emptied first without m_append
        db().fillSongEntryListEx(out, desc);
        EXPECT_EQ(names(out), c.expected) << c.what;
    }

    // The selection is kept for the same edition, modes and version, and
    // made again after a registration.
    QK_SongDatabaseEntryRefPtrList out;
    db().fillSongEntryList(out, bit(SongGameMode_Classic), 0, 0, SongVersion_Sku, SGM_Status_Max, 0, 1);
    // Counts how often a list was really selected. The next call differs in status and in its last
    // two arguments only, so it must reuse the selection made above.
    const u32 selections = db().getListSelectionCount();
    db().fillSongEntryList(out, bit(SongGameMode_Classic), 0, 0, SongVersion_Sku, SGM_Status_Available, 1, 0);
    EXPECT_EQ(db().getListSelectionCount(), selections);
    EXPECT_EQ(names(out), std::vector<std::string>({"Both", "Alt", "Old"})); // appended, none twice
    // A registration makes the kept selection out of date. Without a new one, the same query would
    // go on returning a list that lacks "Late".
    ASSERT_TRUE(db().registerSongDesc(&describe("Late", 5, {{SongGameMode_Classic}}), 1));
    db().fillSongEntryList(out, bit(SongGameMode_Classic), 0, 0, SongVersion_Sku, SGM_Status_Max, 0, 1);
    EXPECT_EQ(db().getListSelectionCount(), selections + 1);
    EXPECT_EQ(names(out).back(), "Late");

    // Lookups: any case; a single mode searches only that mode's list; no
    // downloaded song here.
    EXPECT_NE(db().getSongEntry(String8("bOTH"), SongGameMode_Max, SongVersion_Any), nullptr);
    // "Old" exists but does not offer Sweat, so a search limited to that mode's list misses it.
    EXPECT_EQ(db().getSongEntry(String8("Old"), SongGameMode_Sweat, SongVersion_Any), nullptr);
    EXPECT_EQ(db().getSongEntry(String8("Old"), SongGameMode_Classic, SongVersion_Dlc), nullptr);
    EXPECT_EQ(db().getSongEntry(~u64(0), SongGameMode_Max, SongVersion_Any), nullptr);
}

TEST_F(Catalogue, AlbumsComeInCoverflowOrderThenDownloaded)
{
    useConfig();
    // These songs name no album of their own, which is why they count as albums themselves once
    // the update below has linked them.
    for (const char* name : {"Zed", "Abe", "Mid"})
        ASSERT_TRUE(db().registerSongDesc(&describe(name, 5, {{SongGameMode_Classic}}), 1));
    db().update(0.f);
    // The coverflow has its own order and one name that no registered song carries. That name must
    // be skipped and leave no gap or null in the result.
    for (const char* name : {"Mid", "NotHere", "Zed"})
    {
        CoverflowSong offered;
        offered.m_name = name;
        m_config.m_coverflowSkuSongs.push_back(offered);
    }
    QK_SongDatabaseEntryRefPtrList out;
    // In the order they were linked: the pending list is walked from its end.
    db().getAlbums(out, 0);
    EXPECT_EQ(names(out), std::vector<std::string>({"Mid", "Abe", "Zed"}));
    db().getAlbums(out, 1);
    // With the second argument at 1, the order is that of the coverflow list, and "Abe", which is
    // not in it, is left out.
    EXPECT_EQ(names(out), std::vector<std::string>({"Mid", "Zed"}));
}

TEST_F(Catalogue, PathsPricesAndExclusions)
{
    QK_GameManagerConfig_Template config;
    config.m_qkVersion = 5;
    // The folder is looked up by the edition number written as text, so edition 5 needs the key
    // "5".
    config.m_qkPathes.insert(StringID("5"), String8("world/qk5/"));
    config.m_mojoPrices.insert(StringID("alternate_exotic"), 30);
    config.m_mojoPrices.insert(StringID("alternate_extreme"), 50);
    config.m_mojoPrices.insert(StringID("mashup"), 20);
    QK_GameManager game;
    game.setConfigTemplate(&config);
    useConfig();
    QK_SongDescComponent& abc = describe("Abc", 5, {{SongGameMode_Classic, SGM_Status_Available, 1}, {SongGameMode_Mashup, SGM_Status_Available, 1}});
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    QK_SongDatabaseEntry* entry = entryOf("Abc");
    // The pattern "<root_dir><song_name>/audio/<song_name>.isc" is filled with world/qk5/ from the
    // game's configuration and Abc from the song.
    EXPECT_EQ(db().getFullPath(entry, "audio", nullptr), Path("world/qk5/Abc/audio/Abc.isc"));
    // No pattern was registered for video, and the result is an empty path, not an error.
    EXPECT_TRUE(db().getFullPath(entry, "video", nullptr).isEmpty());
    // A caller's own marker may not lead the path out of its root.
    for (const char* bad : {"../x", "a\\b", "../../../../etc/passwd"})
    {
        // A pattern with a marker that the database does not fill itself, so its value has to come
        // from the caller's patcher.
        m_patterns.m_pathCreationFormats[StringID("battle")] = String8("<root_dir><song_name>/<round>.isc");
        String8Patcher round;
        round.addPatch(String8("<round>"), String8(bad));
        LogSilencer quiet;
        EXPECT_TRUE(db().getFullPath(entry, "battle", &round).isEmpty()) << bad;
    }

    const QK_SongDescTemplate* t = abc.getTemplate();
    // The song has sub-flag 1, so Classic is priced as an alternate: 30 from alternate_exotic
    // here, and 50 from alternate_extreme once the difficulty is 4. Mashup has a price of its own,
    // 20. A mode out of range or a null description costs 0.
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Classic, t), 30u);
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Mashup, t), 20u);
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Max, t), 0u);
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Classic, nullptr), 0u);
    // The last template is still that of "Abc", because "Plain" is described only further down.
    // Changing this order would alter the wrong song.
    m_songs.templates.back()->m_difficulty = 4;
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Classic, t), 50u);
    QK_SongDescComponent& plain = describe("Plain", 5, {{SongGameMode_Classic}});
    // Without sub-flags the Classic mode is no alternate, so it has no price.
    EXPECT_EQ(db().getGameModeMojoValue(SongGameMode_Classic, plain.getTemplate()), 0u);

    // Exclusion compares the map name exactly.
    CoverflowSong offered;
    offered.m_name = "Abc";
    offered.m_excludedModes.push_back(StringID("Sweat"));
    m_config.m_coverflowSkuSongs.push_back(offered);
    // Three lookups that differ in one thing each: the exact name and mode match, a name in
    // another case does not, and a mode that was not listed does not. Song lookups by name, in
    // contrast, ignore case.
    EXPECT_TRUE(db().isGameModeExcluded(String8("Abc"), StringID("Sweat")));
    EXPECT_FALSE(db().isGameModeExcluded(String8("abc"), StringID("Sweat")));
    EXPECT_FALSE(db().isGameModeExcluded(String8("Abc"), StringID("Classic")));
    // The released entry is not deleted, so the pointer may still be used, but it no longer leads
    // to a path.
    db().unregisterSongDesc(&abc);
    EXPECT_TRUE(db().getFullPath(entry, "audio", nullptr).isEmpty()); // released
    db().setSceneConfig(nullptr);
}

TEST_F(Catalogue, UnsafeMapNamesAreRefused)
{
    LogSilencer quiet;
    // Slashes, dots, spaces and the empty name are refused in the same way by the name check, by
    // registration and by the spawning of a pack. Letters, digits and an underscore pass, as
    // "Song_02" shows.
    for (const char* bad : {"../x", "a/b", "a\\b", "", "a b", "x.y"})
    {
        EXPECT_FALSE(QK_SongDatabase::isSafeMapName(String8(bad))) << bad;
        EXPECT_FALSE(db().registerSongDesc(&describe(bad, 5, {{SongGameMode_Classic}}), 1)) << bad;
        EXPECT_FALSE(db().spawnDlc(String8(bad), 5)) << bad;
    }
    EXPECT_TRUE(QK_SongDatabase::isSafeMapName(String8("Song_02")));
    // An on-disc song is no pack to remove.
    ASSERT_TRUE(db().registerSongDesc(&describe("Disc", 5, {{SongGameMode_Classic}}), 1));
    // Edition and name match, but the song did not come from a pack, so removal is refused and its
    // entry stays.
    EXPECT_FALSE(db().unspawnDlc(String8("Disc"), 5));
    EXPECT_NE(entryOf("Disc"), nullptr);
}

TEST_F(Catalogue, RecordKeepsStatusesAndCountsInRegistrationOrder)
{
    QK_SongDescComponent& abc = describe("Abc", 5, {{SongGameMode_Classic}, {SongGameMode_PartyMaster}, {SongGameMode_Sweat, SGM_Status_Locked}});
    QK_SongDescComponent& def = describe("Def", 5, {{SongGameMode_Classic}});
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    ASSERT_TRUE(db().registerSongDesc(&def, 1));
    entryOf("Abc")->setPlayCount(SongGameMode_Classic, 7);
    entryOf("Abc")->setPlayCount(SongGameMode_Sweat, 3); // locked: not kept
    const std::vector<u8> bytes = recordOf(db());
    // A header of 12 bytes and two songs of 56 bytes make 124. The same number must come from
    // getRequiredSpace(), which tells a caller how much room to provide.
    ASSERT_EQ(bytes.size(), 12u + 56u * 2u);
    EXPECT_EQ(db().getRequiredSpace(), bytes.size());
    // The expected record is built by hand, independently of onSaving. In it 3 stands for
    // available, 2 for locked and 0 for unavailable; Sweat's count is 0, because setting 3 on the
    // locked mode had no effect.
    const std::vector<u8> expected = handRecord(2, 6,
        {{abc.getTemplate()->getUniqueSongID(), {3, 0, 3, 2, 0, 0}, {7, 0, 0, 0, 0, 0}},
         {def.getTemplate()->getUniqueSongID(), {3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}});
    EXPECT_EQ(bytes, expected);

    // Read back into fresh entries: statuses and counts return; Party Master
    // reads unavailable whatever was kept; an unknown song is skipped.
    db().release();
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    // The unknown song comes first on purpose: its statuses and counts have to be read past in
    // full, or the fields of "Abc" behind it would be misread.
    const std::vector<u8> changed = handRecord(2, 6,
        {{0x1234, {3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}},
         {abc.getTemplate()->getUniqueSongID(), {2, 0, 3, 3, 0, 0}, {7, 0, 0, 5, 0, 0}}});
    // The record turns the description's statuses round: Classic becomes locked and hides its
    // saved 7, while Sweat becomes available and shows its 5.
    EXPECT_EQ(load(db(), changed), 1);
    QK_SongDatabaseEntry* entry = entryOf("Abc");
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_Classic), SGM_Status_Locked);
    EXPECT_EQ(entry->getPlayCount(SongGameMode_Classic), 0u); // locked now: reads 0
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_PartyMaster), SGM_Status_Unavailable);
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Available);
    EXPECT_EQ(entry->getPlayCount(SongGameMode_Sweat), 5u);

    // Version 1 has statuses only; modes past the sixth are read and ignored.
    db().release();
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    // A version 1 record has no counts, so this value, set before loading, must come through
    // unchanged.
    entryOf("Abc")->setPlayCount(SongGameMode_Classic, 9);
    // Seven statuses for each song instead of six. The seventh has to be consumed from the bytes
    // although the database has no place for it.
    EXPECT_EQ(load(db(), handRecord(1, 7, {{abc.getTemplate()->getUniqueSongID(), {3, 0, 0, 2, 0, 0, 3}, {}}})), 1);
    EXPECT_EQ(entryOf("Abc")->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Locked);
    EXPECT_EQ(entryOf("Abc")->getPlayCount(SongGameMode_Classic), 9u);
}

TEST_F(Catalogue, DamagedRecordsAreRefusedCleanly)
{
    QK_SongDescComponent& abc = describe("Abc", 5, {{SongGameMode_Classic}});
    ASSERT_TRUE(db().registerSongDesc(&abc, 1));
    const u64 id = abc.getTemplate()->getUniqueSongID();
    // The sound record would lock Classic. The description has it available, so a refused record
    // that was applied in part would be visible in the status.
    const std::vector<u8> good = handRecord(2, 6, {{id, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}});
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    // Each case spoils one thing in the good record: the version, a song count that the bytes
    // cannot hold, a huge mode count, the last two of its 68 bytes, or a header cut to 6 of its 12
    // bytes.
    const Case cases[] = {
        {"version 3", handRecord(3, 6, {{id, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}})},
        {"a song count past the bytes", handRecord(2, 6, {{id, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}}, 0x10000000u)},
        {"a hostile mode count", handRecord(2, 0x7FFFFFFFu, {{id, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}})},
        {"cut in the last count", std::vector<u8>(good.begin(), good.end() - 2)},
        {"cut in the header", std::vector<u8>(good.begin(), good.begin() + 6)},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        EXPECT_EQ(load(db(), c.bytes), 0) << c.what;
        // Checked after each case, since a later refusal must not rest on a state changed by an
        // earlier one.
        EXPECT_EQ(entryOf("Abc")->getGameModeStatus(SongGameMode_Classic), SGM_Status_Available) << c.what;
    }
    EXPECT_EQ(db().onLoading(nullptr), 0);
    EXPECT_EQ(db().onSaving(nullptr), 0);
    // The unspoilt record still loads after the refusals, which shows that they came from the
    // damage and left the database in working order.
    EXPECT_EQ(load(db(), good), 1);
    EXPECT_EQ(entryOf("Abc")->getGameModeStatus(SongGameMode_Classic), SGM_Status_Locked);
}

#include "DataCook.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

// Cooks one text in both forms the game can read, reads each back with the matching reader and
// compares the fields; then it checks that faulty texts are refused with a message.
TEST(SongCatalogueCook, DescriptorsAndPatternsReadBackThroughTheGamesReaders)
{
    ObjectFactory templates("SongTemplates");
    templates.RegisterObject<QK_SongDescTemplate>();
    templates.RegisterObject<QK_SongDatabaseTemplate>();
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    // The two components come back in the order they are written here, so the song description is
    // component 0 and the database patterns are component 1.
    const std::string source = "class Actor_Template\n"
                               "component QK_SongDescTemplate map=Song_A version=5 coaches=2 difficulty=4 energy=3 fade=0.5\n"
                               "songArtist The Test Band\n"
                               "songTitle First Steps\n"
                               "songMode Classic subFlags=1 mojo=7 progression=0\n"
                               "songModeColor hud 1,0,1,0\n"
                               "songMode Sweat status=Locked\n"
                               "songAlbum Album_A\n"
                               "songPreview coverflow 32 48\n"
                               "songColor lyrics 1,1,0,0\n"
                               "songAvatar world/avatars/a.tpl\n"
                               "component QK_SongDatabaseTemplate\n"
                               "pathFormat audio <root_dir><song_name>/audio.isc\n";
    for (QANTools::TemplateForm form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        const bool inPlace = form == QANTools::TemplateForm::LoadInPlace;
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
        ActorComponent_Template::setTemplatesFactory(&templates);
        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
        TemplateObj* read = inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                                    : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        // Put back straight after the read and before the first ASSERT, so that a failed check
        // cannot leave the global factory pointing to this test's local one.
        ActorComponent_Template::setTemplatesFactory(previous);
        ASSERT_NE(read, nullptr);
        auto* actor = static_cast<Actor_Template*>(read);
        ASSERT_EQ(actor->m_components.size(), 2u);
        auto* song = DynamicCast<QK_SongDescTemplate>(actor->m_components[0]);
        const auto* catalogue = DynamicCast<QK_SongDatabaseTemplate>(actor->m_components[1]);
        ASSERT_NE(song, nullptr);
        ASSERT_NE(catalogue, nullptr);
        // Called by hand, as the readers are used directly here, and done before the fields and
        // the mode flags are checked.
        song->onTemplateLoaded(0);
        EXPECT_STREQ(song->m_mapName.cStr(), "Song_A");
        EXPECT_EQ(song->m_QKVersion, 5);
        EXPECT_STREQ(song->m_artist.cStr(), "The Test Band");
        EXPECT_STREQ(song->m_title.cStr(), "First Steps");
        EXPECT_EQ(song->m_nbCoach, 2);
        EXPECT_EQ(song->m_difficulty, 4);
        EXPECT_EQ(song->m_energy, 3);
        EXPECT_EQ(song->m_audioPreviewFadeTime, 0.5f);
        EXPECT_EQ(song->getGameModesFlags(), bit(SongGameMode_Classic) | bit(SongGameMode_Sweat));
        const QK_SongDescTemplate::GameModeDesc* classic = song->getGameModeDesc(SongGameMode_Classic);
        ASSERT_NE(classic, nullptr);
        // In order: sub-flags 1, mojo 7, progression 0, and status 3, which is available. The text
        // gives no status for Classic, so that is the default.
        EXPECT_EQ(std::vector<u32>({classic->m_subFlags, classic->m_mojoValue, u32(classic->m_countInProgression), u32(classic->m_status)}),
                  std::vector<u32>({1, 7, 0, 3}));
        // The text for hud is 1,0,1,0 and green reads as 1, so the third number is the green one.
        // For lyrics, 1,1,0,0, the second number is the red one checked below.
        EXPECT_EQ(song->getColor(SongGameMode_Classic, StringID("hud")).m_g, 1.0f);
        EXPECT_EQ(song->getGameModeDesc(SongGameMode_Sweat)->m_status, SGM_Status_Locked);
        EXPECT_EQ(song->getGameModeDesc(SongGameMode_Max), nullptr);
        ASSERT_EQ(song->m_relatedAlbums.size(), 1u);
        EXPECT_STREQ(song->m_relatedAlbums[0].cStr(), "Album_A");
        ASSERT_NE(song->getAudioPreview("coverflow"), nullptr);
        // The length of a preview is the difference of its two numbers, 48 - 32 = 16.
        EXPECT_EQ(song->getAudioPreview("coverflow")->getDuration(), 16);
        // Sweat defines no colour of its own, so the answer comes from the song's general lyrics
        // colour.
        EXPECT_EQ(song->getColor(SongGameMode_Sweat, StringID("lyrics")).m_r, 1.0f);
        ASSERT_EQ(song->m_avatars.size(), 1u);
        EXPECT_EQ(song->m_avatars[0], Path("world/avatars/a.tpl"));
        EXPECT_STREQ(catalogue->getPathCreationFormat("audio").cStr(), "<root_dir><song_name>/audio.isc");
        // The template owns what was examined above, so song and catalogue must not be used after
        // this point.
        TemplateDatabase::destroyTemplate(read);
    }

    // Descriptors the game would refuse, and bad statements, are refused here.
    for (const char* bad : {"component QK_SongDescTemplate version=5\nsongMode Classic\n",
                            "component QK_SongDescTemplate map=A version=5\n",
                            "component QK_SongDescTemplate map=../x version=5\nsongMode Classic\n",
                            "component QK_SongDescTemplate map=A version=5\nsongMode Dance\n",
                            "component QK_SongDescTemplate map=A version=5\nsongMode Classic status=Gone\n",
                            "component QK_SongDescTemplate map=A version=5\nsongMode Classic\nsongAlbum a/b\n",
                            "component QK_SongDescTemplate map=A version=5\nsongMode Classic\nsongPreview x 1\n",
                            "songTitle Orphan\n",
                            "component QK_SongDatabaseTemplate\npathFormat audio\n"})
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\n") + bad, QANTools::TemplateForm::Binary, bytes, error))
            << bad;
        // A refusal without a message would leave whoever wrote the data with nothing to go by, so
        // the text is required too.
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Packs on a real world manager and loader thread: the database's world is
// an empty cooked scene, a pack's description an actor file the data cooker
// wrote under "<map>/SongDesc.act" (no game configuration: no product path).
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorComponent.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"
#include "engine/scene/WorldManager.h"

#include "DataCook.h"

namespace
{

// The place where the engine looks for a cooked file: the cook folder of the current platform, the
// source path, and ".ckd" at the end.
std::string packCookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// The database's scene and one pack, "PackSong" (Classic, edition 5), its
// file named in lower case as the engine's paths are.
class PackData
{
public:
    // Cooked once, on the first call, and kept until the program ends. The pack manager's tests
    // write more files into the same directory.
    static const PackData& get()
    {
        static PackData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }
    const QANTest::TempDirectory& dir() const { return m_data; }
    // Each cooking step runs only while the earlier ones succeeded, so error still holds the first
    // failure's message when it is reported. SetUp asserts this flag before it builds anything on
    // the data.
    bool ok = true;

private:
    PackData()
    {
        std::vector<u8> bytes;
        std::string error;
        // Descriptions register with the catalogue configuration of their world.
        ok = ok && QANTools::cookScene("config QK_SongDatabaseSceneConfig active sku=Test\n", bytes, error);
        m_data.write(packCookedName("songs/db.isc"), bytes);
        ok = ok && QANTools::cookTemplate("class Actor_Template\n"
                                          "component QK_SongDescTemplate map=PackSong version=5 coaches=1\n"
                                          "songMode Classic\n",
                                          QANTools::TemplateForm::Binary, bytes, error);
        m_data.write(packCookedName("songs/pack.tpl"), bytes);
        ok = ok && QANTools::cookActorInstance("actor desc songs/pack.tpl\n", bytes, error);
        m_data.write(packCookedName("packsong/songdesc.act"), bytes);
        EXPECT_TRUE(ok) << error;
    }
    QANTest::TempDirectory m_data;
};

// Runs the database on a real world manager with its loader thread. Packs take several frames to
// appear, so the tests step with frame() and ask through pack() whether the song has registered.
class SongPacks : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sceneConfigs.RegisterObject<SceneConfig>();
        m_sceneConfigs.RegisterObject<QK_SongDatabaseSceneConfig>();
        SceneConfigs::setFactory(&m_sceneConfigs);
        ASSERT_TRUE(PackData::get().ok);
        // The thread's engine index is shared with whatever runs after this test. It is remembered
        // here, and a negative value means that the thread had none.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(PackData::get().root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_previousComponents = ActorComponent::getComponentsFactory();
        m_previousTemplates = ActorComponent_Template::getTemplatesFactory();
        m_components.RegisterObject<QK_SongDescComponent>();
        m_componentTemplates.RegisterObject<QK_SongDescTemplate>();
        ActorComponent::setComponentsFactory(&m_components);
        ActorComponent_Template::setTemplatesFactory(&m_componentTemplates);
        // Files, identifiers and factories are ready by now. The world manager has to exist before
        // the database's init, which brings up a world of its own.
        m_worlds = std::make_unique<WorldManager>();
        m_worlds->init();
        // Created ahead of the database, because a pack that registers is reported to the
        // statistics.
        QK_GameStatsManager::create();
        QK_SongDatabase::create();
        db().init(Path("songs/db.isc"), 5);
        // The scene is loaded over several frames. The loop stops as soon as the world has its
        // root scene and gives up after eight.
        for (int i = 0; i < 8 && !(db().getDatabaseWorld() && db().getDatabaseWorld()->getRootScene()); ++i)
            frame();
        ASSERT_NE(db().getDatabaseWorld()->getRootScene(), nullptr);
    }
    void TearDown() override
    {
        // The database goes while the world manager still exists, since its world lives there. The
        // factories are put back after the worlds are gone, and the identifiers are released after
        // that.
        QK_SongDatabase::destroy();
        QK_GameStatsManager::destroy();
        m_worlds->prepareShutDown();
        m_worlds.reset();
        ActorComponent::setComponentsFactory(m_previousComponents);
        ActorComponent_Template::setTemplatesFactory(m_previousTemplates);
        SceneConfigs::setFactory(nullptr);
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        // Restores the exact state from before SetUp: either the former index or no registration
        // at all.
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    void frame()
    {
        // The database comes first, so a spawn it asks for can be taken up by the world manager in
        // the same frame. The loader thread is flushed before the frame ends.
        db().update(0.1f);
        m_worlds->update(0.1f);
        m_worlds->getLoaderThread()->flush();
        m_worlds->endFrame();
    }
    static QK_SongDatabase& db() { return *QK_SongDatabase::getptr(); }
    // Limited to downloaded songs of edition 5, so a song that had joined as an on-disc one would
    // not be found here.
    static QK_SongDatabaseEntry* pack(const char* name)
    {
        return db().getSongEntry(String8(name), SongGameMode_Max, SongVersion_Dlc, 5);
    }

    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    ObjectFactory m_sceneConfigs{"PackSceneConfigs"};
    ObjectFactory m_components{"PackComponents"};
    ObjectFactory m_componentTemplates{"PackComponentTemplates"};
    ObjectFactory* m_previousComponents = nullptr;
    ObjectFactory* m_previousTemplates = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    s32 m_previousIndex = -1;
};

} // namespace

TEST_F(SongPacks, APackSpawnsOnceJoinsAsAPackAndLeavesWithItsActor)
{
    EXPECT_FALSE(QK_GameStatsManager::getptr()->hasInstalledAtLeastOneDLC());
    ASSERT_TRUE(db().spawnDlc(String8("PackSong"), 5));
    // The actor is counted from the moment it is asked for, before its song registers. That count
    // is what keeps the second request from spawning another one.
    EXPECT_EQ(db().getDlcActorCount(), 1u);
    EXPECT_TRUE(db().spawnDlc(String8("PackSong"), 5)) << "asked again before it registers";
    EXPECT_EQ(db().getDlcActorCount(), 1u) << "one actor";
    for (int i = 0; i < 8 && !pack("PackSong"); ++i)
        frame();
    QK_SongDatabaseEntry* entry = pack("PackSong");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->m_dlcActor, nullptr);
    // The pack's actor is placed in the root scene of the database's own world, and from there its
    // description registers as a downloaded song.
    EXPECT_EQ(entry->m_dlcActor->getScene(), db().getDatabaseWorld()->getRootScene());
    EXPECT_EQ(entry->getSongVersion(), SongVersion_Dlc);
    EXPECT_TRUE(QK_GameStatsManager::getptr()->hasInstalledAtLeastOneDLC()) << "the statistics learn of it";
    EXPECT_TRUE(db().spawnDlc(String8("PackSong"), 5));
    EXPECT_EQ(db().getDlcActorCount(), 1u) << "registered: nothing more is spawned";

    EXPECT_FALSE(db().unspawnDlc(String8("Other"), 5));
    // Kept as a reference and not as a pointer, because the actor is about to be destroyed; a
    // reference can then be asked and answers null.
    const ObjectRef actor = entry->m_dlcActor->getRef();
    EXPECT_TRUE(db().unspawnDlc(String8("PackSong"), 5));
    // The removal is accepted at once, and its effects on actor and entry are checked after a
    // frame has run.
    frame();
    EXPECT_EQ(actor.getObject(), nullptr);
    EXPECT_EQ(pack("PackSong"), nullptr);
    EXPECT_EQ(db().getDlcActorCount(), 0u);
    EXPECT_FALSE(db().unspawnDlc(String8("PackSong"), 5)) << "gone already";
    // And back again: its entry returns.
    ASSERT_TRUE(db().spawnDlc(String8("PackSong"), 5));
    for (int i = 0; i < 8 && !pack("PackSong"); ++i)
        frame();
    EXPECT_NE(pack("PackSong"), nullptr);
}

// The game's downloaded-song manager on the same database: content roots are
// folders of the data root, each with its descriptor file.
#include "QK/gameplay/Managers/QK_DLCDescriptor.h"
#include "QK/gameplay/Managers/QK_DLCManager.h"

namespace
{

// The bytes of a pack's descriptor file. The descriptor is serialised normally, then byte 7 is
// overwritten with the wanted version, which allows a version that the class itself would not
// write.
std::vector<u8> packDescriptor(u32 version, std::initializer_list<const char*> names)
{
    QK_DLCDescriptor descriptor;
    descriptor.m_qkVersion = 5;
    for (const char* name : names)
        descriptor.m_songNames.push_back(String8(name));
    ArchiveMemory archive;
    descriptor.serialize(archive);
    std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
    bytes[7] = static_cast<u8>(version);
    return bytes;
}

// Adds the pack manager on top of the database fixture. The test plays the part of the system that
// reports packs, through the observer, and step() lets the manager act on what was reported.
class SongPackManager : public SongPacks
{
protected:
    void SetUp() override
    {
        // The base has to come first, as it sets up the data root and the database that the
        // manager works on.
        SongPacks::SetUp();
        PackData::get().dir().write("packs/one/dlcdescriptor.ckd", packDescriptor(1, {"PackSong"}));
        PackData::get().dir().write("packs/v2/dlcdescriptor.ckd", packDescriptor(2, {"PackSong"}));
        PackData::get().dir().write("packs/hostile/dlcdescriptor.ckd", packDescriptor(1, {"PackSong", "../x"}));
    }
    void step()
    {
        // The manager runs before the frame, so what it asks of the database is already waiting
        // when the frame begins.
        m_manager.update();
        frame();
    }
    // Frames until the pack's song registers (or not).
    QK_SongDatabaseEntry* settle()
    {
        // Eight steps are the limit; after that the result is null, which a caller may also take
        // as "did not install".
        for (int i = 0; i < 8 && !pack("PackSong"); ++i)
            step();
        return pack("PackSong");
    }
    DLCEnumerationObserver& observer() { return *m_manager.getObserver(); }

    QK_DLCManager m_manager;
    const Path m_one{"packs/one"};
};

} // namespace

TEST_F(SongPackManager, APackReportedTwiceInstallsOnceAndBadPacksNever)
{
    // One root has no file, one has a version that is not accepted, and one lists a good name next
    // to "../x". The last shows that a single bad name rejects the pack as a whole.
    for (const char* root : {"packs/missing", "packs/v2", "packs/hostile"})
        observer().onAddDlc(Path(root));
    EXPECT_FALSE(m_manager.isBusy()) << "packs without a usable descriptor are not remembered";
    observer().onAddDlc(m_one);
    observer().onAddDlc(m_one);
    // Busy means that a reported pack still waits to be handled. It must clear once the pack is
    // installed.
    EXPECT_TRUE(m_manager.isBusy());
    ASSERT_NE(settle(), nullptr);
    EXPECT_FALSE(m_manager.isBusy());
    // The two reports collapse into one installation, with one actor for its song.
    EXPECT_EQ(m_manager.getInstalledCount(), 1u);
    EXPECT_EQ(db().getDlcActorCount(), 1u) << "one song spawned once";
    ASSERT_NE(m_manager.getInstalled(m_one), nullptr);
    EXPECT_EQ(m_manager.getInstalled(m_one)->m_qkVersion, 5);

    // A second catch-up of an installed root spawns nothing more.
    observer().onAddDlc(m_one);
    step();
    EXPECT_EQ(m_manager.getInstalledCount(), 1u);
    EXPECT_EQ(db().getDlcActorCount(), 1u);

    // A removal of a root never installed changes nothing; its own removal
    // takes the song out.
    observer().onRemoveDlc(Path("packs/missing"));
    step();
    EXPECT_NE(pack("PackSong"), nullptr);
    observer().onRemoveDlc(m_one);
    // Two steps, since the uninstall is started by the manager and the song leaves the database in
    // the frames that follow.
    step();
    step();
    EXPECT_EQ(pack("PackSong"), nullptr);
    EXPECT_EQ(m_manager.getInstalledCount(), 0u);
}

TEST_F(SongPackManager, ARemovalWhileTheAddWaitsCancelsIt)
{
    observer().onAddDlc(m_one);
    // Reported before any update has run, so the add is still waiting and the removal has only to
    // cancel it.
    observer().onRemoveDlc(m_one);
    // Several steps, so that an add which was merely delayed would still be noticed.
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_FALSE(m_manager.isBusy());
    EXPECT_EQ(m_manager.getInstalledCount(), 0u);
    EXPECT_EQ(db().getDlcActorCount(), 0u) << "the pack's files are gone: nothing may be spawned";
    EXPECT_EQ(pack("PackSong"), nullptr);
}

TEST_F(SongPackManager, RemovedAndAddedBetweenFramesIsUninstalledThenInstalled)
{
    observer().onAddDlc(m_one);
    QK_SongDatabaseEntry* first = settle();
    ASSERT_NE(first, nullptr);
    // The entry can be reused when the song returns, so its address proves nothing. The actor's
    // reference tells the old installation from the new one.
    const ObjectRef firstActor = first->m_dlcActor->getRef();
    observer().onRemoveDlc(m_one);
    observer().onAddDlc(m_one);
    // A single step carries out the removal alone. The add that came after it stays queued,
    // because the old actor has to be gone before a new one is spawned for the same song.
    step();
    EXPECT_EQ(firstActor.getObject(), nullptr) << "the old song left";
    EXPECT_TRUE(m_manager.isBusy()) << "the new one waits for the next frame";
    QK_SongDatabaseEntry* again = settle();
    ASSERT_NE(again, nullptr);
    // The song is back under the same name but with a different actor, so it was really installed
    // again and not just left in place.
    EXPECT_NE(again->m_dlcActor->getRef(), firstActor);
    EXPECT_EQ(db().getDlcActorCount(), 1u);
    EXPECT_FALSE(m_manager.isBusy());
}

TEST_F(SongPackManager, NothingInstallsBeforeTheSongDatabaseHasStarted)
{
    // Removes the database that SetUp started. TearDown later destroys the one created again
    // below.
    QK_SongDatabase::destroy();
    observer().onAddDlc(m_one);
    // Only the manager is updated, not step(): frame() reaches for the database, which does not
    // exist at this point.
    for (int i = 0; i < 3; ++i)
        m_manager.update();
    // The reported pack is neither dropped nor installed while there is no database; it keeps
    // waiting.
    EXPECT_TRUE(m_manager.isBusy());
    EXPECT_EQ(m_manager.getInstalledCount(), 0u);
    QK_SongDatabase::create();
    // An existing database is still not enough. The manager waits for init(), which names the
    // scene and the edition.
    m_manager.update();
    EXPECT_EQ(m_manager.getInstalledCount(), 0u) << "created, not started";
    db().init(Path("songs/db.isc"), 5);
    // The pack reported at the very beginning installs now, without being reported a second time.
    EXPECT_NE(settle(), nullptr);
    EXPECT_EQ(m_manager.getInstalledCount(), 1u);
}
