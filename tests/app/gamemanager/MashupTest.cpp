// The mash-up: its alternating-block preparation (scenes, block flow, the
// first block), the layout of the whole song on the gameplay score, the
// colours, the scene batches the blocks' bricks receive and give back, the
// coach of each block, the statistics of a song played out, and the module
// with its flow and registrations.
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Prepare_Base_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GSS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GameModule_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "core/object/ClassCRC.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "engine/singleton/Singletons.h"
#include "platform/os/os.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "engine/file/BundleManager.h"
#include "platform/dvd/dvd.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "engine/musicband/MusicbandTestSupport.h"
#include "BlockFlowSupport.h"
#include "ScoreLayoutSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

using QANTest::block;
using QANTest::FlowBlock;
using QANTest::fillFlow;

std::string num(f32 v)
{
    return std::to_string(v);
}

// A mash-up screen with its eight batches, its running state, a game
// manager with the first player, a song database, and a conductor whose
// gameplay score the test drives.
class Mashup : public QANTest::ConductorFixture
{
protected:
    Mashup()
    {
        QK_GameModulesManager::create();
        QK_GameStatsManager::create();
        QK_SongDatabase::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        m_screen.createSceneBatches();
        m_state.m_gameScreen = &m_screen;
        m_flowComponent.setTemplate(&m_flow);
    }
    ~Mashup() override
    {
        for (auto& song : m_songs)
            QK_SongDatabase::getptr()->unregisterSongDesc(song.second.get());
        m_game.reset();
        QK_SongDatabase::destroy();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
    }
    QK_ScenesBatch_Gameplay* batch(u32 i) const
    {
        return static_cast<QK_ScenesBatch_Gameplay*>(m_screen.getSceneBatchAt(i));
    }
    // A song the database lists, with its number of coaches.
    void listSong(const char* name, int coaches)
    {
        auto desc = std::make_unique<QK_SongDescTemplate>();
        desc->m_mapName = name;
        desc->m_QKVersion = 5;
        desc->m_nbCoach = coaches;
        QK_SongDescTemplate::GameModeDesc classic;
        classic.m_mode = SongGameMode_Classic;
        classic.m_status = SGM_Status_Available;
        desc->m_gameModes.push_back(classic);
        desc->onTemplateLoaded(0);
        auto component = std::make_unique<QK_SongDescComponent>();
        component->setTemplate(desc.get());
        ASSERT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(component.get(), 1));
        m_songs.emplace_back(std::move(desc), std::move(component));
    }
    // The running state started on the flow, its first block ending at
    // `prepareOffset` after `firstDuration` beats.
    void start(const std::vector<FlowBlock>& blocks, s32 prepareOffset, s32 firstDuration)
    {
        fillFlow(m_flow, blocks);
        m_screen.m_blockFlowComponent = &m_flowComponent;
        m_screen.m_prepareOffset = prepareOffset;
        m_screen.m_firstBlockDuration = firstDuration;
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    }
    // A harlequin brick as the layout makes them, for the hooks.
    std::unique_ptr<QK_HarlequinBrick> herald(QK_HarlequinBrickType type, const QK_BlockDescriptor* b, s32 start)
    {
        auto brick = std::make_unique<QK_HarlequinBrick>();
        brick->m_brickType = type;
        brick->m_blockDescriptor = b;
        brick->m_absoluteStartBeat = start;
        return brick;
    }

    std::unique_ptr<QK_GameManager> m_game;
    QK_GS_Gameplay_Mashup m_screen;
    QK_GSS_Gameplay_Mashup m_state;
    QK_BlockFlowTemplate m_flow;
    QK_BlockFlowComponent m_flowComponent;
    std::vector<std::pair<std::unique_ptr<QK_SongDescTemplate>, std::unique_ptr<QK_SongDescComponent>>> m_songs;
};

