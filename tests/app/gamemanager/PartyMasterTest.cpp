// The party-master mode: the map cut into sequences at its song switches,
// the stage colours per song, the scene batches of candidates and previews,
// the master's choice deciding the next coach, the remote screen's side of
// each choice window, the choice panels' animations, and the module with
// its flow and registrations.
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModule_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyMasterRemote.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/display/View.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clips/AlphaClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "engine/musicband/MusicbandTestSupport.h"
#include "BlockFlowSupport.h"
#include "ScoreLayoutSupport.h"
#include "WidgetLabels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using QANTest::block;
using QANTest::fillFlow;
using QANTest::FlowBlock;

// The lines of the gameplay score added since `from` whose brick is one of
// the kinds the sequences are made of: harlequin bricks, launchers, main
// music, fades and stage tapes.
std::vector<std::string> partyLayout(const Conductor& conductor, size_t from)
{
    std::vector<std::string> out;
    const std::vector<std::string> all = QANTest::scoreLayout(conductor);
    for (size_t i = from; i < all.size(); ++i)
        for (const char* kind : {"QK_Harlequin", "QK_EventLauncher", "MusicTrack", "VideoFade", "TapePlay"})
            if (all[i].rfind(kind, 0) == 0)
                out.push_back(all[i]);
    return out;
}

// What the party master's remote and gameplay state broadcast.
struct ChoiceLog : IEventListener
{
    void onEvent(Event* event) override
    {
        if (DynamicCast<QK_GameModuleEvent_PartyMaster_InputChoice>(event))
            return;
        if (const auto* choice = DynamicCast<QK_GameModuleEvent_PartyMaster_SetChoice>(event))
            m_choices.push_back(choice->m_choice);
        else if (const auto* preview = DynamicCast<QK_GameModuleEvent_PartyMaster_PreparePreview>(event))
            m_previews.push_back(std::string(preview->m_previewName.cStr()) + " " +
                                 preview->m_danceStepName.cStr() + " slot " + std::to_string(preview->m_previewSlot));
    }
    String8 getListenerName() const override { return String8("ChoiceLog"); }
    std::vector<int> m_choices;
    std::vector<std::string> m_previews;
};

// A party-master screen with its 32 batches, its running state, a game
// manager with the first player, a song database, and a conductor whose
// gameplay score the test reads.
class PartyMaster : public QANTest::ConductorFixture
{
protected:
    PartyMaster()
    {
        QK_GameModulesManager::create();
        QK_GameStatsManager::create();
        QK_SongDatabase::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        m_screen.createSceneBatches();
        m_screen.m_genericStageTCC = &m_stage;
        m_state.m_gameScreen = &m_screen;
        m_flowComponent.setTemplate(&m_flow);
        QK_GameModulesManager::getptr()->registerEvent(QK_GameModuleEvent_PartyMaster_SetChoice::GetClassCRCStatic(),
                                                       &m_log);
        QK_GameModulesManager::getptr()->registerEvent(
                QK_GameModuleEvent_PartyMaster_PreparePreview::GetClassCRCStatic(), &m_log);
    }
    ~PartyMaster() override
    {
        m_game.reset();
        QK_SongDatabase::destroy();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
    }
    QK_ScenesBatch_Gameplay* batch(u32 i) const
    {
        return static_cast<QK_ScenesBatch_Gameplay*>(m_screen.getSceneBatchAt(i));
    }
    // The running state started on the flow; the preparation put its first
    // block, of `firstDuration` beats ending on song beat `prepareOffset`.
    void start(const std::vector<FlowBlock>& blocks, s32 prepareOffset, s32 firstDuration)
    {
        fillFlow(m_flow, blocks);
        m_flow.m_isMashUp = 0;
        m_screen.m_blockFlowComponent = &m_flowComponent;
        m_screen.m_prepareOffset = prepareOffset;
        m_screen.m_firstBlockDuration = firstDuration;
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    }
    std::unique_ptr<QK_HarlequinBrick> herald(QK_HarlequinBrickType type, const QK_BlockDescriptor* b, s32 start,
                                              u32 slot = 0)
    {
        auto brick = std::make_unique<QK_HarlequinBrick>();
        brick->m_brickType = type;
        brick->m_blockDescriptor = b;
        brick->m_absoluteStartBeat = start;
        brick->m_brickSlot = slot;
        return brick;
    }
    // A brick asks for its batch, which starts loading (by hand here: no
    // world is made).
    void request(QK_HarlequinBrick& brick)
    {
        m_state.onHarlequinBrickScenebatchRequest(&brick);
        if (brick.m_scenesBatch && brick.m_scenesBatch->m_status == EGSLoadingStatus_None)
            brick.m_scenesBatch->m_status = EGSLoadingStatus_Loading;
    }

    std::unique_ptr<QK_GameManager> m_game;
    TapeCase_Component m_stage;
    QK_GS_Gameplay_PartyMaster m_screen;
    QK_GSS_Gameplay_PartyMaster m_state;
    QK_BlockFlowTemplate m_flow;
    QK_BlockFlowComponent m_flowComponent;
    ChoiceLog m_log;
};

