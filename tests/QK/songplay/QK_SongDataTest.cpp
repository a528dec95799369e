/*
 * Tests song data on its way from scene configurations and song descriptors, through the song
 * database, to the list of scenes that a map load asks for. Two helpers run a serializer over an
 * archive in memory, so that records can be compared byte for byte, read back or cut short. The
 * fixture lends the serializer a factory of configuration classes for the length of a test. Tests
 * that use the database singleton create it first and hand it a catalogue, then take the catalogue
 * back before destroying the database, because the catalogue is a local variable.
 */
#include "DataCook.h"

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/scene/Scene.h"

#include <functional>

using namespace QAN;

namespace
{

// Runs the callback against a fresh writer and returns what it wrote. The archive is local, so the
// bytes are copied out before it goes. A writer error is recorded as a test failure, but the bytes
// still come back.
std::vector<u8> bytesOf(const std::function<void(CSerializerObject&)>& write)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    write(writer);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads `bytes` into `read`; true when the reader reported no error.
bool readFrom(const std::vector<u8>& bytes, const std::function<void(CSerializerObject&)>& read)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    read(reader);
    // The error is returned and not asserted, because the truncation test expects failures as well
    // as successes.
    return !reader.hasError();
}

// Registers the configuration classes, so that a null SceneConfig pointer can be filled from a
// record with an object of the right class. The factory is installed through a static setter and
// is therefore shared state: it must be set before a scene is read and cleared when the fixture
// ends.
class SongData : public testing::Test
{
protected:
    SongData()
    {
        m_factory.RegisterObject<SceneConfig>();
        m_factory.RegisterObject<QK_SceneConfig>();
        m_factory.RegisterObject<QK_SongDatabaseSceneConfig>();
        m_factory.RegisterObject<QK_MapSceneConfig>();
        m_factory.RegisterObject<QK_BattleSceneConfig>();
        SceneConfigs::setFactory(&m_factory);
    }
    // The destructor body runs before m_factory is destroyed, so no pointer to a dead factory
    // stays installed for the next test.
    ~SongData() override { SceneConfigs::setFactory(nullptr); }

    // The scene's active configuration as the engine reads the cooked scene.
    std::unique_ptr<Scene> cookAndRead(const std::string& source)
    {
        std::vector<u8> bytes;
        std::string error;
        // Both steps use EXPECT, since ASSERT cannot be used in a function that returns a value.
        // After a failure the caller still gets a scene, so it has to check the configuration for
        // null before using it.
        EXPECT_TRUE(QANTools::cookScene(source, bytes, error)) << error;
        auto scene = std::make_unique<Scene>();
        EXPECT_TRUE(readFrom(bytes, [&](CSerializerObject& r) { scene->Serialize(&r, CSerializerObject::Flags_Template); }));
        return scene;
    }

    // Serves two routes: through SceneConfigs while a whole scene is read, and passed directly to
    // SerializeObject where a single configuration is written and read.
    ObjectFactory m_factory{"sceneConfigs"};
};

// Builds one mode entry, available unless told otherwise. The mode is stored unchecked, which lets
// a test pass a value outside the enum such as 6.
QK_SongDescTemplate::GameModeDesc modeDesc(SongGameMode mode, SongGameModeStatus status = SGM_Status_Available)
{
    QK_SongDescTemplate::GameModeDesc desc;
    desc.m_mode = mode;
    desc.m_status = status;
    return desc;
}

} // namespace

