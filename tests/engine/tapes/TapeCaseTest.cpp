// The tape case: its rack loaded for the actor, playing by label with one
// tape per group, conductor-clock tapes on a score's beat, custom and pulse
// clocks driven each frame, observers and resolvers, the tape clocks it
// registers with, tape launchers aimed at it; the rack's cooked form.

#include "TapeOwnersTestSupport.h"
#include "TapePlayTestSupport.h"
#include "TapeTestSupport.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/musicband/Block.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeActorResolvers.h"
#include "engine/tapes/TapeBrick.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/MasterTape.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

using namespace QAN;
using namespace TapeOwnersTest;

namespace
{

using Rack = std::vector<std::vector<std::pair<const char*, const char*>>>;

// Lists the player of each stop notification. Keeping repeats lets a test see whether registering
// twice also notifies twice.
class RecordingObserver : public TapePlayerObserver
{
public:
    void onStop(const TapePlayer* player) override { stopped.push_back(player); }
    std::vector<const TapePlayer*> stopped;
};

// Resolves every path to the same actor, so a tape's actor path needs no matching object path in
// the scene. The target must be set before a clip relies on it.
class TableResolver : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath&) override { return ActorRef(target); }
    ObjectRef target;
};

// Fixture for a tape case on one actor, with a simple tape on file for each clock. A test builds
// its case with makeCase, which leaves it in m_case for the helpers and for TearDown.
class TapeCaseTest : public TapeOwnersFixture
{
protected:
    void SetUp() override
    {
        TapeOwnersFixture::SetUp();
        World* world = makeWorld("maps/ui.isc");
        m_scene = world->getRootScene();
        m_actor = new (MemoryId::mId_Scene) QANSceneTest::TestActor("menu");
        m_scene->registerPickable(m_actor);
        // The number is the duration in ticks, and expected values depend on it: 100 ticks make a
        // ratio read as a percentage, 50 do not fill whole beats, and 96 are one bar of four
        // beats.
        writeSimpleTape("world/ui/show.tape", 48, TapeClock_Engine);
        writeSimpleTape("world/ui/hide.tape", 48, TapeClock_Engine);
        writeSimpleTape("world/ui/other.tape", 48, TapeClock_Engine);
        writeSimpleTape("world/ui/bar.tape", 100, TapeClock_Custom);
        writeSimpleTape("world/ui/gauge.tape", 100, TapeClock_Custom);
        writeSimpleTape("world/ui/song.tape", 50, TapeClock_ConductorGameplay);
        writeSimpleTape("world/ui/menu.tape", 24, TapeClock_ConductorMenu);
        writeSimpleTape("world/ui/pulse.tape", 96, TapeClock_PulseGameplay);
        writeSimpleTape("world/ui/pulsemenu.tape", 96, TapeClock_PulseMenu);
    }
    // Destroys the case while the world and the template database still exist, then lets the base
    // fixture go. A test that has already destroyed its case sets m_case to null so that this is
    // not done twice.
    void TearDown() override
    {
        if (m_case)
        {
            // The first call takes the players out of the metronome and the bricks, the second
            // gives the tapes back. Reversed, those lists could still name players that are gone.
            m_case->onStartDestroy();
            m_case->onActorClearComponents();
            m_case = nullptr;
        }
        TapeOwnersFixture::TearDown();
    }
    // Fills the template from the rack and takes the component through its loading steps. Groups
    // are appended to the fixture's single template and m_case is overwritten, so call it once per
    // test.
    TapeCase_Component& makeCase(const Rack& rack)
    {
        for (const auto& group : rack)
        {
            TapeGroup& g = m_template.m_tapeRack.emplace_back();
            for (const auto& [label, path] : group)
            {
                TapeEntry& e = g.m_entries.emplace_back();
                e.m_label = label;
                e.m_path = Path(path);
            }
        }
        // Numbers the entries by group, which must happen after the rack is filled and before the
        // component loads from it.
        m_template.onUpdateGroups();
        m_case = static_cast<TapeCase_Component*>(m_template.createComponent());
        m_case->setTemplate(&m_template);
        // The component has its template by now and is attached to the actor before the load
        // calls, in which it reads its rack and registers its players for the actor's scene.
        m_actor->AddComponent(m_case, 0);
        m_case->onActorLoaded(HotReloadType(0));
        m_case->onFinalizeLoad();
        return *m_case;
    }
    // Gives the score a clock brick and moves its beat there.
    void setScoreBeat(MusicScoreType type, f32 beat)
    {
        const u32 block = m_conductor.addBlock(type, BlockDescriptor());
        BrickDescriptor d;
        // A million beats of length and of prefetch keep the clock brick active at whatever beat a
        // test chooses.
        d.m_duration = 1000000;
        d.m_prefetchDuration = 1000000;
        QANTest::LoggingBrick* clock = m_conductor.addBrick<QANTest::LoggingBrick>(type, block, d);
        m_conductor.update();
        // The metronome is given the clock brick's user data along with the beat, so the beat
        // belongs to that brick. The update that follows lets the conductor take both in.
        m_tracks->m_metronome[type].m_userData = clock->m_userData;
        m_tracks->m_metronome[type].m_beat = beat;
        m_conductor.update();
    }
    // Collects the blocks marked for automatic removal, which are the ones playOnBrick adds. The
    // clock block is made with a default descriptor and so is not counted.
    std::vector<const Block*> autoRemoveBlocks(MusicScoreType type) const
    {
        std::vector<const Block*> out;
        for (const Block* block : m_conductor.getScore(type)->getBlocks())
            if (block->getDescriptor().m_autoRemove)
                out.push_back(block);
        return out;
    }
    // Gives null for a label without a loaded tape. It reads m_case, so it cannot be used before
    // makeCase or after the case is cleared.
    TapePlayer* player(const char* label) const { return m_case->getTapePlayer(String8(label)); }