// The first sequence goes on the score from `init`: the first choice window
// (previews of block 1's alternatives ending with block 0), then per block
// its main brick, its candidates, the next block's previews and its choice
// window, up to the first block that may switch song. Only a sequence that
// starts later than beat 0 gets the main song's music, and when it runs to
// the end of the map the last choice and the map's end.
TEST_F(PartyMaster, TheMapIsCutIntoSequencesAtItsSongSwitches)
{
    struct Case
    {
        const char* name;
        std::vector<FlowBlock> blocks;
        // A block whose alternative is a second one of block 1.
        bool secondAlternative;
        std::vector<std::string> layout;
        int lastSequence;
    };
    const Case cases[] = {
        {"a map that never switches song: one sequence from beat 0",
         {{"Main", 0, 16}, {"Main", 16, 32, "Other", 64, 72}, {"Main", 32, 48}},
         false,
         {"QK_Harlequin 2 Other [preview] @8,64,8,12", "QK_EventLauncher begin-choice 8+16 | end-choice @8,0,9,7",
          "QK_EventLauncher begin-block 0 | end-block 0 @8,0,16,8", "QK_EventLauncher hide-next-move | - @22,0,1,8",
          "TapePlay BG_Color_3 @0,0,0,8", "QK_Harlequin 0 Main @16,16,16,16", "QK_Harlequin 1 Other @16,64,8,12",
          "QK_EventLauncher no-choice | set-choice -1 @16,0,9,7",
          "QK_EventLauncher begin-block 1 | end-block 1 @16,0,16,8",
          "QK_EventLauncher hide-next-move | - @30,0,1,8", "QK_Harlequin 0 Main @32,32,16,16",
          "QK_EventLauncher begin-sequence 0/3 | end-sequence 0 @0,0,48,0"},
         1},
        {"previews of different lengths end together",
         {{"Main", 0, 16}, {"Main", 16, 32, "Other", 64, 72}},
         true,
         {"QK_Harlequin 2 Other [preview] @8,64,8,12", "QK_Harlequin 2 Short [preview] @12,0,4,12",
          "QK_EventLauncher begin-choice 12+16 | end-choice @12,0,9,7",
          "QK_EventLauncher begin-block 0 | end-block 0 @12,0,16,8",
          "QK_EventLauncher hide-next-move | - @26,0,1,8", "TapePlay BG_Color_3 @0,0,0,8",
          "QK_Harlequin 0 Main @16,16,16,16", "QK_Harlequin 1 Other @16,64,8,12", "QK_Harlequin 1 Short @16,0,4,12",
          "QK_EventLauncher begin-sequence 0/2 | end-sequence 0 @0,0,32,0"},
         1},
        {"a song switch ends the sequence before its block's length",
         {{"Main", 0, 16}, {"Main", 16, 32, "Other", 0, 16, true}, {"Main", 32, 48}},
         false,
         {"QK_Harlequin 2 Other [preview] @0,0,16,12", "QK_EventLauncher begin-choice 0+16 | end-choice @0,0,9,7",
          "QK_EventLauncher begin-block 0 | end-block 0 @0,0,16,8", "QK_EventLauncher hide-next-move | - @14,0,1,8",
          "TapePlay BG_Color_3 @0,0,0,8", "QK_Harlequin 0 Main @16,16,16,16", "QK_Harlequin 1 Other @16,0,16,12",
          "QK_EventLauncher begin-sequence 0/2 | end-sequence 0 @0,0,16,0"},
         0},
    };
    // The bricks of earlier cases stay on the score: their flows live on.
    std::vector<std::unique_ptr<QK_BlockFlowTemplate>> flows;
    u32 started = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_state.m_random = Seeder(1);
        const size_t before = QANTest::scoreLayout(m_conductor).size();
        QK_BlockFlowTemplate& flow = *flows.emplace_back(std::make_unique<QK_BlockFlowTemplate>());
        fillFlow(flow, c.blocks);
        if (c.secondAlternative)
            flow.m_blockVector[1].m_altBlocks.push_back(block("Short", 0, 4));
        m_flowComponent.setTemplate(&flow);
        m_screen.m_blockFlowComponent = &m_flowComponent;
        m_screen.m_prepareOffset = 16;
        m_screen.m_firstBlockDuration = 16;
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
        // The stage's bokeh crosses from the left first on each start; the
        // balls go on from the side they last took.
        std::vector<std::string> layout = partyLayout(m_conductor, before);
        ASSERT_GE(layout.size(), 2u);
        EXPECT_EQ(layout[0], "TapePlay Bokeh_Left_To_Right @0,0,0,8");
        EXPECT_EQ(layout[1], started++ % 2 ? "TapePlay Balls_Right_To_Left @0,0,0,8"
                                           : "TapePlay Balls_Left_To_Right @0,0,0,8");
        layout.erase(layout.begin(), layout.begin() + 2);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(m_state.m_isLastSequence, c.lastSequence);
        EXPECT_EQ(m_state.m_lastSequenceBlock, &flow.m_blockVector[c.lastSequence ? c.blocks.size() - 1 : 1]);
        EXPECT_EQ(m_state.m_maxSequence, QK_GSS_Gameplay_PartyMaster::SEQUENCE_COUNT);
    }
}