TEST_F(SongData, CookedSceneConfigurationsReadBackAsTheGameClasses)
{
    // The configuration is marked active because the test fetches it back as the scene's current
    // one.
    auto map = cookAndRead("config QK_MapSceneConfig active type=Song score=Menu hud=1 cursors=1\n");
    auto* config = DynamicCast<QK_MapSceneConfig>(map->m_sceneConfigs.getCurrentSceneConfigMutable());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->m_type, SceneConfigType_Song);
    EXPECT_EQ(config->m_musicScore, MusicScoreType_Menu);
    EXPECT_EQ(config->m_needHud, 1);
    EXPECT_EQ(config->m_needCursors, 1);
    EXPECT_EQ(config->m_songDesc, nullptr); // until a song description registers
    EXPECT_EQ(config->getGameScreenID(), StringID(classCRC("QK_GameScreen")));

    // The third beat is negative to show that beats keep their sign through cooking and reading.
    auto battle = cookAndRead("config QK_BattleSceneConfig active beats=0,32,-8,96\n");
    auto* rounds = DynamicCast<QK_BattleSceneConfig>(battle->m_sceneConfigs.getCurrentSceneConfigMutable());
    ASSERT_NE(rounds, nullptr);
    EXPECT_EQ(rounds->getStartBeat(1), 32);
    EXPECT_EQ(rounds->getStartBeat(2), -8);
    EXPECT_EQ(rounds->getStartBeat(3), 96);
    // The four beats sit at indexes 0 to 3. Index 4 is one past the last and gives 0 instead of
    // reading beyond the array.
    EXPECT_EQ(rounds->getStartBeat(4), 0);

    // A song is a comma-separated list: its name, its cover path, then any number of excluded
    // modes. Abc therefore excludes two modes and Def none.
    auto catalogue = cookAndRead("config QK_SongDatabaseSceneConfig active sku=Disc rating=world/ui/rating.isc "
                                 "song=Abc,world/covers/abc.tga,Battle,Sweat song=Def,world/covers/def.tga\n");
    auto* sku = DynamicCast<QK_SongDatabaseSceneConfig>(catalogue->m_sceneConfigs.getCurrentSceneConfigMutable());
    ASSERT_NE(sku, nullptr);
    EXPECT_EQ(sku->m_skuName, String8("Disc"));
    EXPECT_EQ(sku->m_ratingUiScene, Path("world/ui/rating.isc"));
    ASSERT_EQ(sku->m_coverflowSkuSongs.size(), 2u);
    EXPECT_EQ(sku->m_coverflowSkuSongs[0].getExcludedModes().size(), 2u);
    // The object name is the song's name and its cover path joined by a dot.
    EXPECT_EQ(sku->m_coverflowSkuSongs[1].getObjectName(), String8("Def.world/covers/def.tga"));

    std::vector<u8> bytes;
    std::string error;
    // Each line breaks one rule: an unknown type value, three beats where four are needed, an
    // unknown class, and a key of the battle configuration given to the map configuration.
    for (const char* bad : {"config QK_MapSceneConfig type=Dance\n", "config QK_BattleSceneConfig beats=1,2,3\n",
                            "config QK_NoSuchConfig\n", "config QK_MapSceneConfig beats=1,2,3,4\n"})
        EXPECT_FALSE(QANTools::cookScene(bad, bytes, error)) << bad;
}