    Scene* m_scene = nullptr;
    QANSceneTest::TestActor* m_actor = nullptr;
    // The component is handed the address of this member, so the template has to outlive it; as
    // part of the fixture it lasts beyond TearDown.
    TapeCase_Template m_template;
    // Non-null means that TearDown still has a component to destroy.
    TapeCase_Component* m_case = nullptr;
};

} // namespace

// A repeated label keeps its first tape, and a tape that cannot be loaded leaves its label
// unknown. The entries themselves all stay listed, with their group numbers.
TEST_F(TapeCaseTest, LoadsTheRackFirstLabelWinsAndMissingTapesAreUnknown)
{
    LogSilencer quiet;
    TapeCase_Component& tapes = makeCase({{{"SHOW", "world/ui/show.tape"}, {"HIDE", "world/ui/hide.tape"}, {"SHOW", "world/ui/other.tape"}},
                                          {{"PROGRESS", "world/ui/bar.tape"}, {"MISSING", "world/ui/none.tape"}}});
    vector<const TapeEntry*> entries;
    tapes.getTapeEntries(entries);
    // All five rows count, including the second SHOW and the missing file.
    ASSERT_EQ(entries.size(), 5u);
    std::vector<u32> groups;
    for (const TapeEntry* e : entries)
        groups.push_back(e->m_group);
    EXPECT_EQ(groups, std::vector<u32>({0, 0, 0, 1, 1}));

    ASSERT_NE(tapes.getTape(String8("SHOW")), nullptr);
    EXPECT_STREQ(tapes.getTape(String8("SHOW"))->getName().cStr(), "world/ui/show.tape");
    // The second SHOW is skipped before its file is requested, so the database has never heard of
    // it.
    EXPECT_EQ(m_database.findTemplate(Path("world/ui/other.tape")), nullptr);
    EXPECT_EQ(m_database.findTemplate(Path("world/ui/none.tape")), nullptr);
    EXPECT_EQ(tapes.getTape(String8("MISSING")), nullptr);
    EXPECT_EQ(tapes.getTapePlayer(String8("MISSING")), nullptr);
    // An entry without a tape reports the engine clock; the entry before it has a tape and reports
    // that tape's clock.
    EXPECT_EQ(tapes.getClockType(*entries[4]), TapeClock_Engine);
    EXPECT_EQ(tapes.getClockType(*entries[3]), TapeClock_Custom);
    EXPECT_FALSE(tapes.play(String8("MISSING")));
    EXPECT_FALSE(tapes.isPlaying(String8("MISSING")));
    EXPECT_FALSE(tapes.playOnBrick(String8("MISSING"), MusicScoreType_Gameplay));
    // These two return nothing to check; the point is that an unknown label passes through them
    // without effect.
    tapes.stop(String8("MISSING"));
    tapes.forceResolve(String8("MISSING"));

    // Both lists append, in label order.
    vector<const Tape*> list;
    // The null placed in front shows that the call appends: 1 + HIDE, PROGRESS and SHOW makes 4.
    list.push_back(nullptr);
    tapes.getTapes(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(list[1], tapes.getTape(String8("HIDE")));
    EXPECT_EQ(list[3], tapes.getTape(String8("SHOW")));
    vector<TapePlayer*> players;
    players.push_back(nullptr);
    tapes.getTapePlayers(players);
    EXPECT_EQ(players.size(), 4u);
    EXPECT_EQ(tapes.getTapePlayer(list[2]), player("PROGRESS"));
    // A tape that is not in the rack has no player, even though it is a valid object.
    Tape foreign;
    EXPECT_EQ(tapes.getTapePlayer(&foreign), nullptr);

    // Clearing gives every tape back.
    m_case->onStartDestroy();
    m_case->onActorClearComponents();
    EXPECT_EQ(tapes.getTape(String8("SHOW")), nullptr);
    // The template is still found in the database after the case is cleared; what has to be gone
    // is the reference the case held.
    EXPECT_EQ(m_database.findTemplate(Path("world/ui/show.tape"))->getRefCount(), 0u);
    EXPECT_FALSE(tapes.hasTapeActorResolver());
    m_case = nullptr;
}

// Playing a label stops the others in its group and leaves the other groups alone. The steps share
// one case, so each row starts from the state the row above left.
TEST_F(TapeCaseTest, OneTapePlaysPerGroup)
{
    makeCase({{{"SHOW", "world/ui/show.tape"}, {"HIDE", "world/ui/hide.tape"}}, {{"OTHER", "world/ui/other.tape"}}});
    struct Step
    {
        const char* play;          // played first, when set
        const char* stopGroup;     // then the group of this label stopped
        // Non-zero spares the tape of the label itself while the rest of its group is stopped.
        int skipSelf;
        std::vector<bool> playing; // SHOW, HIDE, OTHER
    };
    // Rows four and five differ only in who is spared: stopping SHOW's group keeps SHOW with
    // skipSelf 1 and silences it with 0. In row six the label is unknown, so no group is stopped
    // and HIDE plays on.
    const Step steps[] = {
        {"OTHER", nullptr, 0, {false, false, true}},
        {"SHOW", nullptr, 0, {true, false, true}},
        {"HIDE", nullptr, 0, {false, true, true}},
        {"SHOW", "SHOW", 1, {true, false, true}},
        {nullptr, "SHOW", 0, {false, false, true}},
        {"HIDE", "NOBODY", 0, {false, true, true}},
        {"SHOW", "OTHER", 0, {true, false, false}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << (s.play ? s.play : "-") << " / " << (s.stopGroup ? s.stopGroup : "-"));
        if (s.play)
        {
            EXPECT_TRUE(m_case->play(String8(s.play)));
        }
        if (s.stopGroup)
            m_case->stopGroup(String8(s.stopGroup), s.skipSelf);
        EXPECT_EQ(std::vector<bool>({m_case->isPlaying(String8("SHOW")), m_case->isPlaying(String8("HIDE")),
                                     m_case->isPlaying(String8("OTHER"))}),
                  s.playing);
    }
    EXPECT_TRUE(m_case->anyTapePlaying());
    // Stops across groups; SHOW is still playing from the last row, which is what makes the next
    // check meaningful.
    m_case->stopAll();
    EXPECT_FALSE(m_case->anyTapePlaying());
}

// Playing a tape on a conductor clock adds a brick to that clock's score, in a block that removes
// itself. Tapes on other clocks are refused there, with or without explicit beats.
TEST_F(TapeCaseTest, ConductorClockTapesArePlacedOnTheirScore)
{
    makeCase({{{"SONG", "world/ui/song.tape"}, {"MENU", "world/ui/menu.tape"}},
              {{"BAR", "world/ui/bar.tape"}, {"PULSE", "world/ui/pulse.tape"}, {"SHOW", "world/ui/show.tape"}}});
    setScoreBeat(MusicScoreType_Gameplay, 5.7f);

    EXPECT_TRUE(m_case->play(String8("SONG")));
    EXPECT_TRUE(player("SONG")->isPlaying());
    std::vector<const Block*> blocks = autoRemoveBlocks(MusicScoreType_Gameplay);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0]->getBricks().size(), 1u);
    const Brick* brick = blocks[0]->getBricks()[0];
    // The score stands at beat 5.7 and the brick starts at the whole beat already reached, 5.
    EXPECT_EQ(brick->getDescriptor().m_absoluteStartBeat, 5);
    EXPECT_EQ(brick->getDescriptor().m_localStartBeat, 0);
    // 50 ticks take three beats.
    EXPECT_EQ(brick->getDescriptor().m_duration, 3);
    EXPECT_EQ(brick->getDescriptor().m_prefetchDuration, 0);
    // The cast gives null if the brick holds some other implementation, and the next line stops
    // the test before it is used.
    TapeBrick* tapeBrick = dynamic_cast<TapeBrick*>(brick->getImplementation());
    ASSERT_NE(tapeBrick, nullptr);
    EXPECT_EQ(tapeBrick->m_mode, TapeBrickMode_SinglePlayer);
    EXPECT_EQ(tapeBrick->m_coordinator.getUpdatingPlayers().size(), 1u);
    EXPECT_EQ(tapeBrick->m_coordinator.getUpdatingPlayers()[0], player("SONG"));

    // The menu clock goes on the menu score; explicit beats are kept.
    EXPECT_TRUE(m_case->playOnBrick(String8("MENU"), MusicScoreType_Menu, 7, 2));
    blocks = autoRemoveBlocks(MusicScoreType_Menu);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->getBricks()[0]->getDescriptor().m_absoluteStartBeat, 7);
    // Its 24 ticks would fill one beat, so a duration of 2 shows that the caller's value is used
    // and not the computed one.
    EXPECT_EQ(blocks[0]->getBricks()[0]->getDescriptor().m_duration, 2);
    // Being placed on the score is not yet playing: nothing has started this brick, unlike SONG,
    // which was started through play.
    EXPECT_FALSE(player("MENU")->isPlaying());

    for (const char* label : {"BAR", "PULSE", "SHOW"})
    {
        SCOPED_TRACE(label);
        EXPECT_FALSE(m_case->playOnBrick(String8(label), MusicScoreType_Gameplay));
        EXPECT_FALSE(m_case->playOnBrick(String8(label), MusicScoreType_Gameplay, 1, 1));
    }
    // Six refused calls must leave no empty block behind, so the count is still SONG's alone.
    EXPECT_EQ(autoRemoveBlocks(MusicScoreType_Gameplay).size(), 1u);

    // A case going away takes its player out of the bricks still on a score.
    m_case->onStartDestroy();
    EXPECT_TRUE(tapeBrick->m_coordinator.getUpdatingPlayers().empty());
    m_case->onActorClearComponents();
    m_case = nullptr;
    // The bricks are still on their scores, so one more conductor update runs with the case and
    // its players gone.
    m_conductor.update();
}