// After a song switch left unchosen, the next sequence is cut from the
// main song where the switching block ends; running to the end of the map,
// it gets the main song's music from a beat after its start, the last
// choice with its previews and the map's end on its last beat.
TEST_F(PartyMaster, ALaterLastSequenceGetsTheMusicTheLastChoiceAndTheEnd)
{
    start({{"Main", 0, 16}, {"Main", 16, 32, "Other", 0, 16, true}, {"Main", 32, 48}}, 16, 16);
    const QK_BlockDescriptor& switching = m_flow.m_blockVector[1].m_baseBlock;
    auto main = herald(Block_Main, &switching, 16);
    m_state.onHarlequinBrickReady(main.get());
    const size_t before = QANTest::scoreLayout(m_conductor).size();
    m_state.setPartyMasterChoice(-1);
    const std::vector<std::string> layout = partyLayout(m_conductor, before);
    const std::vector<std::string> expected = {
            "QK_EventLauncher no-choice | set-choice -1 @16,0,9,7",
            "QK_EventLauncher begin-block 0 | end-block 0 @16,0,16,8",
            "QK_EventLauncher hide-next-move | - @30,0,1,8",
            "TapePlay BG_Color_3 @16,0,0,8",
            "QK_Harlequin 0 Main @32,32,16,16",
            "MusicTrack @17,17,31,8",
            "QK_EventLauncher last-choice | - @16,0,1,0",
            "QK_EventLauncher transition-end | - @47,0,1,8",
            "QK_EventLauncher begin-sequence 1/1 | end-sequence 1 @16,0,32,0",
    };
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(m_state.m_isLastSequence, 1);
    EXPECT_EQ(m_state.m_AbsoluteSequenceStart, 16);
    EXPECT_EQ(m_state.m_sequenceDuration, 32);
}

// The stage's colour follows the song: five songs get the five colours,
// the same song in any letter case keeps its own, a sixth gets colour 0.
TEST_F(PartyMaster, EachSongKeepsItsStageColourAndTheSixthGetsColourZero)
{
    m_state.reset();
    std::vector<std::string> colours;
    for (const char* song : {"One", "Two", "Three", "Four", "Five"})
        colours.push_back(m_state.getGenericStageColor(String8(song)).cStr());
    std::vector<std::string> sorted = colours;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"BG_Color_0", "BG_Color_1", "BG_Color_2", "BG_Color_3", "BG_Color_4"}));
    EXPECT_EQ(m_state.getGenericStageColor(String8("Six")), String8("BG_Color_0"));
    EXPECT_EQ(m_state.getGenericStageColor(String8("tWO")), String8(colours[1].c_str()));
    EXPECT_TRUE(m_state.m_colorPool.empty());
}

// Candidates and previews take batches from the pool by name: a candidate
// its song's, a preview its song's with "_preview"; two previews of one
// song share a batch counted twice and released once both have ended; a
// batch waiting for release and asked for again comes back with its
// content; the stage's and the main song's batches are never handed out.
TEST_F(PartyMaster, PreviewsAndCandidatesShareCountedBatchesByName)
{
    start({{"Main", 0, 16}}, 16, 16);
    const QK_BlockDescriptor preview = block("Other", 8, 16);
    auto first = herald(Block_Preview, &preview, 40);
    auto second = herald(Block_Preview, &preview, 40, 1);
    request(*first);
    request(*second);
    ASSERT_NE(first->m_scenesBatch, nullptr);
    EXPECT_EQ(first->m_scenesBatch, second->m_scenesBatch);
    EXPECT_EQ(first->m_scenesBatch, batch(2)) << "the first batch of the pool";
    EXPECT_EQ(batch(2)->m_name, String8("Other_preview"));
    EXPECT_EQ(m_state.getBatchUsers(batch(2)), 2u);

    const QK_BlockDescriptor candidate = block("Other", 8, 16);
    auto chosen = herald(Block_Candidate, &candidate, 48);
    request(*chosen);
    EXPECT_EQ(chosen->m_scenesBatch, batch(3));
    EXPECT_EQ(batch(3)->m_name, String8("Other")) << "a candidate's batch is its song's, apart from its preview";

    m_state.onHarlequinBrickFinish(first.get());
    EXPECT_TRUE(m_state.m_scenesBatchWaitingCondutor.empty()) << "the other preview still holds it";
    m_state.onHarlequinBrickFinish(second.get());
    ASSERT_EQ(m_state.m_scenesBatchWaitingCondutor.size(), 1u);
    EXPECT_EQ(m_state.m_scenesBatchWaitingCondutor[0], batch(2));

    auto again = herald(Block_Preview, &preview, 60);
    request(*again);
    EXPECT_EQ(again->m_scenesBatch, batch(2)) << "taken back with what it holds";
    EXPECT_TRUE(m_state.m_scenesBatchWaitingCondutor.empty());
    EXPECT_EQ(m_state.getBatchUsers(batch(2)), 1u);

    // The pool runs dry: the request is refused once in the log, the brick
    // waits and is served when a batch frees up.
    std::vector<QK_BlockDescriptor> songs;
    for (u32 i = 0; i < QK_GS_Gameplay_PartyMaster::BATCH_COUNT; ++i)
        songs.push_back(block(("S" + std::to_string(i)).c_str(), 0, 8));
    std::vector<std::unique_ptr<QK_HarlequinBrick>> held;
    for (u32 i = 4; i < QK_GS_Gameplay_PartyMaster::BATCH_COUNT; ++i)
    {
        held.push_back(herald(Block_Candidate, &songs[i], 100));
        request(*held.back());
        ASSERT_EQ(held.back()->m_scenesBatch, batch(i));
    }
    auto late = herald(Block_Candidate, &songs[0], 200);
    {
        LogSilencer quiet;
        request(*late);
        request(*late);
        EXPECT_EQ(quiet.count(), 1u);
    }
    EXPECT_EQ(late->m_scenesBatch, nullptr);
    EXPECT_EQ(batch(QK_GS_Gameplay_PartyMaster::STAGE_BATCH)->m_name, String8("AlternateMap0"));
    EXPECT_EQ(batch(QK_GS_Gameplay_PartyMaster::MAIN_SONG_BATCH)->m_name, String8("AlternateMap1"));
    m_state.onHarlequinBrickFinish(held.back().get());
    batch(QK_GS_Gameplay_PartyMaster::BATCH_COUNT - 1)->m_status = EGSLoadingStatus_None;
    m_state.m_scenesBatchWaitingCondutor.clear();
    m_state.process(1.0f / 60);
    EXPECT_EQ(late->m_scenesBatch, batch(QK_GS_Gameplay_PartyMaster::BATCH_COUNT - 1));
    EXPECT_TRUE(m_state.m_bricksWaitingBatch.empty());
}