// Compares each record with the same fields written by hand, so an added, missing or reordered
// field shows as a difference in bytes. The battle configuration then also makes a round trip
// through the factory.
TEST_F(SongData, BattleAndCatalogueRecordsSkipTheirBases)
{
    QK_BattleSceneConfig battle;
    // The beats become 1, 17, 33 and 49, all different and none zero, so a swapped or dropped beat
    // cannot pass unnoticed.
    for (u32 i = 0; i < 4; ++i)
        battle.m_startBeats[i] = s32(16 * i + 1);
    // These two fields get values that the record does not carry. The object read back must show
    // None and an empty path, which proves that they were left out of the bytes.
    battle.m_pauseLevel = WorldUpdateLayer_TRC;
    battle.m_loadingScreenPath = Path("world/loading.isc");
    // Four beats and nothing else.
    const std::vector<u8> beatsOnly = bytesOf([&](CSerializerObject& w) {
        for (s32 i = 0; i < 4; ++i)
        {
            s32 beat = 16 * i + 1;
            w.Serialize(nullptr, beat);
        }
    });
    EXPECT_EQ(bytesOf([&](CSerializerObject& w) { battle.SerializeImpl(&w, 0); }), beatsOnly);
    // The pointer has the base type, as it does in a scene. Reading starts from a null pointer, so
    // this form must also tell the factory which class to create, which the bare SerializeImpl
    // record above does not need.
    SceneConfig* written = &battle;
    const std::vector<u8> bytes = bytesOf([&](CSerializerObject& w) { w.SerializeObject(nullptr, written, &m_factory, 0); });
    SceneConfig* read = nullptr;
    ASSERT_TRUE(readFrom(bytes, [&](CSerializerObject& r) { r.SerializeObject(nullptr, read, &m_factory, 0); }));
    auto* back = DynamicCast<QK_BattleSceneConfig>(read);
    ASSERT_NE(back, nullptr);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(back->getStartBeat(i), s32(16 * i + 1));
    EXPECT_EQ(back->m_pauseLevel, WorldUpdateLayer_None);
    EXPECT_TRUE(back->m_loadingScreenPath.isEmpty());
    // The read created this object through the factory, so it belongs to the test and is released
    // here.
    deleteCategory(read);

    // An empty catalogue is its name, its rating scene and a count of 0.
    QK_SongDatabaseSceneConfig catalogue;
    catalogue.m_skuName = "Disc";
    catalogue.m_ratingUiScene = Path("world/ui/rating.isc");
    const std::vector<u8> expected = bytesOf([&](CSerializerObject& w) {
        String8 name("Disc");
        Path rating("world/ui/rating.isc");
        u32 count = 0;
        w.Serialize(nullptr, name);
        w.Serialize(nullptr, rating);
        w.Serialize(nullptr, count);
    });
    EXPECT_EQ(bytesOf([&](CSerializerObject& w) { catalogue.SerializeImpl(&w, 0); }), expected);
}

// Each record must read without error at full length and report an error at every shorter length.
// A reader that accepted a short record would leave fields unset without telling its caller.
TEST_F(SongData, TruncatedRecordsFailCleanly)
{
    QK_MapSceneConfig map;
    map.m_type = SceneConfigType_UI;
    QK_BattleSceneConfig battle;
    QK_SongDatabaseSceneConfig catalogue;
    catalogue.m_skuName = "Disc";
    // The lists get one element each, so that cuts also fall inside a list element and not just
    // between plain fields.
    catalogue.m_coverflowSkuSongs.push_back(CoverflowSong());
    catalogue.m_coverflowSkuSongs[0].m_excludedModes.push_back(StringID("Battle"));
    QK_SongDescTemplate song;
    song.m_mapName = "Abc";
    song.m_gameModes.push_back(modeDesc(SongGameMode_Classic));
    song.m_colors.insert(StringID("lyrics"), Color(1, 1, 1, 1));
    song.m_audioPreviews.push_back(QK_SongDescTemplate::AudioPreview());
    // Pairs a writer with its reader. The write callbacks refer to the filled objects above, which
    // must outlive the table. The read callbacks capture nothing and build a new object on each
    // call, so what one cut left half read cannot reach the next.
    struct Record
    {
        const char* name;
        std::function<void(CSerializerObject&)> write;
        std::function<void(CSerializerObject&)> read;
    };
    const Record records[] = {
        {"map", [&](CSerializerObject& w) { map.Serialize(&w, 0); },
         [](CSerializerObject& r) { QK_MapSceneConfig c; c.Serialize(&r, 0); }},
        {"battle", [&](CSerializerObject& w) { battle.Serialize(&w, 0); },
         [](CSerializerObject& r) { QK_BattleSceneConfig c; c.Serialize(&r, 0); }},
        {"catalogue", [&](CSerializerObject& w) { catalogue.Serialize(&w, 0); },
         [](CSerializerObject& r) { QK_SongDatabaseSceneConfig c; c.Serialize(&r, 0); }},
        {"song", [&](CSerializerObject& w) { song.Serialize(&w, 0); },
         [](CSerializerObject& r) { QK_SongDescTemplate t; t.Serialize(&r, 0); }},
    };
    // Nearly every read below is meant to fail, so the log is kept quiet for the loop.
    LogSilencer quiet;
    for (const Record& record : records)
    {
        const std::vector<u8> bytes = bytesOf(record.write);
        EXPECT_TRUE(readFrom(bytes, record.read)) << record.name;
        // A record of n bytes is cut to the lengths 0 to n - 1. The full length is left out
        // because it was just shown to succeed.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_FALSE(readFrom(std::vector<u8>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)), record.read))
                << record.name << " cut at " << cut;
    }
}