// A custom clock tape stands at its ratio times its duration. A ratio set by label or by file name
// belongs to that tape and goes before the default one, which play resets.
TEST_F(TapeCaseTest, CustomClockTapesFollowTheirRatio)
{
    makeCase({{{"BAR", "world/ui/bar.tape"}}, {{"GAUGE", "world/ui/gauge.tape"}}});
    // Runs one frame and returns where BAR then stands. The time step only has to be positive,
    // since the position comes from the ratio.
    auto frame = [this]() {
        m_case->Update(1.0f / 60.0f);
        return player("BAR")->getElapsedTime();
    };
    ASSERT_TRUE(m_case->play(String8("BAR")));
    frame();
    // Ratio 0 stands just after the start, never at it.
    EXPECT_DOUBLE_EQ(frame(), f64(1e-5f));
    EXPECT_EQ(player("BAR")->m_tapeStartTime, 0.0);
    m_case->m_customProgressionRatio = 0.3f;
    // 0.3 has no exact float form, so the result is only near 30; 0.5 and 0.25 are exact and give
    // exactly 50 and 25.
    EXPECT_NEAR(frame(), 30.0, 1e-4);
    // From here on BAR ignores the default ratio, which is still 0.3.
    m_case->setCustomProgressionRatioByLabel(0.5f, String8("BAR"));
    EXPECT_DOUBLE_EQ(frame(), 50.0);
    // The file is given without its directory. It finds the same tape as the label did, and its
    // ratio replaces the earlier one.
    m_case->setCustomProgressionRatioByFilename(0.25f, "bar.tape");
    EXPECT_DOUBLE_EQ(frame(), 25.0);
    // Playing again resets the default ratio only.
    m_case->m_customProgressionRatio = 0.9f;
    ASSERT_TRUE(m_case->play(String8("GAUGE")));
    EXPECT_EQ(m_case->m_customProgressionRatio, 0.0f);
    // BAR keeps its own 0.25 although the default has just gone from 0.9 to 0.
    EXPECT_DOUBLE_EQ(frame(), 25.0);
    m_case->setCustomProgressionRatioByLabel(0.5f, String8("NOBODY"));
    // The label and the file name wrote to the same entry, and the unknown label adds none, which
    // leaves one.
    EXPECT_EQ(m_case->m_customProgressionRatioMap.size(), 1u);
}