// The master's choice: a slot not ready yet waits and is applied on the
// first frame its candidate is, unless the block starts first; -1 after an
// alternative brings the main coach back with fades and the stage's tapes,
// a second -1 adds no fade; a value outside -1 to 3 is ignored.
TEST_F(PartyMaster, TheChoiceDecidesWhoDancesTheNextBlock)
{
    start({{"Main", 0, 16}, {"Main", 16, 32, "Other", 64, 80}, {"Main", 32, 48}}, 16, 16);
    const QK_BlockDescriptor& base = m_flow.m_blockVector[1].m_baseBlock;
    const QK_BlockDescriptor other = block("Other", 64, 80);
    auto main = herald(Block_Main, &base, 16);
    request(*main);
    m_state.onHarlequinBrickReady(main.get());
    std::vector<std::unique_ptr<QK_HarlequinBrick>> candidates;
    for (u32 slot = 0; slot < 3; ++slot)
    {
        candidates.push_back(herald(Block_Candidate, &other, 16, slot));
        request(*candidates.back());
    }
    m_state.onHarlequinBrickReady(candidates[0].get());
    m_state.onHarlequinBrickReady(candidates[1].get());
    auto choose = [&](int value) {
        QK_GameModuleEvent_PartyMaster_SetChoice choice;
        choice.m_choice = value;
        m_state.processEvent(&choice);
    };

    // Slot 2 is not ready: the choice waits; a block start drops it.
    choose(2);
    EXPECT_EQ(m_state.m_delayedChoice, 2);
    m_state.process(1.0f / 60);
    EXPECT_EQ(m_state.m_coachIsMain, 1) << "nothing applied while the slot is empty";
    m_state.onBlockStart(1);
    EXPECT_EQ(m_state.m_delayedChoice, -1);

    // Again, and this time the candidate gets ready first.
    m_state.onHarlequinBrickReady(candidates[0].get());
    choose(2);
    m_state.onHarlequinBrickReady(candidates[2].get());
    size_t before = QANTest::scoreLayout(m_conductor).size();
    m_state.process(1.0f / 60);
    EXPECT_EQ(m_state.m_delayedChoice, -1);
    EXPECT_EQ(m_state.m_coachIsMain, 0) << "the alternative dances the block";
    std::vector<std::string> layout = partyLayout(m_conductor, before);
    ASSERT_GE(layout.size(), 5u);
    EXPECT_EQ(layout[layout.size() - 5], "TapePlay Bokeh_Right_To_Left @15,0,0,8");
    EXPECT_EQ(layout[layout.size() - 4], "TapePlay Balls_Right_To_Left @15,0,0,8");
    EXPECT_EQ(layout[layout.size() - 3], "TapePlay FX @15,0,0,8");
    EXPECT_EQ(layout[layout.size() - 2].rfind("VideoFade MainChannel", 0), 0u);
    for (const QK_HarlequinBrick* slot : m_state.m_candidateHarlequinBricks)
        EXPECT_EQ(slot, nullptr) << "the slots are cleared once chosen";

    // -1 after the alternative: the main coach comes back, faded, after
    // the FX, bokeh and balls tapes; a second -1 fades nothing.
    struct Case
    {
        const char* name;
        bool fades;
    };
    for (const Case& c : {Case{"back to the main coach", true}, Case{"the main coach goes on", false}})
    {
        SCOPED_TRACE(c.name);
        before = QANTest::scoreLayout(m_conductor).size();
        choose(-1);
        layout = partyLayout(m_conductor, before);
        std::vector<std::string> fadesAndTapes;
        for (const std::string& line : layout)
            if (line.rfind("VideoFade", 0) == 0 || line.rfind("TapePlay", 0) == 0)
                fadesAndTapes.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
        const std::vector<std::string> expected =
                c.fades ? std::vector<std::string>{"VideoFade MainChannel", "VideoFade MainChannel", "TapePlay FX",
                                                   "TapePlay Bokeh_Left_To_Right", "TapePlay Balls_Left_To_Right"}
                        : std::vector<std::string>{};
        EXPECT_EQ(fadesAndTapes, expected);
        EXPECT_EQ(m_state.m_coachIsMain, 1);
    }

    before = QANTest::scoreLayout(m_conductor).size();
    {
        LogSilencer quiet;
        choose(7);
        EXPECT_EQ(quiet.count(), 1u);
    }
    EXPECT_EQ(QANTest::scoreLayout(m_conductor).size(), before);
    EXPECT_EQ(m_state.m_delayedChoice, -1);
}

