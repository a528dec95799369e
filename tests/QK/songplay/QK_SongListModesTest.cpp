/*
 * Tests the attract and shuffle modes, from the choice of a song to the press that ends a
 * demonstration. Drawing an index and removing excluded songs are checked as plain functions, and
 * the score built for a song is read back brick by brick from the conductor. The module tests
 * build the flow nodes and follow the named connections between them. The last test steps the
 * attract state by hand against a fake input adapter, with no game loop running.
 */
#include "engine/musicband/MusicbandTestSupport.h"

#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Map.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Prepare.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Map.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GameModule_AttractMode.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMapSongList.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GameModule_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/math/Seeder.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/musicband/Brick.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Draws forty times in a chain, passing each result back in as the last song. The checks inside
// the loop are ASSERTs because a wrong index would make the following draws meaningless.
TEST(AttractSongDraw, NeverTheSameSongTwiceInARowUnlessTheListHoldsOne)
{
    struct Case
    {
        u32 count, seed;
    };
    const Case cases[] = {{2, 1}, {2, 77}, {3, 5}, {7, 123}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " songs, seed " << c.seed);
        Seeder seeder(c.seed);
        // NO_SONG stands for no previous draw, so the first draw may give any index. The same
        // value comes back for an empty list, so a caller must test for it before indexing.
        u64 last = QK_GSS_LoadMapSongList::NO_SONG;
        std::vector<u64> drawn;
        for (int i = 0; i < 40; ++i)
        {
            const u64 index = QK_GSS_LoadMapSongList::drawSong(seeder, c.count, last);
            ASSERT_LT(index, c.count);
            ASSERT_NE(index, last) << "draw " << i;
            drawn.push_back(index);
            last = index;
        }
        // With two songs, leaving out the last one leaves a single choice. Whatever the seed, the
        // draws are 0, 1, 0, 1 or 1, 0, 1, 0, so each equals the one two places earlier.
        if (c.count == 2)
        {
            for (size_t i = 2; i < drawn.size(); ++i)
                EXPECT_EQ(drawn[i], drawn[i - 2]) << "two songs alternate strictly, draw " << i;
        }
    }
    // One song plays again; none gives no index.
    Seeder seeder(9);
    EXPECT_EQ(QK_GSS_LoadMapSongList::drawSong(seeder, 1, QK_GSS_LoadMapSongList::NO_SONG), 0u);
    EXPECT_EQ(QK_GSS_LoadMapSongList::drawSong(seeder, 1, 0), 0u);
    EXPECT_EQ(QK_GSS_LoadMapSongList::drawSong(seeder, 0, 0), QK_GSS_LoadMapSongList::NO_SONG);
}

// CatalogueSongs of the given map names, as the database hands them out.
class CatalogueSongs
{
public:
    explicit CatalogueSongs(const std::vector<const char*>& names)
    {
        for (const char* name : names)
        {
            // Each song is allocated separately, so the pointers set up below stay valid while the
            // vector grows and moves its elements.
            auto& song = m_songs.emplace_back(std::make_unique<Song>());
            song->tpl.m_mapName = name;
            song->component.setTemplate(&song->tpl);
            // The entry is linked to its descriptor by hand, as no database takes part here.
            song->entry.m_songDesc = &song->component;
            m_list.push_back(&song->entry);
        }
    }
    // Undoes the links that the constructor made by hand, before the songs themselves are
    // destroyed.
    ~CatalogueSongs()
    {
        for (auto& song : m_songs)
            song->entry.m_songDesc = nullptr;
    }
    // Reads the names through each entry's descriptor in list order, so every entry in the list
    // must still be linked to one.
    static std::vector<std::string> names(const QK_SongDatabaseEntryRefPtrList& list)
    {
        std::vector<std::string> out;
        for (const QK_SongDatabaseEntry* entry : list)
            out.push_back(entry->getDescriptor()->getMapName().cStr());
        return out;
    }

    // Open to the test because removeSongs edits this list in place.
    QK_SongDatabaseEntryRefPtrList m_list;

private:
    // What one catalogue entry needs to answer for its name: the entry points to the component,
    // and the component to the template that holds the name.
    struct Song
    {
        QK_SongDescTemplate tpl;
        QK_SongDescComponent component;
        QK_SongDatabaseEntry entry;
    };
    std::vector<std::unique_ptr<Song>> m_songs;
};