// A pulse clock tape stands at the beat's place within the current bar, in ticks, read from the
// metronome of its own score.
TEST_F(TapeCaseTest, PulseClockTapesFollowTheBarOfTheirTrack)
{
    makeCase({{{"PULSE", "world/ui/pulse.tape"}}, {{"MENU", "world/ui/pulsemenu.tape"}}});
    MusicTrackData track;
    // Four beats to the bar from beat 0 on, so bars start at 0, 4, 8 and so on, and one bar is the
    // 96 ticks of these tapes.
    track.m_structure.m_signatures.push_back({0, 4});
    ASSERT_TRUE(m_case->play(String8("PULSE")));
    ASSERT_TRUE(m_case->play(String8("MENU")));
    m_tracks->m_metronome[MusicScoreType_Gameplay].m_trackData = &track;
    m_tracks->m_metronome[MusicScoreType_Gameplay].m_beat = 9.5f;
    m_tracks->m_metronome[MusicScoreType_Menu].m_beat = 3.0f;
    m_case->Update(0.016f);
    m_case->Update(0.016f);
    // 1.5 beats into the bar that starts at beat 8.
    EXPECT_DOUBLE_EQ(player("PULSE")->getElapsedTime(), 36.0);
    // A metronome without track data stands at 0.
    EXPECT_DOUBLE_EQ(player("MENU")->getElapsedTime(), 0.0);
    m_tracks->m_metronome[MusicScoreType_Menu].m_trackData = &track;
    m_case->Update(0.016f);
    // With the signatures available, beat 3 of the first bar gives 3 * 24 = 72 ticks.
    EXPECT_DOUBLE_EQ(player("MENU")->getElapsedTime(), 72.0);
}

