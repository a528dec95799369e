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
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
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
#include "ScoreLayoutSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

QK_BlockDescriptor block(const char* song, s32 first, s32 last, bool songSwitch = false)
{
    QK_BlockDescriptor b;
    b.m_songName = song;
    b.m_frstBeat = first;
    b.m_lastBeat = last;
    b.m_songSwitch = songSwitch ? 1 : 0;
    return b;
}

// One block of a flow: the main song's beats, and the alternative that
// replaces it, if any.
struct FlowBlock
{
    const char* song;
    s32 first, last;
    const char* altSong = nullptr;
    s32 altFirst = 0, altLast = 0;
    bool altSwitch = false;
};

void fillFlow(QK_BlockFlowTemplate& flow, const std::vector<FlowBlock>& blocks)
{
    flow.m_isMashUp = 1;
    flow.m_blockVector.clear();
    for (const FlowBlock& b : blocks)
    {
        QK_BlockReplacements& r = flow.m_blockVector.emplace_back();
        r.m_baseBlock = block(b.song, b.first, b.last);
        if (b.altSong)
            r.m_altBlocks.push_back(block(b.altSong, b.altFirst, b.altLast, b.altSwitch));
    }
}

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

// Played out, the mash-up counts once in the statistics; left through the
// pause menu (cancelled), never.
TEST_F(Mashup, StatisticsCountASongPlayedOutOnly)
{
    QK_GameStatsManager& stats = *QK_GameStatsManager::getptr();
    struct Case
    {
        const char* name;
        bool playedOut;
        u32 counted;
    };
    const Case cases[] = {{"played out", true, 1}, {"left before its end", false, 1}, {"played out again", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        start({{"Main", 0, 16}}, 16, 16);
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
        m_conductor.reset(MusicScoreType_Gameplay);
    }
}

} // namespace