TEST(AttractSongList, TheBackToBackSongsAreNeverDrawn)
{
    struct Case
    {
        std::vector<const char*> excluded;
        std::vector<std::string> kept;
    };
    // Removal goes by name, whatever the order of the excluded names, and the songs that stay keep
    // their order. "Absent" matches no song and is ignored, and excluding every song leaves an
    // empty list.
    const Case cases[] = {
        {{}, {"StepOne", "StepTwo", "Duet"}},
        {{"StepTwo"}, {"StepOne", "Duet"}},
        {{"Duet", "StepOne", "Absent"}, {"StepTwo"}},
        {{"StepOne", "StepTwo", "Duet"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.excluded.size() << " excluded");
        // Built anew for each case, since the removal changes the list.
        CatalogueSongs songs({"StepOne", "StepTwo", "Duet"});
        vector<String8> excluded;
        for (const char* name : c.excluded)
            excluded.push_back(String8(name));
        QK_GS_AttractMode_Map::removeSongs(songs.m_list, excluded);
        EXPECT_EQ(CatalogueSongs::names(songs.m_list), c.kept);
    }
}

// Adds nothing to its base, which supplies the conductor whose score the test inspects.
class AttractScore : public QANTest::ConductorFixture
{
};

// Builds the score for tracks with different bounds and checks that each brick covers the whole
// track.
TEST_F(AttractScore, MusicVideoLegacyAndTapesOverTheWholeSongAndNothingElse)
{
    struct Case
    {
        s32 trackStart, trackEnd;
    };
    // Tracks that do not start at beat 0 tell the two start beats apart. For a track from 8 to 24,
    // each brick starts at absolute beat 0 and local beat 8 and lasts 24 - 8 = 16 beats.
    for (const Case& c : {Case{0, 64}, Case{2, 66}, Case{8, 24}})
    {
        SCOPED_TRACE(testing::Message() << c.trackStart << " to " << c.trackEnd);
        MusicTrackData track;
        track.m_structure.m_startBeat = c.trackStart;
        track.m_structure.m_endBeat = c.trackEnd;
        const u32 blockId = QK_GSS_AttractMode_Prepare::buildScore(ObjectRef(7), track);
        // Only the block's ID is returned, so the block itself is looked up in the gameplay score,
        // where it must have been added.
        const Block* block = m_conductor.getScore(MusicScoreType_Gameplay)->findBlockById(blockId);
        ASSERT_NE(block, nullptr);
        std::vector<std::string> names;
        for (const Brick* brick : block->getBricks())
        {
            names.push_back(brick->getImplementation()->getBrickName().cStr());
            const BrickDescriptor& d = brick->getDescriptor();
            EXPECT_EQ(d.m_absoluteStartBeat, 0);
            EXPECT_EQ(d.m_localStartBeat, c.trackStart);
            EXPECT_EQ(d.m_duration, c.trackEnd - c.trackStart);
            EXPECT_EQ(d.m_prefetchDuration, 8);
        }
        // The whole list is compared, so an extra brick or a different order fails as well as a
        // missing one.
        EXPECT_EQ(names, (std::vector<std::string>{"MusicTrack", "Vexo", "Legacy", "Tape"}));
    }
}

// A connection that the test expects: both ends are node indexes in the module, and the name is
// the one under which the first node keeps the link.
struct FlowLink
{
    u32 from;
    const char* name;
    u32 to;
};

// Each link leaves its node under its name for the given node.
void expectFlowLinks(const QK_GameModule& module, std::initializer_list<FlowLink> links)
{
    for (const FlowLink& link : links)
    {
        // The starting node is used without a null check, so a link may start only at a slot that
        // the module has filled.
        const QK_GM_FlowNode* from = module.getFlowNode(link.from);
        bool found = false;
        // Connections are matched by name first and then by target, so the right name leading to
        // the wrong node still fails. If a name occurred twice, the last one would decide.
        for (u32 i = 0; i < from->getConnectionCount(); ++i)
            if (from->getConnectionAt(i).m_name == StringID(link.name))
                found = from->getConnectionAt(i).m_node == module.getFlowNode(link.to);
        EXPECT_TRUE(found) << link.from << " " << link.name;
    }
}

TEST(ShuffleModule, TheTransitionFirstTwoWaysToTheSongAndOutOnlyThroughThePause)
{
    QK_GameModule_Gameplay_Shuffle module;
    module.setupNodesFlow();
    // Without the module manager's shared screens the pause and HUD slots
    // stay empty; the other three are built.
    ASSERT_EQ(module.getFlowNodeCount(), 5u);
    // Empty slots still count towards the five, so the restart node keeps index 3 although slot 2
    // before it is empty.
    EXPECT_EQ(module.getFlowNode(0)->getName(), String8("Shuffle_Gameplay"));
    EXPECT_EQ(module.getFlowNode(1)->getName(), String8("Shuffle_Transition"));
    EXPECT_EQ(module.getFlowNode(3)->getName(), String8("Shuffle_Restart"));
    EXPECT_EQ(module.getFlowNode(1)->m_activeAtStart, 1);
    EXPECT_EQ(module.getFlowNode(0)->m_activeAtStart, 0);
    // The node is taken to be a screen node by its position, and the dynamic cast then checks the
    // class of the screen it holds.
    EXPECT_NE(DynamicCast<QK_GS_Gameplay_Shuffle>(static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(0))->m_screen),
              nullptr);
    EXPECT_NE(DynamicCast<QK_GS_Gameplay_Shuffle_Transition>(
                      static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(1))->m_screen),
              nullptr);
    expectFlowLinks(module, {FlowLink{1, "next", 0}, FlowLink{0, "previous", 1}});
    // This node leads to another module. It carries start-up configuration 3 and does not apply it
    // on activation, unlike the attract mode's quit node, which applies its own.
    const auto* restart = DynamicCast<QK_GM_FlowNodeModule>(module.getFlowNode(3));
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->m_module, EGameModule_MainMenu);
    EXPECT_EQ(restart->m_startupConfig, 3);
    EXPECT_EQ(restart->m_applyConfigOnActivation, 0);
}