// A frame without forward time marks the conductor and engine clock players as paused, while
// custom and pulse players go on. Nothing is played here: the flag is set on stopped players too.
TEST_F(TapeCaseTest, APausedFrameHoldsOnlyConductorAndEngineClockTapes)
{
    makeCase({{{"SONG", "world/ui/song.tape"}}, {{"MENU", "world/ui/menu.tape"}}, {{"SHOW", "world/ui/show.tape"}},
              {{"BAR", "world/ui/bar.tape"}}, {{"PULSE", "world/ui/pulse.tape"}}, {{"PM", "world/ui/pulsemenu.tape"}}});
    const char* labels[] = {"SONG", "MENU", "SHOW", "BAR", "PULSE", "PM"};
    // In the order of the labels above: the two conductor clocks and the engine clock are held,
    // custom and both pulse clocks are not.
    const std::vector<u32> held = {1, 1, 1, 0, 0, 0};
    // Zero and negative steps both count as paused. The positive step comes last to show that the
    // flag is cleared again.
    for (f32 dt : {0.0f, -0.1f, 0.016f})
    {
        SCOPED_TRACE(dt);
        m_case->Update(dt);
        std::vector<u32> paused;
        for (const char* label : labels)
            paused.push_back(player(label)->m_actorIsPaused);
        EXPECT_EQ(paused, dt <= 0.0f ? held : std::vector<u32>(6, 0));
    }
}

// What is set on the case is passed on to each player: observers are added once however often they
// are registered, and a resolver goes down to the clip players.
TEST_F(TapeCaseTest, ObserversAndResolversReachEveryTape)
{
    makeCase({{{"SHOW", "world/ui/show.tape"}}, {{"HIDE", "world/ui/hide.tape"}}});
    EXPECT_TRUE(m_case->hasTapeActorResolver());
    RecordingObserver observer;
    m_case->registerObserver(&observer);
    m_case->registerObserver(&observer);
    EXPECT_EQ(player("SHOW")->m_observers.size(), 1u);
    m_case->play(String8("SHOW"));
    m_case->play(String8("HIDE"));
    m_case->stopAll();
    // One notification for each of the two tapes, in spite of the double registration.
    EXPECT_EQ(observer.stopped.size(), 2u);
    m_case->unregisterObserver(&observer);
    EXPECT_TRUE(player("SHOW")->m_observers.empty());
    EXPECT_TRUE(player("HIDE")->m_observers.empty());

    // A resolver of the caller replaces the case's own and stays the caller's.
    TableResolver mine;
    m_case->setTapeActorResolver(&mine);
    EXPECT_EQ(m_case->getTapeActorResolver(), &mine);
    EXPECT_EQ(player("SHOW")->getClipPlayer(0)->getResolver(), &mine);
    // The case is destroyed here, while the resolver on the stack still exists; waiting for
    // TearDown would leave the players pointing at a dead object. It also shows that the case does
    // not delete a resolver it was given.
    m_case->onStartDestroy();
    m_case->onActorClearComponents();
    m_case = nullptr;
}

// Players on conductor and custom clocks are listed under the actor's scene, and a brick of that
// scene gets them from there. onStartDestroy alone has to undo all of it, before the components
// are cleared.
TEST_F(TapeCaseTest, PlayersJoinTheirClocksUntilDestruction)
{
    makeCase({{{"SONG", "world/ui/song.tape"}}, {{"BAR", "world/ui/bar.tape"}}, {{"SHOW", "world/ui/show.tape"}}});
    TapeMetronome& metronome = TapeMetronome::get();
    vector<TapePlayer*> ofScene;
    metronome.getTapePlayers(m_scene->getRef(), ofScene);
    EXPECT_EQ(std::vector<TapePlayer*>(ofScene.begin(), ofScene.end()),
              std::vector<TapePlayer*>({player("SONG"), player("BAR")}));
    // find returns an index, so 0 or more means present and a negative value means absent.
    EXPECT_GE(metronome.getCoordinator(TapeClock_Custom).m_updatingPlayers.find(player("BAR")), 0);
    EXPECT_GE(metronome.getCoordinator(TapeClock_ConductorGameplay).m_updatingPlayers.find(player("SONG")), 0);

    // The scene's tape brick takes them over.
    TapeBrick brick;
    brick.init(m_scene->getRef(), 1);
    EXPECT_EQ(brick.m_coordinator.getUpdatingPlayers().size(), 2u);

    // Kept because the lists are searched for these two addresses once the case has begun its
    // destruction.
    TapePlayer* bar = player("BAR");
    TapePlayer* song = player("SONG");
    m_case->onStartDestroy();
    EXPECT_TRUE(brick.m_coordinator.getUpdatingPlayers().empty());
    // The list still holds the two earlier players; this call replaces its contents, whereas the
    // lists filled by the tape case are appended to.
    metronome.getTapePlayers(m_scene->getRef(), ofScene);
    EXPECT_TRUE(ofScene.empty());
    EXPECT_LT(metronome.getCoordinator(TapeClock_Custom).m_updatingPlayers.find(bar), 0);
    EXPECT_LT(metronome.getCoordinator(TapeClock_ConductorGameplay).m_updatingPlayers.find(song), 0);
    m_case->onActorClearComponents();
    m_case = nullptr;
    brick.discardBrick();
}