// Loads one song template while a catalogue is in force, then checks which modes remain, how its
// identifiers are formed, and how colours and previews are looked up.
TEST_F(SongData, DescriptorAcceptsModesBelowSixNotExcludedAndAnswersColoursAndPreviews)
{
    QK_SongDatabase::create();
    QK_SongDatabaseSceneConfig catalogue;
    CoverflowSong offered;
    offered.m_name = "Abc";
    offered.m_excludedModes.push_back(StringID("Battle"));
    catalogue.m_coverflowSkuSongs.push_back(offered);
    // The catalogue is in place before the song's template loads, so that the exclusion of Battle
    // is known when the modes are accepted. It applies to this song because both carry the name
    // "Abc".
    QK_SongDatabase::getptr()->setSceneConfig(&catalogue);

    QK_SongDescTemplate song;
    song.m_mapName = "Abc";
    song.m_gameModes.push_back(modeDesc(SongGameMode_Classic));
    song.m_gameModes.push_back(modeDesc(SongGameMode_Battle));  // excluded by the catalogue
    song.m_gameModes.push_back(modeDesc(SongGameMode(6)));      // not a mode
    song.m_gameModes.push_back(modeDesc(SongGameMode_Sweat, SGM_Status_Locked));
    // "hud" is defined both for the Classic mode and for the song, with different values, to show
    // which one wins. Green is the third argument of Color and blue the fourth, so the mode's
    // colour is green and the song's is blue.
    song.m_gameModes[0].m_colors.insert(StringID("hud"), Color(1, 0, 1, 0));
    song.m_colors.insert(StringID("hud"), Color(1, 0, 0, 1));
    song.m_colors.insert(StringID("lyrics"), Color(1, 1, 0, 0));
    QK_SongDescTemplate::AudioPreview preview;
    preview.m_name = StringID("coverflow");
    preview.m_start = 32;
    preview.m_end = 48;
    song.m_audioPreviews.push_back(preview);
    ASSERT_TRUE(song.onTemplateLoaded(0));
    // Four modes go in and two remain, each as the bit 1 << mode. Sweat keeps its bit although it
    // is locked, so a lock does not remove a mode from the flags.
    EXPECT_EQ(song.getGameModesFlags(), (1u << SongGameMode_Classic) | (1u << SongGameMode_Sweat));
    EXPECT_EQ(song.getSongID(), StringID("Abc"));
    // The upper 32 bits of the unique ID hold the edition. The template never sets one, and -1 as
    // an unsigned 32-bit value is all ones.
    EXPECT_EQ(song.getUniqueSongID() >> 32, u64(0xFFFFFFFFu)); // edition -1
    EXPECT_EQ(song.getColor(SongGameMode_Classic, StringID("hud")).m_g, 1.0f);   // the mode's own
    EXPECT_EQ(song.getColor(SongGameMode_Sweat, StringID("hud")).m_b, 1.0f);     // the song's
    // A colour name known to neither the mode nor the song gives a fixed pink, not an error.
    const Color pink = song.getColor(SongGameMode_Classic, StringID("nothing"));
    EXPECT_EQ(pink.m_r, 1.0f);
    EXPECT_EQ(pink.m_b, 0.5f);
    ASSERT_NE(song.getAudioPreview("coverflow"), nullptr);
    // The length is the end minus the start, here 48 - 32 = 16.
    EXPECT_EQ(song.getAudioPreview("coverflow")->getDuration(), 16);
    EXPECT_EQ(song.getAudioPreview("prelobby"), nullptr);
    QK_SongDatabase::getptr()->setSceneConfig(nullptr);
    QK_SongDatabase::destroy();
}