// The whole song goes on the score at once: per block after the first, its
// harlequin brick (the alternative's when there is one), its marks, fades
// around alternative coaches, and its tapes; then the sequence and the end
// of the map. A flow whose first block is its only one lays out nothing
// further.
TEST_F(Mashup, TheSongsBlocksAreLaidOutAsOneSequence)
{
    struct Case
    {
        const char* name;
        std::vector<FlowBlock> blocks;
        s32 prepareOffset, firstDuration;
        // The layout, given the colours drawn.
        std::vector<std::string> (*expected)(const QAN::vector<u32>& colours);
        f32 blockMaxScore;
    };
    static auto fades = [](s32 beat) {
        return std::vector<std::string>{
                "VideoFade MainChannel " + num(0.0f) + ">" + num(1.0f) + " @" + std::to_string(beat) + ",0,1,8",
                "VideoFade MainChannel " + num(1.0f) + ">" + num(0.0f) + " @" + std::to_string(beat - 1) + ",0,1,8"};
    };
    static auto tapes = [](u32 index, u32 colour, s32 beat) {
        return std::vector<std::string>{
                "TapePlay coach_move_" + std::to_string(index) + " @" + std::to_string(beat - 1) + ",0,0,8",
                "TapePlay color_" + std::to_string(colour) + " @" + std::to_string(beat) + ",0,0,8",
                "TapePlay FX @" + std::to_string(beat - 1) + ",0,0,8"};
    };
    const Case cases[] = {
        {"one block",
         {{"Main", 0, 32}},
         32,
         32,
         [](const QAN::vector<u32>& c) {
             return std::vector<std::string>{
                     "TapePlay color_" + std::to_string(c[0]) + " @0,0,0,8",
                     "QK_EventLauncher begin-sequence 0/1 | end-sequence 0 @0,0,0,0",
                     "QK_EventLauncher transition-end | - @-1,0,1,8"};
         },
         0.0f},
        {"four blocks, two with another coach",
         {{"Main", 0, 16}, {"Main", 16, 32, "Other", 64, 80}, {"Main", 32, 48}, {"Main", 48, 64, "Third", 8, 24}},
         16,
         16,
         [](const QAN::vector<u32>& c) {
             std::vector<std::string> out = {"TapePlay color_" + std::to_string(c[0]) + " @0,0,0,8"};
             auto add = [&](std::vector<std::string> more) { out.insert(out.end(), more.begin(), more.end()); };
             add({"QK_Harlequin 1 Other @16,64,16,16", "QK_EventLauncher begin-block 1 | end-block 1 @16,0,16,8"});
             add(fades(16));
             add(tapes(1, c[1], 16));
             add({"QK_Harlequin 0 Main @32,32,16,16", "QK_EventLauncher begin-block 2 | end-block 2 @32,0,16,8"});
             add(fades(32));
             add(tapes(2, c[2], 32));
             add({"QK_Harlequin 1 Third @48,8,16,16", "QK_EventLauncher begin-block 3 | end-block 3 @48,0,16,8"});
             add(fades(48));
             add(tapes(3, c[3], 48));
             add({"QK_EventLauncher begin-sequence 0/4 | end-sequence 0 @0,0,64,0",
                  "QK_EventLauncher transition-end | - @63,0,1,8"});
             return out;
         },
         // No timeline is loaded: only the two blocks with another coach score.
         0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = QANTest::scoreLayout(m_conductor).size();
        start(c.blocks, c.prepareOffset, c.firstDuration);
        ASSERT_EQ(m_state.m_colorSequence.size(), c.blocks.size());
        std::vector<std::string> added = QANTest::scoreLayout(m_conductor);
        added.erase(added.begin(), added.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(added, c.expected(m_state.m_colorSequence));
        EXPECT_FLOAT_EQ(m_state.m_blockMaxScore, c.blockMaxScore);
        EXPECT_EQ(m_state.m_nextSequence, 1u);
        EXPECT_EQ(m_state.m_mainScenesBatch, batch(QK_GS_Gameplay_Mashup::MAIN_SONG_BATCH));
    }
}

// Whatever the shared generator's seed, two blocks in a row never share a
// colour and the first is never 0.
TEST_F(Mashup, ColoursChangeFromBlockToBlock)
{
    Seeder& shared = Seeder::getSharedSeeder();
    const Seeder saved = shared;
    std::vector<u32> seen(QK_GSS_Gameplay_Mashup::COLOR_COUNT, 0);
    for (u32 seed = 0; seed < 500; ++seed)
    {
        shared = Seeder(seed);
        m_state.m_colorSequence.clear();
        m_state.buildColorSequence(9);
        const QAN::vector<u32>& colours = m_state.m_colorSequence;
        ASSERT_EQ(colours.size(), 9u);
        EXPECT_NE(colours[0], 0u) << "seed " << seed;
        for (u32 i = 0; i < colours.size(); ++i)
        {
            ASSERT_LT(colours[i], QK_GSS_Gameplay_Mashup::COLOR_COUNT);
            ++seen[colours[i]];
            if (i)
            {
                EXPECT_NE(colours[i], colours[i - 1]) << "seed " << seed << " block " << i;
            }
        }
    }
    shared = saved;
    for (u32 count : seen)
        EXPECT_GT(count, 0u) << "every colour comes up";
}

// The bricks get their batches: a main block the main song's; blocks of
// another song the batch named after it (two blocks of one song share it),
// else a free one of the six; never the stage's or the main song's. When
// all six are held the request is refused and the brick waits until a
// batch comes back; a shared batch comes back once both bricks are done.
TEST_F(Mashup, BlocksReceiveAndGiveBackTheirScenesBatches)
{
    start({{"Main", 0, 16}}, 16, 16);
    m_state.m_blockFlowComponent = nullptr;
    const char* songs[] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6"};
    std::vector<QK_BlockDescriptor> blocks;
    for (const char* song : songs)
        blocks.push_back(block(song, 0, 16));
    const QK_BlockDescriptor main = block("Main", 16, 32);
    auto request = [&](QK_HarlequinBrick& brick) {
        m_state.onHarlequinBrickScenebatchRequest(&brick);
        // A batch given starts loading (without a world here, by hand).
        if (brick.m_scenesBatch && brick.m_scenesBatch->m_status == EGSLoadingStatus_None)
            brick.m_scenesBatch->m_status = EGSLoadingStatus_Loading;
    };

    auto mainBrick = herald(Block_Main, &main, 16);
    request(*mainBrick);
    EXPECT_EQ(mainBrick->m_scenesBatch, batch(QK_GS_Gameplay_Mashup::MAIN_SONG_BATCH));

    std::vector<std::unique_ptr<QK_HarlequinBrick>> bricks;
    for (u32 i = 0; i < 6; ++i)
    {
        bricks.push_back(herald(Block_Candidate, &blocks[i], 32 + 16 * s32(i)));
        request(*bricks.back());
        EXPECT_EQ(bricks.back()->m_scenesBatch, batch(2 + i)) << songs[i];
        EXPECT_EQ(batch(2 + i)->m_name, String8(songs[i]));
    }
    auto again = herald(Block_Candidate, &blocks[1], 200);
    request(*again);
    EXPECT_EQ(again->m_scenesBatch, batch(3)) << "a second block of S1 shares its batch";
    EXPECT_EQ(m_state.getBatchUsers(batch(3)), 2u);

    // All six held: refused once in the log, and the brick waits.
    auto late = herald(Block_Candidate, &blocks[6], 300);
    {
        LogSilencer quiet;
        request(*late);
        request(*late);
        EXPECT_EQ(quiet.count(), 1u);
    }
    EXPECT_EQ(late->m_scenesBatch, nullptr);
    ASSERT_EQ(m_state.m_bricksWaitingBatch.size(), 1u);
    EXPECT_EQ(batch(QK_GS_Gameplay_Mashup::STAGE_BATCH)->m_name, String8("AlternateMap0"));

    // A candidate's loaded batch is activated; a main block's is not touched.
    m_state.onHarlequinBrickReady(mainBrick.get());
    m_state.onHarlequinBrickReady(bricks[0].get());

    // S1's first brick ends: the batch stays with the second.
    m_state.onHarlequinBrickFinish(bricks[1].get());
    EXPECT_EQ(bricks[1]->m_scenesBatch, nullptr);
    EXPECT_TRUE(m_state.m_scenesBatchWaitingCondutor.empty());
    // The main block's end hands nothing back.
    m_state.onHarlequinBrickFinish(mainBrick.get());
    EXPECT_TRUE(m_state.m_scenesBatchWaitingCondutor.empty());
    // S1's second brick ends: its batch goes back, is released (unloaded by
    // hand here, there being no world) and serves the waiting brick.
    m_state.onHarlequinBrickFinish(again.get());
    ASSERT_EQ(m_state.m_scenesBatchWaitingCondutor.size(), 1u);
    EXPECT_EQ(m_state.m_scenesBatchWaitingCondutor[0], batch(3));
    m_state.process(1.0f / 60);
    EXPECT_EQ(batch(3)->m_name, String8("[D] S1"));
    EXPECT_EQ(late->m_scenesBatch, nullptr) << "still loaded";
    batch(3)->m_status = EGSLoadingStatus_None;
    m_state.process(1.0f / 60);
    EXPECT_EQ(late->m_scenesBatch, batch(3));
    EXPECT_EQ(batch(3)->m_name, String8("S6"));
    batch(3)->m_status = EGSLoadingStatus_Loading;
    EXPECT_TRUE(m_state.m_bricksWaitingBatch.empty());

    // A batch handed back and asked for again before its release serves
    // again rather than being released under its new brick.
    m_state.onHarlequinBrickFinish(bricks[2].get());
    ASSERT_EQ(m_state.m_scenesBatchWaitingCondutor.size(), 1u);
    auto back = herald(Block_Candidate, &blocks[2], 400);
    request(*back);
    EXPECT_EQ(back->m_scenesBatch, batch(4));
    EXPECT_TRUE(m_state.m_scenesBatchWaitingCondutor.empty());

    // A waiting brick that stops first leaves the queue.
    auto stopped = herald(Block_Candidate, &blocks[6], 500);
    blocks[6].m_songName = "S7";
    {
        LogSilencer quiet;
        request(*stopped);
    }
    ASSERT_EQ(m_state.m_bricksWaitingBatch.size(), 1u);
    m_state.onHarlequinBrickFinish(stopped.get());
    EXPECT_TRUE(m_state.m_bricksWaitingBatch.empty());
}

// A block's coach comes when its brick says so: only for main and candidate
// blocks with a batch, only from songs with one coach (or unknown to the
// database); the previous main coach chains into a main one; the block's
// values are queued.
TEST_F(Mashup, EachBlockAddsItsCoachUnlessItsSongHasSeveral)
{
    listSong("Solo", 1);
    listSong("Duo", 2);
    start({{"Main", 0, 16}}, 16, 16);
    const size_t queued = m_state.m_nextNumberOfMoves.size();
    struct Case
    {
        const char* name;
        QK_HarlequinBrickType type;
        const char* song;
        bool withBatch;
        bool coach;
        int chained;
    };
    const Case cases[] = {
        {"main after main: chained", Block_Main, "Main", true, true, 1},
        {"a one-coach song", Block_Candidate, "Solo", true, true, 0},
        {"main after a candidate: not chained", Block_Main, "Main", true, true, 0},
        {"a two-coach song", Block_Candidate, "Duo", true, false, 0},
        {"no batch", Block_Candidate, "Solo", false, false, 0},
        {"a preview", Block_Preview, "Solo", true, false, 0},
    };
    size_t expectedQueue = queued;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QK_BlockDescriptor b = block(c.song, 8, 24);
        auto brick = herald(c.type, &b, 40);
        brick->m_scenesBatch = c.withBatch ? batch(2) : nullptr;
        const size_t before = QANTest::scoreLayout(m_conductor).size();
        QK_TimelineBrick* previous = m_state.m_lastTimeLineBrick;
        m_state.onHarlequinBrickAddCoach(brick.get());
        const std::vector<std::string> layout = QANTest::scoreLayout(m_conductor);
        if (!c.coach)
        {
            EXPECT_EQ(layout.size(), before);
            EXPECT_EQ(m_state.m_nextNumberOfMoves.size(), expectedQueue);
            continue;
        }
        ASSERT_EQ(layout.size(), before + 6);
        EXPECT_EQ(layout[before], "Vexo  @40,8,16,8");
        // Pictos ahead by the picto offset (8): a beat earlier when chained,
        // a beat shorter otherwise.
        EXPECT_EQ(layout[before + 3], c.chained ? "QK_Timeline " + std::to_string(u32(TimelineItemType_Picto)) + " @31,7,16,8"
                                                : "QK_Timeline " + std::to_string(u32(TimelineItemType_Picto)) + " @32,8,15,8");
        if (previous)
        {
            EXPECT_EQ(previous->getAllowSendRemainingMoveEvents(), !c.chained);
        }
        EXPECT_EQ(m_state.m_nextNumberOfMoves.size(), ++expectedQueue);
        EXPECT_EQ(m_state.m_coachIsMain, c.type == Block_Main ? 1 : 0);
    }
}

s64 handClock(void* ticks)
{
    return *static_cast<s64*>(ticks);
}

// Played out, the mash-up counts once in the statistics, with the time it
// lasted; left through the pause menu (cancelled), never.
TEST_F(Mashup, StatisticsCountASongPlayedOutOnly)
{
    QK_GameStatsManager& stats = *QK_GameStatsManager::getptr();
    s64 ticks = 0;
    SystemAdapter_WII system(&handClock, &ticks);
    struct Installed
    {
        SystemAdapter* saved = Singletons::get()->m_SystemAdapter;
        explicit Installed(SystemAdapter* ours) { Singletons::get()->m_SystemAdapter = ours; }
        ~Installed() { Singletons::get()->m_SystemAdapter = saved; }
    } installed(&system);
    struct Case
    {
        const char* name;
        bool playedOut;
        s64 seconds;
        u32 counted, totalSeconds;
    };
    const Case cases[] = {{"played out", true, 16, 1, 16},
                          {"left before its end", false, 5, 1, 16},
                          {"played out again", true, 20, 2, 36}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        start({{"Main", 0, 16}}, 16, 16);
        ticks += os::secondsToTicks(c.seconds);
        // The music started; the score has stopped (played out) or not.
        m_state.m_musicIsStarted = 1;
        m_conductor.resume(MusicScoreType_Gameplay);
        m_tracks->m_playing[MusicScoreType_Gameplay] = !c.playedOut;
        if (!c.playedOut)
            addClock(MusicScoreType_Gameplay, 0, 0);
        m_conductor.update();
        ASSERT_EQ(m_conductor.isPlaying(MusicScoreType_Gameplay), !c.playedOut);
        EXPECT_EQ(m_state.process(1.0f / 60), c.playedOut ? EGSState_ReturnSuccess : EGSState_ReturnRunning);
        if (c.playedOut)
            m_state.terminate();
        else
            m_state.cancel();
        m_state.terminate();
        EXPECT_EQ(stats.getMashupStats().m_playedCount, c.counted) << "once per song played out";
        EXPECT_EQ(stats.getMashupStats().m_totalTimeplayed, c.totalSeconds) << "the songs' own times";
        m_conductor.reset(MusicScoreType_Gameplay);
    }
}

// The preparation on the mash-up screen: the song "Main" is current, the
// song database builds its paths from a catalogue's patterns, files are
// read from a disc directory, and batch 1 may hold a world whose root scene
// the conductor knows the music of.
class MashupPreparation : public Mashup
{
protected:
    MashupPreparation()
    {
        m_root = std::filesystem::temp_directory_path() / ("qk_mashup_prep_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        EXPECT_TRUE(dvd::init(m_root.c_str()));
        m_files = std::make_unique<FileManager_QAN_WII>();
        for (const char* kind : {"audio", "timeline", "video", "videoalpha"})
            m_patterns.m_pathCreationFormats.insert(StringID(kind),
                                                    String8("world/<song_name>/") + String8(kind) + String8(".isc"));
        m_holder.setTemplate(&m_patterns);
        m_catalogue.m_songDatabaseComp = &m_holder;
        QK_SongDatabase::getptr()->setSceneConfig(&m_catalogue);
        listSong("Main", 1);
        m_game->setCurrentSongEntry(QK_SongDatabase::getptr()->getSongEntry(String8("Main"), SongGameMode_Max,
                                                                            SongVersion_Any),
                                    0);
        m_prepare.m_gameScreen = &m_screen;
    }
    ~MashupPreparation() override
    {
        QK_SongDatabase::getptr()->setSceneConfig(nullptr);
        m_files.reset();
        dvd::shutdown();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    void touch(const Path& path)
    {
        const std::filesystem::path file = m_root / path.toString8().cStr();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "scene";
    }
    static std::vector<std::string> spawned(const QK_ScenesBatch& batch)
    {
        std::vector<std::string> out;
        for (const SpawnActorInfo& info : batch.m_spawnActorInfo)
            out.push_back(info.m_scenePath.toString8().cStr());
        return out;
    }

    std::filesystem::path m_root;
    FileServer m_server;
    BundleManager m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
    QK_SongDatabaseTemplate m_patterns;
    QK_SongDatabaseComponent m_holder;
    QK_SongDatabaseSceneConfig m_catalogue;
    QK_GSS_Prepare_Base_Harlequin m_prepare;
};

// Batch 1 loads the song's audio, timeline and coach, the coach with its
// own transparency when that scene exists (plain or cooked).
TEST_F(MashupPreparation, TheMainSongsScenesGoToBatchOne)
{
    // (Paths compare in lower case.)
    const std::vector<std::string> plain = {"world/main/audio.isc", "world/main/timeline.isc", "world/main/video.isc"};
    const std::vector<std::string> alpha = {"world/main/audio.isc", "world/main/timeline.isc",
                                            "world/main/videoalpha.isc"};
    const Path alphaPath("world/Main/videoalpha.isc");
    struct Case
    {
        const char* name;
        std::function<void()> files;
        std::vector<std::string> scenes;
    };
    const Case cases[] = {
        {"no transparent coach", [] {}, plain},
        {"its cooked file", [&] { touch(m_server.getCookedNamePlatform(alphaPath, Platform::current(), 1)); }, alpha},
        {"its scene", [&] { touch(alphaPath); }, alpha},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(m_root))
            std::filesystem::remove_all(entry.path());
        c.files();
        batch(1)->release(1);
        m_screen.m_prepareOffset = 99;
        ASSERT_EQ(m_prepare.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(spawned(*batch(1)), c.scenes);
        EXPECT_TRUE(spawned(*batch(0)).empty());
        EXPECT_EQ(m_screen.m_prepareOffset, 0);
        EXPECT_EQ(m_screen.m_blockFlowComponent, nullptr);
    }
}

// The first sequence runs to the first block that may switch song.
TEST(MashupFirstSequence, RunsUntilTheFirstSongSwitch)
{
    struct Case
    {
        const char* name;
        std::vector<FlowBlock> blocks;
        s32 beats;
    };
    const Case cases[] = {
        {"no switch: every block", {{"M", 0, 16}, {"M", 16, 40}, {"M", 40, 48, "O", 0, 30}}, 48},
        {"a switch in the second block: the first one", {{"M", 0, 16}, {"M", 16, 40, "O", 0, 8, true}}, 16},
        {"a switch in the first block: none", {{"M", 0, 16, "O", 0, 8, true}, {"M", 16, 40}}, 0},
        {"no blocks", {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_BlockFlowTemplate flow;
        fillFlow(flow, c.blocks);
        EXPECT_EQ(QK_GSS_Prepare_Base_Harlequin::firstSequenceDuration(&flow), c.beats);
    }
    EXPECT_EQ(QK_GSS_Prepare_Base_Harlequin::firstSequenceDuration(nullptr), 0);
}

// The first block on the score: the main song's music over the first
// sequence (a beat more for party master), the mash-up's lyrics and karaoke,
// and the block's coach unless a mash-up block comes from a song with
// several coaches.
TEST_F(MashupPreparation, TheFirstBlockGoesOnTheScore)
{
    listSong("Duo", 2);
    const s32 previousIndex = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    {
        u32 table[IdServer::ThreadsWithTable] = {256};
        IdServer ids(table);
        World world;
        auto* root = new (MemoryId::mId_Scene) Scene();
        root->registerInIdServer();
        world.addScene(root);
        batch(1)->m_world = &world;
        batch(1)->m_useAlternateWorld = 1;
        MusicTrackData music;
        music.m_structure.m_startBeat = 0;
        music.m_structure.m_endBeat = 200;
        ASSERT_EQ(music.m_structure.getDuration(), 200);
        m_conductor.registerSceneData(root->getUID(), &music);

        const std::string L = std::to_string(-m_game->getLyricTrackOffset());
        const std::string P = std::to_string(-m_game->getPictoTrackOffset());
        auto type = [](TimelineItemType t) { return std::to_string(u32(t)); };
        const std::string modifier = "VideoModifier MainChannel " + num(16.0f / 9.0f) + " @0,0,16,8";
        struct Case
        {
            const char* name;
            int mashup;
            std::vector<FlowBlock> blocks;
            int startBeat;
            std::vector<std::string> bricks;
            s32 prepareOffset;
        };
        const Case cases[] = {
            {"a one-coach block, no song switch",
             1,
             {{"Main", 0, 16}, {"Main", 16, 32}},
             0,
             {"MusicTrack @0,0,32,8", "QK_Timeline " + type(TimelineItemType_Lyric) + " @" + L + ",0,200,8",
              "QK_Timeline " + type(TimelineItemType_EventKaraoke) + " @" + L + ",0,200,8", "Vexo  @0,0,16,8",
              "Legacy @0,0,16,8", "QK_Timeline " + type(TimelineItemType_Move) + " @0,0,16,8",
              "QK_Timeline " + type(TimelineItemType_Picto) + " @" + P + ",0,16,8", modifier},
             16},
            {"a two-coach alternative, then a song switch",
             1,
             {{"Main", 0, 16, "Duo", 32, 48}, {"Main", 16, 32, "Other", 0, 16, true}},
             0,
             {"MusicTrack @0,32,16,8", "QK_Timeline " + type(TimelineItemType_Lyric) + " @" + L + ",32,168,8",
              "QK_Timeline " + type(TimelineItemType_EventKaraoke) + " @" + L + ",32,168,8", modifier},
             48},
            {"party master: the base block, a beat of music more, no lyrics",
             0,
             {{"Main", 0, 16, "Duo", 32, 48}, {"Main", 16, 32}},
             0,
             {"MusicTrack @0,0,33,8", "Vexo  @0,0,16,8", "Legacy @0,0,16,8",
              "QK_Timeline " + type(TimelineItemType_Move) + " @0,0,16,8",
              "QK_Timeline " + type(TimelineItemType_Picto) + " @" + P + ",0,16,8", modifier},
             16},
            {"a start beat outside every block: nothing, logged", 1, {{"Main", 0, 16}}, 16, {}, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            fillFlow(m_flow, c.blocks);
            m_game->setCurrentSongEntry(m_game->getCurrentSongEntry(), c.startBeat);
            m_prepare.m_isMashup = c.mashup;
            m_prepare.m_gameScreenHarlequin = &m_screen;
            m_screen.m_blockFlowComponent = &m_flowComponent;
            m_screen.m_prepareOffset = 0;
            const size_t before = QANTest::scoreLayout(m_conductor).size();
            LogSilencer quiet;
            m_prepare.setFirstGameplayBlock();
            std::vector<std::string> added = QANTest::scoreLayout(m_conductor);
            added.erase(added.begin(), added.begin() + std::ptrdiff_t(before));
            EXPECT_EQ(added, c.bricks);
            EXPECT_EQ(m_screen.m_prepareOffset, c.prepareOffset);
            EXPECT_EQ(quiet.count(), c.bricks.empty() ? 1u : 0u);
        }
        m_conductor.unregisterSceneData<MusicTrackData>(root->getUID());
        batch(1)->m_world = nullptr;
    }
    if (previousIndex >= 0)
        ThreadInfo::registerThreadEngineIndex(previousIndex);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}

// The preparation waits for the block flow (asking every frame, reporting
// once when it lasts), then for both batches, builds the first block once,
// and completes when the score is ready and the stage has registered.
TEST_F(MashupPreparation, WaitsForTheFlowTheScenesAndTheStage)
{
    fillFlow(m_flow, {{"Main", 0, 16}, {"Main", 16, 32}});
    ASSERT_EQ(m_prepare.init(), EGSState_ReturnSuccess);
    {
        LogSilencer quiet;
        const u32 frames = u32(QK_GSS_Prepare_Base_Harlequin::WAIT_REPORT_SECONDS) * 2;
        for (u32 i = 0; i < frames; ++i)
        {
            ASSERT_EQ(m_prepare.process(1.0f), EGSState_ReturnRunning);
            EXPECT_EQ(m_prepare.hasReportedWait(), i + 1 >= u32(QK_GSS_Prepare_Base_Harlequin::WAIT_REPORT_SECONDS));
        }
        EXPECT_EQ(quiet.count(), 1u) << "reported once";
    }
    EXPECT_EQ(m_screen.m_blockFlowComponent, nullptr);
    // The flow arrives: found by the song's name, any case.
    m_game->registerBlockFlow(&m_flowComponent);
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_screen.m_blockFlowComponent, &m_flowComponent);
    // Batch 1 loaded, the stage's not yet: no first block.
    batch(1)->m_status = EGSLoadingStatus_Loaded;
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_prepare.m_firstBlockSet, 0);
    // An activated batch is not "loaded" either.
    batch(0)->m_status = EGSLoadingStatus_Activated;
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_prepare.m_firstBlockSet, 0);
    batch(0)->m_status = EGSLoadingStatus_Loaded;
    // The first block is tried once (no music known here: nothing built).
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_prepare.m_firstBlockSet, 1);
    // The stage registers: done, and done on every later call.
    Actor stage;
    auto* tapes = new (MemoryId::mId_GameplayMisc) TapeCase_Component();
    stage.AddComponent(tapes, 0);
    QK_EventRegistrationReply reply;
    reply.m_tag = StringID("GenericStageTCC");
    reply.m_actor = &stage;
    m_screen.processEvent(&reply);
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_TRUE(m_prepare.m_isDataReady);
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnSuccess);
    m_game->unRegisterBlockFlow(&m_flowComponent);
    m_screen.m_genericStageTCC = nullptr;
    stage.ClearComponents(1, 0);
}

// The module: five nodes (recap after the song, main menu behind the pause
// menu), the screen's eight batches and its extra connection, thirteen
// events heard between prepare and unprepare, and each activation counted.
TEST_F(Mashup, TheModulesFlowEventsAndCount)
{
    QK_MoveInterface::create();
    QK_TrackingTagsCollection tags;
    auto module = std::make_unique<QK_GameModule_Gameplay_Mashup>();
    module->init();
    ASSERT_EQ(module->getFlowNodeCount(), u32(QK_GameModule_Gameplay_Mashup::ENode_Count));
    const char* names[] = {"Mashup_Gameplay", nullptr, nullptr, "Mashup_Quit", "Mashup_PauseQuit"};
    for (u32 i = 0; i < QK_GameModule_Gameplay_Mashup::ENode_Count; ++i)
    {
        if (names[i])
        {
            ASSERT_NE(module->getFlowNode(i), nullptr) << names[i];
            EXPECT_EQ(module->getFlowNode(i)->getName(), String8(names[i]));
        }
        else
        {
            EXPECT_EQ(module->getFlowNode(i), nullptr) << "no shared HUD or pause screen here";
        }
    }
    const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(module->getFlowNode(QK_GameModule_Gameplay_Mashup::ENode_Quit));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->m_module, EGameModule_Recap);
    EXPECT_EQ(quit->m_startupConfig, 0);
    EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
    const auto* menu =
            DynamicCast<QK_GM_FlowNodeModule>(module->getFlowNode(QK_GameModule_Gameplay_Mashup::ENode_PauseQuit));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_module, EGameModule_MainMenu);
    EXPECT_EQ(menu->m_startupConfig, 3);
    EXPECT_EQ(menu->m_applyConfigOnActivation, 0);
    const auto* gameplay =
            static_cast<QK_GM_FlowNodeScreen*>(module->getFlowNode(QK_GameModule_Gameplay_Mashup::ENode_Gameplay));
    auto* screen = DynamicCast<QK_GS_Gameplay_Mashup>(gameplay->m_screen);
    ASSERT_NE(screen, nullptr);
    for (const char* connection : {"next", "hud", "pause", "liveControl"})
        EXPECT_NE(gameplay->findConnection(StringID(connection)), nullptr) << connection;
    ASSERT_EQ(screen->getSceneBatchCount(), QK_GS_Gameplay_Mashup::BATCH_COUNT);
    for (u32 i = 0; i < QK_GS_Gameplay_Mashup::BATCH_COUNT; ++i)
    {
        EXPECT_EQ(screen->getSceneBatchAt(i)->m_name, String8(("AlternateMap" + std::to_string(i)).c_str()));
        EXPECT_NE(dynamic_cast<QK_ScenesBatch_Gameplay*>(screen->getSceneBatchAt(i)), nullptr);
    }

    const u32 moduleEvents[] = {
            QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginSequence::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndSequence::GetClassCRCStatic(),
            QK_EventRegistrationReply::GetClassCRCStatic(),
            QK_EventUnregistration::GetClassCRCStatic(),
            QK_UIEventWidgetValidated::GetClassCRCStatic(),
            classCRC("QK_UIEventThumbnailSelected"),
    };
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    auto heard = [&] {
        u32 count = 0;
        for (u32 crc : moduleEvents)
            count += modules.isEventRegistered(crc, module.get()) ? 1 : 0;
        count += QK_MoveInterface::get()->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), module.get());
        return count;
    };
    EXPECT_TRUE(modules.isEventRegistered(QK_UIEventBase::GetClassCRCStatic(), module.get()));
    EXPECT_EQ(heard(), 0u);
    module->prepare(0);
    EXPECT_EQ(heard(), QK_GameModule_Gameplay_Mashup::PREPARED_EVENT_COUNT);
    module->unprepare();
    EXPECT_EQ(heard(), 0u);
    module->prepare(0);
    tags.tagPlayerRecap.m_NUMAS->setValue(0);
    for (int round = 1; round <= 2; ++round)
    {
        module->activate(1);
        module->activate(0);
        EXPECT_EQ(tags.tagPlayerRecap.m_NUMAS->getValue(), round);
    }
    const QK_GameModule* gone = module.get();
    module->terminate();
    EXPECT_FALSE(modules.isEventRegistered(QK_UIEventBase::GetClassCRCStatic(), gone));
    module.reset();
    EXPECT_FALSE(modules.isEventRegistered(QK_EventRegistrationReply::GetClassCRCStatic(), gone))
            << "a module destroyed while prepared lets go of its events";
    QK_MoveInterface::destroy();
}

} // namespace