// Action 0 plays the label and action 1 stops it, once when the clip is entered. The first clip
// covers ticks 10 to 30, the second 40 to 45.
TEST_F(TapeCaseTest, TapeLauncherPlaysTheLabelledTapeOnceAndASeekStopsIt)
{
    makeCase({{{"SHOW", "world/ui/show.tape"}}});
    writeTape("world/launch.tape", "clip TapeLauncherClip\nstart 10\nduration 20\nactor menu\naction 0\nlabel SHOW\n"
                                   "clip TapeLauncherClip\nstart 40\nduration 5\nactor menu\naction 1\nlabel SHOW\n");
    const Tape* tape = m_database.requestTemplate<Tape>(Path("world/launch.tape"));
    ASSERT_NE(tape, nullptr);
    TableResolver resolver;
    // Whatever path the clips carry, they reach the fixture's actor and so the case on it.
    resolver.target = m_actor->getRef();
    TapePlayer* launcher = tape->createPlayer(resolver);
    launcher->onFinalizeLoad();
    // Starting at 0 makes the times given to update equal to the tape's own ticks, until the seek
    // below.
    launcher->playAt(0);

    launcher->update(5.0);
    EXPECT_FALSE(m_case->isPlaying(String8("SHOW")));
    launcher->update(12.0);
    EXPECT_TRUE(m_case->isPlaying(String8("SHOW")));
    // Still inside the clip: not played again.
    m_case->stop(String8("SHOW"));
    // Tick 20 is in the same clip as tick 12. SHOW has been stopped by hand in between, so a
    // second launch would be noticed.
    launcher->update(20.0);
    EXPECT_FALSE(m_case->isPlaying(String8("SHOW")));
    m_case->play(String8("SHOW"));
    // A seek back reinitialises the launcher, which stops the tape.
    launcher->evaluateOutOfRangePreviousClips(5.0);
    EXPECT_FALSE(m_case->isPlaying(String8("SHOW")));
    // The next frame leaves the clip; a later seek into it plays the tape
    // again, then the second clip stops it.
    launcher->update(5.0);
    EXPECT_FALSE(m_case->isPlaying(String8("SHOW")));
    // The next update, at 100, becomes tick 25, which puts the start at 75. Time 112 is then tick
    // 37, between the clips, where SHOW plays on; time 116 is tick 41, inside the second clip,
    // which stops it.
    launcher->seek(25.0);
    launcher->update(100.0);
    EXPECT_TRUE(m_case->isPlaying(String8("SHOW")));
    launcher->update(112.0);
    EXPECT_TRUE(m_case->isPlaying(String8("SHOW")));
    launcher->update(116.0);
    EXPECT_FALSE(m_case->isPlaying(String8("SHOW")));

    // The player goes back to its tape first, since releasing the template may end the tape it was
    // made from.
    tape->releasePlayer(launcher);
    m_database.releaseTemplate(Path("world/launch.tape"));
}

// The name is what follows the last slash, so a path ending in a slash gives an empty one.
TEST(TapeCaseNames, BaseFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"world/ui/bar.tape", "bar.tape"},
        {"bar.tape", "bar.tape"},
        {"a/b/", ""},
        {"", ""},
    };
    for (const auto& [name, base] : cases)
        EXPECT_STREQ(TapeCase_Component::getBaseFilename(String8(name)).cStr(), base) << name;
}

namespace
{

// Adds master tapes to the actor that may also carry a tape case. The inherited TearDown knows
// only m_case, so a test has to destroy each master itself.
class MasterTapeTest : public TapeCaseTest
{
protected:
    // Takes a master tape through the same loading steps as makeCase. Each call makes its own
    // template, so it can be used repeatedly in one test.
    MasterTape& makeMaster(const char* path)
    {
        // The component keeps the template's address; holding templates by pointer leaves that
        // address unchanged when the vector grows.
        auto& data = m_masterTemplates.emplace_back(std::make_unique<MasterTape_Template>());
        data->m_tapePath = Path(path);
        auto* master = static_cast<MasterTape*>(data->createComponent());
        master->setTemplate(data.get());
        m_actor->AddComponent(master, 0);
        master->onActorLoaded(HotReloadType(0));
        master->onFinalizeLoad();
        return *master;
    }
    static void destroy(MasterTape& master)
    {
        master.onStartDestroy();
        master.onActorClearComponents();
    }