// Follows one song through the database: registration, lookup by name and by ID, path building,
// and then its release and return.
TEST_F(SongData, DatabaseFilesSongsOnceLooksThemUpAndBuildsTheirPaths)
{
    QK_SongDatabase::create();
    QK_SongDatabase& db = *QK_SongDatabase::getptr();
    // Fills in name, edition and modes before the load step, which comes last because it works on
    // them. Sweat is entered as locked, so that its status can be told from that of the other
    // modes.
    auto describe = [](QK_SongDescTemplate& t, const char* name, int edition, std::vector<SongGameMode> modes) {
        t.m_mapName = name;
        t.m_QKVersion = edition;
        for (SongGameMode mode : modes)
            t.m_gameModes.push_back(modeDesc(mode, mode == SongGameMode_Sweat ? SGM_Status_Locked : SGM_Status_Available));
        t.onTemplateLoaded(0);
    };
    // The first two have the same name and edition and so the same unique ID, though their modes
    // differ. The other two each lack one thing that registration needs.
    QK_SongDescTemplate abc, copy, noEdition, noMode;
    describe(abc, "Abc", 3, {SongGameMode_Classic, SongGameMode_Sweat});
    describe(copy, "Abc", 3, {SongGameMode_Classic});
    describe(noEdition, "Ghi", -1, {SongGameMode_Classic});
    describe(noMode, "Jkl", 3, {});
    QK_SongDescComponent a, b, c, d;
    a.setTemplate(&abc);
    b.setTemplate(&copy);
    c.setTemplate(&noEdition);
    d.setTemplate(&noMode);

    // The second argument decides the version under which the song is filed. Registered with 1, it
    // is found below under SongVersion_Sku and SongVersion_Any but not under SongVersion_Dlc.
    EXPECT_TRUE(db.registerSongDesc(&a, 1));
    EXPECT_FALSE(db.registerSongDesc(&b, 0)); // a duplicate of a registered song
    EXPECT_FALSE(db.registerSongDesc(&c, 1)); // no edition
    EXPECT_FALSE(db.registerSongDesc(&d, 1)); // no mode
    ASSERT_EQ(db.getSongs().size(), 1u);      // once, whatever its modes
    // Lookup by name ignores case. SongGameMode_Max and SongVersion_Any put no condition on the
    // mode or the version.
    const QK_SongDatabaseEntry* entry = db.getSongEntry(String8("aBC"), SongGameMode_Max, SongVersion_Any);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Locked);
    // A locked mode still matches a search by mode, while Battle, which the song does not have,
    // gives null.
    EXPECT_EQ(db.getSongEntry(abc.getUniqueSongID(), SongGameMode_Sweat, SongVersion_Sku), entry);
    EXPECT_EQ(db.getSongEntry(abc.getUniqueSongID(), SongGameMode_Battle, SongVersion_Sku), nullptr);
    EXPECT_EQ(db.getSongEntry(String8("Abc"), SongGameMode_Classic, SongVersion_Dlc), nullptr);
    // The edition argument takes no part in the search.
    EXPECT_EQ(db.getSongEntry(String8("Abc"), SongGameMode_Classic, SongVersion_Sku, 4), entry);

    // Paths from the catalogue's patterns.
    QK_SongDatabaseSceneConfig catalogue;
    QK_SongDatabaseTemplate patterns;
    // Both occurrences of <song_name> are replaced with the map name, and <root_dir> comes out
    // empty here, which gives world/Abc/Abc_audio.isc.
    patterns.m_pathCreationFormats.insert(StringID("audio"), String8("<root_dir>world/<song_name>/<song_name>_audio.isc"));
    patterns.m_pathCreationFormats.insert(StringID("battle"), String8("world/<song_name>/<round_name>.isc"));
    QK_SongDatabaseComponent holder;
    holder.setTemplate(&patterns);
    EXPECT_TRUE(db.getFullPath(entry, "audio", nullptr).isEmpty()); // no configuration yet
    // The database reaches the patterns through the configuration's component, so the component is
    // attached before the configuration is handed over.
    catalogue.m_songDatabaseComp = &holder;
    db.setSceneConfig(&catalogue);
    EXPECT_EQ(db.getFullPath(entry, "audio", nullptr), Path("world/Abc/Abc_audio.isc"));
    // The database fills in the song's name, but the round is known only to the caller, who passes
    // it as an extra patch. The pattern then becomes world/Abc/round2.isc.
    String8Patcher round;
    round.addPatch(String8("<round_name>"), String8("round2"));
    EXPECT_EQ(db.getFullPath(entry, "battle", &round), Path("world/Abc/round2.isc"));
    // An unknown pattern name and a null entry both give an empty path, so callers have to test
    // the result before loading it.
    EXPECT_TRUE(db.getFullPath(entry, "video", nullptr).isEmpty());
    EXPECT_TRUE(db.getFullPath(nullptr, "audio", nullptr).isEmpty());

    // Unregistered, the entry waits for the song's return; a released entry
    // gives no path.
    EXPECT_TRUE(db.unregisterSongDesc(&a));
    EXPECT_FALSE(db.unregisterSongDesc(&a));
    EXPECT_EQ(db.getSongEntry(String8("Abc"), SongGameMode_Max, SongVersion_Any), nullptr);
    EXPECT_TRUE(db.getFullPath(entry, "audio", nullptr).isEmpty());
    // This component was refused while the first one was registered. Now it takes over the waiting
    // entry, because both songs have the same unique ID, and so an entry pointer kept from before
    // is valid for lookups again.
    EXPECT_TRUE(db.registerSongDesc(&b, 0));
    EXPECT_EQ(db.getSongEntry(String8("Abc"), SongGameMode_Max, SongVersion_Any), entry);
    db.setSceneConfig(nullptr);
    QK_SongDatabase::destroy();
}

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