// The main bricks of a sequence report ready together (the last one, the
// furthest block, reports last); a choice decides the next block to start.
TEST_F(PartyMaster, AChoiceDecidesTheNextMainBlockNotTheLastReady)
{
    start({{"Main", 0, 16}, {"Main", 16, 32}, {"Main", 32, 48}}, 16, 16);
    auto next = herald(Block_Main, &m_flow.m_blockVector[1].m_baseBlock, 16);
    auto later = herald(Block_Main, &m_flow.m_blockVector[2].m_baseBlock, 32);
    for (QK_HarlequinBrick* brick : {next.get(), later.get()})
    {
        request(*brick);
        m_state.onHarlequinBrickReady(brick);
    }
    const auto videoStarts = [&](size_t from) {
        std::vector<std::string> starts;
        const std::vector<std::string> all = QANTest::scoreLayout(m_conductor);
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].rfind("Vexo", 0) == 0)
                starts.push_back(all[i].substr(all[i].find('@'), all[i].find(',') - all[i].find('@')));
        return starts;
    };
    size_t before = QANTest::scoreLayout(m_conductor).size();
    QK_GameModuleEvent_PartyMaster_SetChoice none;
    m_state.processEvent(&none);
    EXPECT_EQ(videoStarts(before), std::vector<std::string>{"@16"});
    // Once it has ended, the next choice decides the later one.
    m_state.onHarlequinBrickFinish(next.get());
    before = QANTest::scoreLayout(m_conductor).size();
    m_state.processEvent(&none);
    EXPECT_EQ(videoStarts(before), std::vector<std::string>{"@32"});
}

// A preview's coach is announced to the remote screen with its slot, its
// name (song and first beat for this edition's blocks) and its dance step,
// or "NoName|Jira>LD" for a block without one.
TEST_F(PartyMaster, PreviewsAreAnnouncedToTheRemote)
{
    start({{"Main", 0, 16}}, 16, 16);
    QK_BlockDescriptor named = block("Other", 8, 16);
    named.m_danceStepName = "Twist";
    named.m_qkVersion = 3;
    const QK_BlockDescriptor unnamed = block("Other", 24, 32);
    auto first = herald(Block_Preview, &named, 40, 1);
    auto second = herald(Block_Preview, &unnamed, 40, 3);
    request(*first);
    request(*second);
    auto candidate = herald(Block_Candidate, &named, 40);
    request(*candidate);
    for (QK_HarlequinBrick* brick : {first.get(), second.get(), candidate.get()})
        m_state.onHarlequinBrickAddCoach(brick);
    const std::string edition = QK_SongDatabase::getptr()->getEdition() == 5 ? "Other24" : "Other";
    EXPECT_EQ(m_log.m_previews, (std::vector<std::string>{"Other Twist slot 1", edition + " NoName|Jira>LD slot 3"}));
}