    // Templates stay here after their masters are destroyed and go with the fixture.
    std::vector<std::unique_ptr<MasterTape_Template>> m_masterTemplates;
};

} // namespace

// A master tape always plays on the gameplay conductor clock. The override belongs to its player,
// so the tape, which the case shares for four of the five files, still reports its own clock.
TEST_F(MasterTapeTest, PlaysOnTheGameplayClockWhileTheSharedTapeKeepsItsOwn)
{
    // The same file in a tape case keeps its clock.
    makeCase({{{"BAR", "world/ui/bar.tape"}, {"SHOW", "world/ui/show.tape"}, {"PM", "world/ui/pulsemenu.tape"},
               {"MENU", "world/ui/menu.tape"}}});
    const std::pair<const char*, TapeClock> files[] = {
        {"world/ui/menu.tape", TapeClock_ConductorMenu},      {"world/ui/bar.tape", TapeClock_Custom},
        {"world/ui/pulsemenu.tape", TapeClock_PulseMenu},     {"world/ui/show.tape", TapeClock_Engine},
        {"world/ui/song.tape", TapeClock_ConductorGameplay},
    };
    TapeMetronome& metronome = TapeMetronome::get();
    for (const auto& [path, clock] : files)
    {
        SCOPED_TRACE(path);
        MasterTape& master = makeMaster(path);
        ASSERT_NE(master.m_tapePlayer, nullptr);
        TapePlayer* player = master.m_tapePlayer;
        EXPECT_EQ(player->getClock(), TapeClock_ConductorGameplay);
        // Read from the tape and not the player; a change here would also reach the case's player
        // of the same file.
        EXPECT_EQ(master.m_tape->getTapeClock(), clock);
        EXPECT_EQ(player->m_autoStart, 1u);
        EXPECT_GE(metronome.getCoordinator(TapeClock_ConductorGameplay).m_updatingPlayers.find(player), 0);
        vector<TapePlayer*> ofScene;
        metronome.getTapePlayers(m_scene->getRef(), ofScene);
        EXPECT_GE(ofScene.find(player), 0);

        // The scene's brick starts it; it never joins the engine clock.
        TapeBrick brick;
        brick.init(m_scene->getRef(), 1);
        brick.startBrick();
        EXPECT_TRUE(player->isPlaying());
        // Carries out pending joins first, so that not finding the player means it never asked to
        // join and not that it is still waiting.
        metronome.getCoordinator(TapeClock_Engine).processAddRemovePlayers();
        EXPECT_LT(metronome.getCoordinator(TapeClock_Engine).m_updatingPlayers.find(player), 0);
        brick.stopBrick();
        brick.discardBrick();

        vector<const Tape*> tapes;
        master.getTapes(tapes);
        EXPECT_EQ(tapes.size(), 1u);
        EXPECT_EQ(master.getTapePlayer(master.m_tape), player);
        EXPECT_TRUE(master.hasTapeActorResolver());
        // Destroyed before the next pass, so that the scene and the coordinators do not gather one
        // master per file.
        destroy(master);
        EXPECT_LT(metronome.getCoordinator(TapeClock_ConductorGameplay).m_updatingPlayers.find(player), 0);
    }
    vector<const TapeEntry*> entries;
    m_case->getTapeEntries(entries);
    // In the order of the rack above, checked once all the masters have come and gone.
    const TapeClock expected[] = {TapeClock_Custom, TapeClock_Engine, TapeClock_PulseMenu, TapeClock_ConductorMenu};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_case->getClockType(*entries[i]), expected[i]) << i;
        EXPECT_EQ(player(entries[i]->m_label.cStr())->getClock(), expected[i]) << i;
    }
}

// A missing file and an empty path end the same way: no tape, no player, and nothing registered
// for the scene.
TEST_F(MasterTapeTest, WithoutATapeItHoldsNothing)
{
    LogSilencer quiet;
    for (const char* path : {"world/ui/none.tape", ""})
    {
        SCOPED_TRACE(path);
        MasterTape& master = makeMaster(path);
        EXPECT_EQ(master.m_tape, nullptr);
        EXPECT_EQ(master.m_tapePlayer, nullptr);
        vector<const Tape*> tapes;
        vector<TapePlayer*> players;
        master.getTapes(tapes);
        master.getTapePlayers(players);
        // The lists still receive one element, which is null, so callers have to allow for it.
        EXPECT_EQ(tapes.size(), 1u);
        EXPECT_EQ(tapes[0], nullptr);
        EXPECT_EQ(players.size(), 1u);
        vector<TapePlayer*> ofScene;
        TapeMetronome::get().getTapePlayers(m_scene->getRef(), ofScene);
        EXPECT_TRUE(ofScene.empty());
        destroy(master);
    }
    EXPECT_EQ(m_database.findTemplate(Path("world/ui/none.tape")), nullptr);
}