// The first part checks which scenes are listed for a song, and in what order. The second checks
// how the state learns that its scenes are loaded.
TEST_F(SongData, LoadMapListsTheSongsLayersOnceEachAndWaitsForItsOwnBatch)
{
    QK_SongDatabase::create();
    QK_SongDatabase& db = *QK_SongDatabase::getptr();
    QK_SongDatabaseSceneConfig catalogue;
    QK_SongDatabaseTemplate patterns;
    for (const char* layer : {"audio", "video", "timeline", "graph"})
        patterns.m_pathCreationFormats.insert(StringID(layer), String8("world/<song_name>/<song_name>_") + layer + ".isc");
    // Two layers on one path.
    patterns.m_pathCreationFormats.insert(StringID("cine"), String8("world/<song_name>/<song_name>_video.isc"));
    QK_SongDatabaseComponent holder;
    holder.setTemplate(&patterns);
    catalogue.m_songDatabaseComp = &holder;
    db.setSceneConfig(&catalogue);

    // A song's modes and difficulty, with the paths expected for it in their exact order.
    struct Case
    {
        std::vector<SongGameMode> modes;
        int difficulty;
        std::vector<std::string> paths;
    };
    // Paths keep their text in lower case.
    const std::vector<std::string> own = {"world/abc/abc_audio.isc", "world/abc/abc_video.isc",
                                          "world/abc/abc_timeline.isc"};
    // The generic stages come from the game configuration and replace the
    // song's own "graph": on-stage before extreme before sweat.
    QK_GameManagerConfig_Template config;
    for (const char* stage : {"onstage", "extreme", "sweat"})
        config.m_genericStages.insert(StringID(stage), Path(String8("world/stages/") + stage + ".isc"));
    QK_GameManager game;
    game.setConfigTemplate(&config);
    // The first three paths are the same for each song here, and the last place holds either the
    // song's own graph or a generic stage.
    auto with = [&](const char* last) {
        std::vector<std::string> paths = own;
        paths.push_back(last);
        return paths;
    };
    // Difficulty 4 selects the extreme stage and 2 does not. The second song qualifies for both
    // on-stage and extreme and gets on-stage. The third qualifies for extreme and sweat and gets
    // extreme. The first qualifies for none and keeps its own graph.
    const Case cases[] = {
        {{SongGameMode_Classic}, 2, with("world/abc/abc_graph.isc")},
        {{SongGameMode_Classic, SongGameMode_OnStage}, 4, with("world/stages/onstage.isc")},
        {{SongGameMode_Sweat}, 4, with("world/stages/extreme.isc")},
        {{SongGameMode_Sweat}, 2, with("world/stages/sweat.isc")},
        {{SongGameMode_Classic}, 4, with("world/stages/extreme.isc")},
    };
    for (const Case& c : cases)
    {
        QK_SongDescTemplate t;
        t.m_mapName = "Abc";
        t.m_QKVersion = 3;
        t.m_difficulty = c.difficulty;
        for (SongGameMode mode : c.modes)
            t.m_gameModes.push_back(modeDesc(mode));
        t.onTemplateLoaded(0);
        QK_SongDescComponent desc;
        desc.setTemplate(&t);
        ASSERT_TRUE(db.registerSongDesc(&desc, 1));
        const QK_SongDatabaseEntry* entry = db.getSongEntry(String8("Abc"), SongGameMode_Max, SongVersion_Any);
        QK_GSS_LoadMap load(nullptr);
        EXPECT_EQ(load.addSongLayers(entry), 1);
        std::vector<std::string> listed;
        for (const Path& path : load.m_scenesPath)
            listed.push_back(path.toString8().cStr());
        // Five patterns were registered, but "cine" and "video" share one path, so four are
        // listed. Comparing whole lists also catches a repeated path or a changed order.
        EXPECT_EQ(listed, c.paths) << c.difficulty;
        // The path is already listed, since its capitals are lost when a Path is made, so nothing
        // is added and the result is 0.
        EXPECT_EQ(load.addScenePath(Path("world/Abc/Abc_audio.isc")), 0);
        // Every round uses the same name and edition, so the next registration would be refused as
        // a duplicate without this. The component is also about to go out of scope.
        db.unregisterSongDesc(&desc);
    }
    QK_GSS_LoadMap none(nullptr);
    EXPECT_EQ(none.addSongLayers(nullptr), 0);
    game.setConfigTemplate(nullptr);
    db.setSceneConfig(nullptr);
    QK_SongDatabase::destroy();

    // Only its own batch's report counts; with a status on load the screen
    // switches within the call.
    QK_GameScreen screen;
    QK_ScenesBatch mine(View::MASKID_ALL, 1);
    QK_ScenesBatch other(View::MASKID_ALL, 1);
    QK_GSS_LoadMap load(&mine);
    // The state passes its status on load to this screen, so the screen is attached before any
    // batch reports.
    load.m_gameScreen = &screen;
    load.onLoadDone(&other);
    EXPECT_EQ(load.m_sceneBatchLoaded, 0);
    EXPECT_EQ(load.process(1.0f / 60), EGSState_ReturnRunning);
    load.m_statusOnLoad = EGSStatus_PrepareReady;
    load.addScenePath(Path("world/left.isc"));
    // The matching report sets the loaded flag, moves the screen to the requested status and
    // empties the path list, all before process is called again.
    load.onLoadDone(&mine);
    EXPECT_EQ(load.m_sceneBatchLoaded, 1);
    EXPECT_EQ(screen.getStatus(), EGSStatus_PrepareReady);
    EXPECT_TRUE(load.m_scenesPath.empty());
    EXPECT_EQ(load.process(1.0f / 60), EGSState_ReturnSuccess);
}

// Sixty steps of one second run past the time limit. Going over it produces a single message and
// does not end the wait: the state keeps running until its batch reports, and then succeeds as
// usual.
TEST_F(SongData, ALoadNotDoneInTimeIsReportedOnceAndStillAwaited)
{
    QK_ScenesBatch batch(View::MASKID_ALL, 1);
    QK_GSS_LoadMap load(&batch);
    LogSilencer quiet;
    for (int second = 0; second < 60; ++second)
        EXPECT_EQ(load.process(1.0f), EGSState_ReturnRunning);
    EXPECT_EQ(quiet.count(), 1u);
    load.onLoadDone(&batch);
    EXPECT_EQ(load.process(1.0f), EGSState_ReturnSuccess);
}