// The remote screen's side of a choice window: with four previews the
// window opens and takes the master's first pick, sent on as the choice;
// with fewer it shows the get-ready page and takes none; a window closed
// without a pick sends -1 once; after the last choice the get-ready page
// no longer comes.
TEST_F(PartyMaster, TheRemoteTakesOnePickPerWindow)
{
    struct Step
    {
        enum Kind
        {
            Preview,
            Begin,
            Pick,
            End,
            NoChoice,
            Last,
            EndBlock
        } kind;
        int value = 0;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> choices;
        int getReadyShown;
    };
    using S = Step;
    const Case cases[] = {
        {"four previews, a pick", {{S::Preview}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::Pick, 2}, {S::End}},
         {2},
         0},
        {"four previews, no pick", {{S::Preview}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::End}},
         {-1},
         0},
        {"three previews: get ready, no pick", {{S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::Pick, 1}},
         {},
         1},
        {"a pick outside a window or below 0", {{S::Pick, 1}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::Pick, -1}},
         {},
         0},
        {"a pick after the block ended", {{S::Preview}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::Pick, 3}, {S::End}, {S::EndBlock}, {S::Pick, 0}},
         {3},
         0},
        {"no get-ready after the last choice", {{S::Preview}, {S::Preview}, {S::Preview}, {S::Preview}, {S::Begin}, {S::Last}, {S::NoChoice}},
         {},
         0},
    };
    QK_GS_PartyMaster_Remote screen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_GSS_PartyMaster_Remote remote;
        remote.m_gameScreen = &screen;
        ASSERT_EQ(remote.init(), EGSState_ReturnSuccess);
        m_log.m_choices.clear();
        u32 slot = 0;
        for (const Step& step : c.steps)
            switch (step.kind)
            {
            case Step::Preview:
            {
                QK_GameModuleEvent_PartyMaster_PreparePreview preview;
                preview.m_previewSlot = slot++ % 4;
                preview.m_absoluteBeat = 8;
                preview.m_duration = 8;
                remote.processEvent(&preview);
                break;
            }
            case Step::Begin:
            {
                QK_GameModuleEvent_PartyMaster_BeginChoice begin;
                begin.m_absoluteBeat = 8;
                begin.m_duration = 16;
                remote.processEvent(&begin);
                break;
            }
            case Step::Pick:
            {
                QK_GameModuleEvent_PartyMaster_InputChoice pick;
                pick.m_choice = step.value;
                remote.processEvent(&pick);
                break;
            }
            case Step::End:
            {
                QK_GameModuleEvent_PartyMaster_EndChoice end;
                remote.processEvent(&end);
                break;
            }
            case Step::NoChoice:
            {
                QK_GameModuleEvent_PartyMaster_NoChoice none;
                remote.processEvent(&none);
                break;
            }
            case Step::Last:
            {
                QK_GameModuleEvent_PartyMaster_lastChoice last;
                remote.processEvent(&last);
                break;
            }
            case Step::EndBlock:
            {
                QK_GameModuleEvent_PartyMaster_EndBlock end;
                remote.processEvent(&end);
                break;
            }
            }
        EXPECT_EQ(m_log.m_choices, c.choices);
        EXPECT_EQ(remote.m_getReadyDisplay, c.getReadyShown);
        QK_GameModuleEvent_PartyMaster_EndMap end;
        remote.processEvent(&end);
        EXPECT_EQ(remote.process(1.0f / 60), EGSState_ReturnSuccess) << "the map's end ends the state";
    }
}

// A panel's animations: the song-switch ones while it switches song, none
// for the one it is in.
TEST(PartyMasterRemoteWidget, AnimationTapesFollowTheSongSwitch)
{
    using W = QK_UIWidgetGroupMenu_PartyMasterRemote;
    struct Case
    {
        W::EAnimationState state;
        int songSwitch;
        const char* tape;
    };
    const Case cases[] = {
        {W::ANIM_INIT, 0, "INIT"},          {W::ANIM_INIT, 1, "INIT"},
        {W::ANIM_SHOW, 0, "SHOW"},          {W::ANIM_SHOW, 1, "SHOW_SONG"},
        {W::ANIM_HIDE, 0, "HIDE"},          {W::ANIM_HIDE, 1, "HIDE_SONG"},
        {W::ANIM_SELECTED, 0, "SELECTED"},  {W::ANIM_SELECTED, 1, "SELECTED_SONG"},
        {W::ANIM_SEND, 0, "SEND"},          {W::ANIM_SEND, 1, "SEND_SONG"},
        {W::ANIM_INVALID, 0, ""},
    };
    W widget;
    widget.m_animationState = W::ANIM_INIT;
    for (const Case& c : cases)
    {
        widget.setSongSwitch(c.songSwitch);
        EXPECT_EQ(widget.getAnimTape(c.state), String8(c.state == W::ANIM_INIT ? "" : c.tape))
                << int(c.state) << " song switch " << c.songSwitch;
    }
    // Before its elements are ready a panel plays nothing and keeps its state.
    widget.playAnim(W::ANIM_SHOW);
    EXPECT_EQ(widget.getAnimationState(), W::ANIM_INIT);
}