namespace
{

// Rack source with two entries in the first group and one in the second, giving group numbers 0, 0
// and 1.
const char* const MenuRack = "group\ntape SHOW world/ui/show.tape\ntape HIDE world/ui/hide.tape\n"
                             "group\ntape PROGRESS world/ui/bar.tape\n";

// Uses EXPECT because ASSERT can only be used in functions returning void; after a failure the
// caller gets whatever bytes were written.
std::vector<u8> cookedRack(const char* source)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookRack(source, bytes, error)) << error;
    return bytes;
}

} // namespace

// The group numbers are right after reading alone, without the test calling onUpdateGroups.
TEST(TapeCaseTemplate, CookedRackReadsBackWithItsGroupsNumbered)
{
    const std::vector<u8> bytes = cookedRack(MenuRack);
    TapeCase_Template rack;
    ASSERT_TRUE(QANTools::readRack(bytes.data(), u32(bytes.size()), rack));
    vector<const TapeEntry*> entries;
    rack.getTapeEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    const std::tuple<const char*, const char*, u32> expected[] = {
        {"SHOW", "world/ui/show.tape", 0}, {"HIDE", "world/ui/hide.tape", 0}, {"PROGRESS", "world/ui/bar.tape", 1}};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(entries[i]->m_label.cStr(), std::get<0>(expected[i])) << i;
        EXPECT_EQ(entries[i]->m_path, Path(std::get<1>(expected[i]))) << i;
        EXPECT_EQ(entries[i]->m_group, std::get<2>(expected[i])) << i;
    }
    // The template names its component by this class CRC, and createComponent must produce that
    // same class.
    EXPECT_EQ(rack.getComponentClassCRC(), TapeCase_Component::GetClassCRCStatic());
    ActorComponent* made = rack.createComponent();
    EXPECT_NE(DynamicCast<TapeCase_Component>(made), nullptr);
    // This component was never attached to an actor, so the test has to delete it.
    deleteCategory(made);
}

// Reading must report failure for every shorter prefix, the empty one included. Each attempt gets
// a new rack, so entries left by one failure cannot affect the next.
TEST(TapeCaseTemplate, TruncatedOrHostileRacksFailCleanly)
{
    const std::vector<u8> bytes = cookedRack(MenuRack);
    LogSilencer quiet;
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        TapeCase_Template rack;
        EXPECT_FALSE(QANTools::readRack(bytes.data(), u32(cut), rack)) << cut;
    }
    // Counts far beyond the bytes left: the group count, then the first
    // group's entry count (after the data version).
    for (size_t offset : {size_t(4), size_t(8)})
    {
        std::vector<u8> hostile = bytes;
        // The value is positive as a signed number too, so a check for negative counts alone would
        // not stop it.
        TapeTest::putWord(hostile, offset, 0x7FFFFFF0u);
        TapeCase_Template rack;
        EXPECT_FALSE(QANTools::readRack(hostile.data(), u32(hostile.size()), rack)) << offset;
    }
}

// The old map from label to path is turned into groups by onConvert. Until then the binary form
// must be the same as that of a rack without the map.
TEST(TapeCaseTemplate, LegacyRackBecomesOneGroupPerLabelAndIsNeverCooked)
{
    TapeCase_Template rack;
    rack.m_tapeRack.emplace_back().m_entries.emplace_back().m_label = "KEPT";
    // Inserted as B before A, so that the order found later comes from the labels and not from
    // insertion.
    rack.m_oldTapeRack[String8("B")] = Path("world/b.tape");
    rack.m_oldTapeRack[String8("A")] = Path("world/a.tape");

    // The binary serializers leave the legacy map out.
    std::vector<u8> withLegacy = TapeTest::cookObject(rack, false);
    TapeCase_Template plain;
    plain.m_tapeRack.emplace_back().m_entries.emplace_back().m_label = "KEPT";
    // Equal bytes mean that the map leaves no trace, not even a count of its entries.
    EXPECT_EQ(withLegacy, TapeTest::cookObject(plain, false));

    rack.onConvert();
    // Conversion adds the groups after the existing one; renumbering then gives KEPT 0, A 1 and B
    // 2.
    rack.onUpdateGroups();
    EXPECT_EQ(rack.m_needSave, 1);
    EXPECT_TRUE(rack.m_oldTapeRack.empty());
    vector<const TapeEntry*> entries;
    rack.getTapeEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[1]->m_label.cStr(), "A");
    EXPECT_EQ(entries[1]->m_path, Path("world/a.tape"));
    EXPECT_STREQ(entries[2]->m_label.cStr(), "B");
    EXPECT_EQ(entries[2]->m_group, 2u);
    // The map is empty now, so a second conversion changes nothing and clears the request to save.
    rack.onConvert();
    EXPECT_EQ(rack.m_needSave, 0);
}