TEST(AttractModule, ThreeNodesTheCardFirstAndTheQuitToTheTitle)
{
    QK_GameModule_AttractMode module;
    module.setupNodesFlow();
    ASSERT_EQ(module.getFlowNodeCount(), 3u);
    const char* const names[] = {"Attract_Gameplay", "Attract_Transition", "Attract_Quit"};
    // Just one node, index 1, is active at the start, so the flow begins on the card and reaches
    // the song from there.
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(module.getFlowNode(i)->getName(), String8(names[i])) << i;
        EXPECT_EQ(module.getFlowNode(i)->m_activeAtStart, i == 1 ? 1 : 0) << i;
    }
    const auto* gameplay = static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(0));
    const auto* card = static_cast<QK_GM_FlowNodeScreen*>(module.getFlowNode(1));
    EXPECT_NE(DynamicCast<QK_GS_AttractMode_Map>(gameplay->m_screen), nullptr);
    EXPECT_NE(DynamicCast<QK_GS_AttractMode_Transition>(card->m_screen), nullptr);
    // The song goes to the card through "transition", the card back through
    // "attract"; "quit" leaves for the title.
    expectFlowLinks(module, {FlowLink{0, "transition", 1}, FlowLink{1, "attract", 0}, FlowLink{0, "quit", 2}});
    const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(module.getFlowNode(2));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->m_module, EGameModule_MainMenu);
    EXPECT_EQ(quit->m_startupConfig, 9);
    EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
}

// Four pads, each connected or not, whose buttons read just pressed when
// the test says so.
class DemoPads : public InputAdapter
{
public:
    DemoPads() { initialize(); }
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        // Every button other than the chosen one reads as held, on all pads. A state that mistook
        // a held button for a new press would therefore stop in the cases where it must go on.
        for (u32 b = 0; b < count; ++b)
            out[b] = pad == m_pressedPad && b == m_pressedButton ? JustPressed : Pressed;
    }
    // Pads run from 0 to 3, so 99 matches none of them and nothing is just pressed until a test
    // chooses a pad.
    u32 m_pressedPad = 99;
    u32 m_pressedButton = 0;
};

TEST(AttractRunningState, OnlyAButtonJustPressedOnAConnectedPadEndsTheDemonstration)
{
    struct Case
    {
        const char* name;
        bool connected[4];
        u32 pressedPad, pressedButton;
        bool stops;
    };
    // A press counts only if its pad is connected, which the first and third cases lack. The two
    // that stop cover both ends: pad 3 with button 31, and pad 0 with button 0.
    const Case cases[] = {
        {"no remote: the loop never ends", {false, false, false, false}, 0, 3, false},
        {"held buttons are no press", {true, true, true, true}, 99, 0, false},
        {"a press on an unconnected pad", {true, false, false, false}, 2, 0, false},
        {"a press on remote 3", {false, false, false, true}, 3, 31, true},
        {"a press on remote 0", {true, false, false, false}, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DemoPads pads;
        for (u32 pad = 0; pad < 4; ++pad)
            pads.setPadConnected(pad, c.connected[pad]);
        pads.m_pressedPad = c.pressedPad;
        pads.m_pressedButton = c.pressedButton;
        QK_GSS_AttractMode_Map state;
        state.init();
        // Input the menus pass on is noted and changes nothing.
        state.receiveInput(PLAYER_0, Pad_WiiSideWay, 1.0f, StringID("MENU_VALID"));
        // Runs two seconds of frames. The state reports that it is still running even after the
        // press, so the flag checked below, and not the return value, carries the wish to stop.
        for (int frame = 0; frame < 120; ++frame)
            EXPECT_EQ(state.process(1.0f / 60), EGSState_ReturnRunning);
        EXPECT_EQ(state.m_stopAttractMode, c.stops ? 1 : 0);
    }
}

} // namespace