// A panel takes the length of its "SEND" tape in whole beats (truncated)
// once its elements are ready, -1 without such a tape; the send animation
// it then plays is the song-switch one while it switches song. Its case
// also holds a "SEND_SONG" tape of another length, which must not count.
TEST(PartyMasterRemoteWidget, SendLengthInBeatsAndSendAnimation)
{
    using W = QK_UIWidgetGroupMenu_PartyMasterRemote;
    constexpr s32 NoSendTape = 0;
    constexpr s32 NoTapeCase = -1;
    struct Case
    {
        const char* what;
        s32 sendTicks;
        int songSwitch;
        int beats;
        const char* played;
    };
    const Case cases[] = {
            {"a send of 96 ticks", 96, 0, 4, "SEND"},
            {"119 ticks truncated, with a song switch", 119, 1, 4, "SEND_SONG"},
            {"no send tape, with a song switch", NoSendTape, 1, -1, "SEND_SONG"},
            {"no tape case", NoTapeCase, 0, -1, "SEND"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Tapes of one clip from tick 0, players made directly: the panel
        // only reads the lengths and plays labels.
        struct Made
        {
            Tape tape;
            std::unique_ptr<TapePlayer> player;
        };
        std::vector<std::unique_ptr<Made>> made;
        TapeCase_Component tapes;
        auto addTape = [&](const char* label, s32 ticks) {
            Made& m = *made.emplace_back(std::make_unique<Made>());
            auto* clip = new (MemoryId::mId_Serialization) AlphaClip();
            clip->m_duration = ticks;
            m.tape.m_clips.push_back(clip);
            m.player = std::make_unique<TapePlayer>(&m.tape);
            tapes.m_loadedTapes[String8(label)] = TapeCase_Component::Walkman{&m.tape, m.player.get()};
        };
        if (c.sendTicks > 0)
            addTape("SEND", c.sendTicks);
        addTape("SEND_SONG", 48);
        W widget;
        widget.m_tapeCase = c.sendTicks == NoTapeCase ? nullptr : &tapes;
        widget.onElementsReady();
        EXPECT_EQ(widget.getSendAnimDuration(), c.beats);
        QANTest::takeLabels(widget);
        widget.setSongSwitch(c.songSwitch);
        widget.playAnim(W::ANIM_SEND);
        EXPECT_EQ(QANTest::takeLabels(widget), std::vector<std::string>{c.played});
        EXPECT_EQ(widget.getAnimationState(), W::ANIM_SEND);
        if (widget.m_tapeCase)
        {
            for (const char* label : {"SEND", "SEND_SONG"})
            {
                EXPECT_EQ(tapes.isPlaying(String8(label)), std::string(label) == c.played) << label;
            }
        }
        widget.m_tapeCase = nullptr;
        // The players are the test's, not the case's.
        tapes.m_loadedTapes.clear();
    }
}

// The master's validation of a panel sends the panel's position, and only
// while its input is on, which follows the screen's request at the next
// update; another player's validation sends nothing.
TEST(PartyMasterRemoteWidget, ValidationSendsThePositionWhileTheInputIsOn)
{
    using W = QK_UIWidgetGroupMenu_PartyMasterRemote;
    struct Picks : IEventListener
    {
        void onEvent(Event* event) override
        {
            if (const auto* pick = DynamicCast<QK_GameModuleEvent_PartyMaster_InputChoice>(event))
                m_sent.push_back(pick->m_choice);
        }
        String8 getListenerName() const override { return String8("Picks"); }
        std::vector<int> m_sent;
    };
    struct Case
    {
        int request;
        unsigned player;
        std::vector<int> sent;
    };
    const Case cases[] = {{0, 0, {}}, {1, 1, {}}, {1, 0, {2}}, {0, 0, {}}};
    QK_GameModulesManager::create();
    Picks picks;
    QK_GameModulesManager::getptr()->registerEvent(QK_GameModuleEvent_PartyMaster_InputChoice::GetClassCRCStatic(),
                                                   &picks);
    W panel;
    panel.setID(2);
    for (const Case& c : cases)
    {
        picks.m_sent.clear();
        panel.setInputActive(c.request);
        panel.Update(1.0f / 60);
        EXPECT_EQ(panel.isInputActive(), c.request);
        panel.triggerValidate(c.player);
        EXPECT_EQ(picks.m_sent, c.sent) << "input " << c.request << " player " << c.player;
    }
    QK_GameModulesManager::destroy();
}

// The module manager leaves the party master's slot empty at start; a
// player's first pick of the mode makes the module through the module
// factory and starts its initialisation, a second pick keeps that module,
// and the slots the game has no module for stay empty.
TEST_F(PartyMaster, ThePartyMastersModuleIsMadeOnTheFirstPick)
{
    QK_MoveInterface::create();
    QK_GameInterface game;
    game.init();
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    modules.m_mode = EGMM_Mode_Game;
    // The shared screens the module's nodes wrap are the manager's, as its
    // boot steps leave them.
    for (QK_GameScreen* shared : modules.m_commonGameScreens)
        if (shared)
            shared->m_persistent = 1;
    ASSERT_EQ(modules.getGameModule(EGameModule_GP_PartyMaster), nullptr);
    QK_GameModule* made = modules.makeOfferedModule(EGameModule_GP_PartyMaster);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(DynamicCast<QK_GameModule_Gameplay_PartyMaster>(made), nullptr);
    EXPECT_EQ(modules.getGameModule(EGameModule_GP_PartyMaster), made);
    EXPECT_NE(modules.getGameModuleStatus(EGameModule_GP_PartyMaster), EGMStatus_NA) << "initialising";
    EXPECT_EQ(modules.makeOfferedModule(EGameModule_GP_PartyMaster), made);
    for (EGameModule empty : {EGameModule_QKTV, EGameModule_VortaSignIn, EGameModule_GP_End, EGameModule_Max})
    {
        EXPECT_EQ(modules.makeOfferedModule(empty), nullptr) << QK_GameModulesManager::getModuleName(empty);
        EXPECT_EQ(modules.getGameModule(empty), nullptr);
    }
    modules.setGameModule(EGameModule_GP_PartyMaster, nullptr);
    game.end();
    QK_MoveInterface::destroy();
}

// The module: eight node slots with 2 and 3 empty (recap after the song,
// main menu behind the pause menu), the dance screen's 32 batches and its
// "remote" connection, 23 events heard between prepare and unprepare, and
// each activation counted.
TEST_F(PartyMaster, TheModulesFlowEventsAndCount)
{
    QK_MoveInterface::create();
    QK_TrackingTagsCollection tags;
    auto module = std::make_unique<QK_GameModule_Gameplay_PartyMaster>();
    module->init();
    ASSERT_EQ(module->getFlowNodeCount(), u32(QK_GameModule_Gameplay_PartyMaster::ENode_Count));
    const char* names[] = {"PartyMaster_Gameplay", "PartyMaster_RemoteGameplay", nullptr, nullptr, nullptr, nullptr,
                           "PartyMaster_Quit",     "PartyMaster_PauseQuit"};
    for (u32 i = 0; i < QK_GameModule_Gameplay_PartyMaster::ENode_Count; ++i)
    {
        if (names[i])
        {
            ASSERT_NE(module->getFlowNode(i), nullptr) << names[i];
            EXPECT_EQ(module->getFlowNode(i)->getName(), String8(names[i]));
        }
        else
        {
            EXPECT_EQ(module->getFlowNode(i), nullptr) << "slot " << i;
        }
    }
    const auto* quit =
            DynamicCast<QK_GM_FlowNodeModule>(module->getFlowNode(QK_GameModule_Gameplay_PartyMaster::ENode_Quit));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->m_module, EGameModule_Recap);
    const auto* menu =
            DynamicCast<QK_GM_FlowNodeModule>(module->getFlowNode(QK_GameModule_Gameplay_PartyMaster::ENode_PauseQuit));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_module, EGameModule_MainMenu);
    EXPECT_EQ(menu->m_startupConfig, 3);
    const auto* gameplay = static_cast<QK_GM_FlowNodeScreen*>(
            module->getFlowNode(QK_GameModule_Gameplay_PartyMaster::ENode_Gameplay));
    auto* screen = DynamicCast<QK_GS_Gameplay_PartyMaster>(gameplay->m_screen);
    ASSERT_NE(screen, nullptr);
    for (const char* connection : {"next", "hud", "pause", "remote"})
        EXPECT_NE(gameplay->findConnection(StringID(connection)), nullptr) << connection;
    ASSERT_EQ(screen->getSceneBatchCount(), QK_GS_Gameplay_PartyMaster::BATCH_COUNT);
    EXPECT_EQ(screen->getSceneBatchAt(31)->m_name, String8("AlternateMap31"));
    const auto* remote = static_cast<QK_GM_FlowNodeScreen*>(
            module->getFlowNode(QK_GameModule_Gameplay_PartyMaster::ENode_RemoteGameplay));
    EXPECT_NE(DynamicCast<QK_GS_PartyMaster_Remote>(remote->m_screen), nullptr);
    // The remote page brings the remote's screen: one drawn view of type
    // Remote on the remote mask, gone with the module.
    auto remoteViews = [] {
        std::vector<const View*> found;
        for (const View* view : View::m_views)
            if (view->m_type == viewType_Remote)
                found.push_back(view);
        return found;
    };
    ASSERT_EQ(remoteViews().size(), 1u);
    EXPECT_EQ(remoteViews()[0]->getMaskId(), u32(View::MASKID_REMOTE));
    EXPECT_TRUE(remoteViews()[0]->m_isActive);
    EXPECT_NE(remoteViews()[0]->getCamera(), nullptr);
    EXPECT_FALSE(remoteViews()[0]->isMainView());

    const u32 choiceEvents[] = {
            QK_GameModuleEvent_PartyMaster_SetChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_lastChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndMap::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_StartMap::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_NoChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_PreparePreview::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_IsReady::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_InputChoice::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_SendAnim::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_HideNextMove::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginSequence::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndSequence::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
            QK_EventRegistrationReply::GetClassCRCStatic(),
            QK_EventUnregistration::GetClassCRCStatic(),
    };
    QK_GameModulesManager& modules = *QK_GameModulesManager::getptr();
    auto heard = [&] {
        u32 count = 0;
        for (u32 crc : choiceEvents)
            count += modules.isEventRegistered(crc, module.get()) ? 1 : 0;
        count += QK_MoveInterface::get()->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), module.get());
        return count;
    };
    EXPECT_TRUE(modules.isEventRegistered(QK_UIEventBase::GetClassCRCStatic(), module.get()));
    EXPECT_EQ(heard(), 0u);
    module->prepare(0);
    EXPECT_EQ(heard(), QK_GameModule_Gameplay_PartyMaster::PREPARED_EVENT_COUNT);
    module->unprepare();
    EXPECT_EQ(heard(), 0u) << "after unprepare no party-master event reaches the screens";
    tags.tagPlayerRecap.m_NUPM->setValue(0);
    module->activate(0);
    EXPECT_EQ(tags.tagPlayerRecap.m_NUPM->getValue(), 0);
    for (int round = 1; round <= 2; ++round)
    {
        module->activate(1);
        module->activate(0);
        EXPECT_EQ(tags.tagPlayerRecap.m_NUPM->getValue(), round);
    }
    const QK_GameModule* gone = module.get();
    module->terminate();
    EXPECT_FALSE(modules.isEventRegistered(QK_UIEventBase::GetClassCRCStatic(), gone));
    module.reset();
    EXPECT_TRUE(remoteViews().empty());
    QK_MoveInterface::destroy();
}

} // namespace
