// The song timeline while it plays: the timeline manager's registries and
// events, the timeline bricks driven by the beat (directly and through a real
// conductor score) and the component that finds the items and sends their
// begins and ends.

#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include "TimelineTestSupport.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using QANTools::TimelineForm;

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// Lyrics 1-3 and 5-9, karaoke 3-7, pictos at 2 and 6, moves 4-8 and 8-12,
// a full gold move 10-14, a cascade 16-18 and a block of another model.
const char* playSource()
{
    // Items are listed out of time order on purpose: picto b at 6 stands before a at 2 and m2
    // before m1, while the tests index the loaded lists by start. The lyric "late" runs from 30 to
    // 34, so it begins inside a 32-beat brick and ends outside it, which the catch-up test relies
    // on. Model names mix cases because the load lower-cases them.
    return R"(song "Beat Song"
layer id=1 name="Moves1"
layer id=7 name="Lyrics"
picto start=6 name="b" layer=1
picto start=2 name="a" layer=1
move name="m2" layer=1 start=8 end=12
move name="m1" layer=1 start=4 end=8
lyric text="one" layer=7 start=1 end=3
lyric text="two" layer=7 start=5 end=9
lyric text="late" layer=7 start=30 end=34
block id="k" start=3 end=7 model="KaraokeScoring"
block id="g" start=10 end=14 model="GoldMove"
block id="c" start=16 end=18 model="goldmovecascade"
block id="x" start=20 end=22 model="Camera"
)";
}

// Logs every timeline event it gets as "<kind> <item>" (no item for the
// clears) with the event's beats when they differ from 0/0.
class EventLog : public IEventListener
{
public:
    // The casts run from top to bottom and the first match names the line. An event of a class not
    // listed is still logged, as "other", so unexpected traffic breaks an exact comparison instead
    // of passing unseen.
    void onEvent(Event* event) override
    {
        std::string line;
        if (auto* e = DynamicCast<QK_EventPictoClip>(event))
            line = std::string("picto ") + e->m_pictoClip->m_pictoName.cStr();
        else if (auto* e = DynamicCast<QK_EventMoveClip_Begin>(event))
            line = std::string("move+ ") + e->m_moveClip->m_moveName.cStr();
        else if (auto* e = DynamicCast<QK_EventMoveClip_End>(event))
            line = std::string("move- ") + e->m_moveClip->m_moveName.cStr();
        else if (auto* e = DynamicCast<QK_EventLyricClip_Begin>(event))
            line = std::string("lyric+ ") + e->m_LyricClip->m_lyricsLine.cStr();
        else if (auto* e = DynamicCast<QK_EventLyricClip_End>(event))
            line = std::string("lyric- ") + e->m_LyricClip->m_lyricsLine.cStr();
        else if (auto* e = DynamicCast<QK_EventKaraokeScoring_Region>(event))
            line = std::string("karaoke ") + e->m_timelineBlock->m_idTml.cStr();
        else if (auto* e = DynamicCast<QK_EventGoldClip_Begin>(event))
            line = std::string(e->m_isFullGoldMove ? "gold " : "cascade ") + e->m_timelineBlock->m_idTml.cStr();
        else if (DynamicCast<QK_EventPictoClip_Clear>(event))
            line = "clear pictos";
        else if (DynamicCast<QK_EventLyricClip_Clear>(event))
            line = "clear lyrics";
        else
            line = "other";
        // The move, lyric and gold-move events carry beats without
        // answering as EventBeat.
        if (DynamicCast<EventBeat>(event) || DynamicCast<QK_EventMoveClip_Begin>(event) ||
            DynamicCast<QK_EventMoveClip_End>(event) || DynamicCast<QK_EventLyricClip_Begin>(event) ||
            DynamicCast<QK_EventLyricClip_End>(event) || DynamicCast<QK_EventGoldClip_Begin>(event))
        {
            // A static cast, because DynamicCast to EventBeat fails for the move, lyric and
            // gold-move classes. It is valid only while those classes derive from EventBeat in
            // C++, so a class added to the condition above must do so too.
            const EventBeat* beat = static_cast<const EventBeat*>(event);
            // Bricks made at 0/0 log bare names such as "move+ m1", while one at absolute beat 100
            // logs "move+ m1 @100/0". The expected lines in the tests depend on this.
            if (beat->m_absoluteBeat != 0 || beat->m_localBeat != 0)
                line += " @" + std::to_string(beat->m_absoluteBeat) + "/" + std::to_string(beat->m_localBeat);
        }
        m_lines.push_back(line);
    }
    String8 getListenerName() const override { return String8("EventLog"); }
    std::vector<std::string> take()
    {
        // Swapping empties the log, so a call returns just what came since the previous one.
        // Several tests call it and drop the result to forget earlier events.
        std::vector<std::string> out;
        out.swap(m_lines);
        return out;
    }

    std::vector<std::string> m_lines;
};

using Lines = std::vector<std::string>;

// A timeline scene: a world whose root scene holds an actor carrying the
// timeline component over a cooker-made timeline, with the timeline manager
// and the conductor's fakes (a music-track manager whose gameplay metronome
// plays a 32-beat track at 120 beats per minute).
class TimelinePlayTest : public QANTest::ConductorFixture
{
protected:
    // The thread index and the id server are set up here, before SetUp registers the scene and the
    // actor by id. The index the thread had before is kept so that the destructor can put it back.
    TimelinePlayTest()
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
    }
    // Runs after TearDown, so the manager is already destroyed when the bricks go. The bricks and
    // components are cleared by hand because m_timeline is declared after m_actor and would
    // otherwise be destroyed first, taking the template away from a component still attached.
    ~TimelinePlayTest() override
    {
        m_bricks.clear();
        m_actor.ClearComponents(1, 0);
        // A negative index means the thread had none before the test, so it is unregistered rather
        // than given a negative index.
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    // The order matters: the manager must exist before the component loads and registers with it,
    // and the scene needs its id before bricks ask for its reference. The log is registered last,
    // so anything sent while loading stays out of it.
    void SetUp() override
    {
        QK_TimelineManager::create();
        m_scene = new (MemoryId::mId_Scene) Scene();
        m_scene->registerInIdServer();
        m_world.addScene(m_scene);
        m_bytes = QANTest::cookSong(playSource(), TimelineForm::Cooked);
        m_timeline = std::make_unique<QANTest::ReadTimeline>(m_bytes, TimelineForm::Cooked);
        // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs,
        // with an actor that has no component yet.
        ASSERT_NE(m_timeline->file.timeline, nullptr);
        m_component = addTimelineActor(m_actor, *m_timeline->file.timeline);
        // Markers are 24000 apart and a beat at 120 per minute lasts half a second, so one second
        // is 48000 marker units. The 0.1 s move latency is then 4800 units, or 4800 / 24000 = 0.2
        // beat.
        for (u32 beat = 0; beat <= 40; ++beat)
            m_trackData.m_structure.m_markers.push_back(beat * 24000u);
        m_tracks->m_metronome[GP].m_trackData = &m_trackData;
        // Registering for the base class Event brings in events of the derived classes too, so
        // this one log sees the whole traffic of a test.
        manager().registerEvent(Event::GetClassCRCStatic(), &m_log);
    }

    // Components go first, while the manager they registered with still exists. m_log needs no
    // unregistering, as the manager that refers to it ends here.
    void TearDown() override
    {
        m_actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
    }

    s32 m_previousIndex = -1;

    // Stands in for the engine's actor loading: the actor gets its id and scene first, and the
    // component its template and actor, before the two load callbacks run. Afterwards the manager
    // lists the timeline. The component refers to the template, so `data` must outlive it, and it
    // is released through the actor's ClearComponents.
    QK_Timeline_Component* addTimelineActor(Actor& actor, const QK_Timeline_Template& data)
    {
        actor.registerInIdServer();
        actor.setScene(m_scene);
        auto* component = static_cast<QK_Timeline_Component*>(data.createComponent());
        component->setTemplate(&data);
        component->setActor(&actor);
        actor.AddComponent(component, 0);
        component->onActorLoaded(HotReloadType(0));
        component->onFinalizeLoad();
        return component;
    }

    // Pictures are the HUD's: here every pictogram counts as shown already.
    void markPictosLoaded()
    {
        for (PictoClip* picto : m_timeline->file.timeline->m_pictos)
            picto->setState(TimelineClipState_ResourceLoaded);
    }

    // Makes a brick outside any conductor, so a test drives start, update, seek and stop itself.
    // init comes before prepareBrick because preparing files the brick in the manager under its
    // scene. The returned reference stays valid when m_bricks grows, since the vector moves only
    // the owning pointers.
    QK_TimelineBrick& brick(TimelineItemType type, s32 absoluteStart, s32 localStart, s32 duration)
    {
        auto owned = std::make_unique<QK_TimelineBrick>();
        owned->init(m_scene->getRef(), type);
        BrickDescriptor d;
        d.m_absoluteStartBeat = absoluteStart;
        d.m_localStartBeat = localStart;
        d.m_duration = duration;
        owned->prepareBrick(d, GP, nullptr);
        m_bricks.push_back(std::move(owned));
        return *m_bricks.back();
    }

    // Gives null for an unknown name, and the callers use the result unchecked, so they must pass
    // a name from playSource.
    MoveClip* move(const char* name) const
    {
        for (MoveClip* clip : m_timeline->file.timeline->m_moves)
            if (clip->m_moveName == name)
                return clip;
        return nullptr;
    }

    // Usable only between the create in SetUp and the destroy in TearDown.
    static QK_TimelineManager& manager() { return *QK_TimelineManager::get(); }

    // Declared before the world and the actor so that it is destroyed after them, as members go in
    // reverse order.
    std::unique_ptr<IdServer> m_ids;
    World m_world;
    Scene* m_scene = nullptr;
    Actor m_actor;
    std::vector<u8> m_bytes;
    std::unique_ptr<QANTest::ReadTimeline> m_timeline;
    QK_Timeline_Component* m_component = nullptr;
    MusicTrackData m_trackData;
    EventLog m_log;
    std::vector<std::unique_ptr<QK_TimelineBrick>> m_bricks;
};

TEST_F(TimelinePlayTest, AGameplayScorePlaysTheFiveBricksInBeatOrder)
{
    markPictosLoaded();
    addClock(GP, 0, 0);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    BrickDescriptor d;
    // Score beat 8 is the timeline's beat 0.
    d.m_absoluteStartBeat = 8;
    d.m_localStartBeat = 0;
    d.m_duration = 32;
    // With a start at score beat 8, a prefetch of 8 beats reaches back to score beat 0, where the
    // loop below begins.
    d.m_prefetchDuration = 8;
    for (TimelineItemType type : {TimelineItemType_Picto, TimelineItemType_Lyric, TimelineItemType_Move,
                                  TimelineItemType_EventKaraoke, TimelineItemType_EventGoldmove})
        m_conductor.addBrick<QK_TimelineBrick>(GP, block, d)->init(m_scene->getRef(), type);

    Lines log;
    // Covers timeline beats -8 to 37: the whole lead-in, the 32 beats of the bricks and 5 beats
    // past their end, so an event sent too early or after the stop would show up in the log.
    for (u32 step = 0; step <= 90; ++step)
    {
        // The timeline's own beat, in halves.
        const f32 local = 0.5f * static_cast<f32>(step) - 8.0f;
        // The conductor runs on score beats while the log is labelled with timeline beats. Step
        // 25, for example, is local 4.5 and score 12.5; it is the first half beat where m1 begins,
        // since 4.0 - 0.2 is still below 4 and 4.5 - 0.2 is not.
        setBeat(GP, local + 8.0f);
        m_conductor.update();
        // std::to_string writes six decimals, and cutting two characters from the point on keeps
        // one: "4.500000" becomes "4.5".
        for (const std::string& line : m_log.take())
            log.push_back(std::to_string(local).substr(0, std::to_string(local).find('.') + 2) + " " + line);
    }
    // Moves are judged 0.2 beat (0.1 s at 120 per minute) late; the camera
    // block is no karaoke or gold move; lyrics, karaoke and gold moves come
    // all at once when their bricks start.
    const Lines expected = {
        "0.0 lyric+ one @8/0",  "0.0 lyric+ two @8/0", "0.0 lyric+ late @8/0", "0.0 karaoke k @8/0",
        "0.0 gold g @8/0",      "0.0 cascade c @8/0",  "2.0 picto a @8/0",     "4.5 move+ m1 @8/0",
        "6.0 picto b @8/0",     "8.5 move- m1 @8/0",   "8.5 move+ m2 @8/0",    "12.5 move- m2 @8/0",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(TimelinePlayTest, AMoveBeginsAndEndsOnTheBeatLessTheLatency)
{
    // 0.1 s at 120 beats per minute.
    EXPECT_FLOAT_EQ(QK_TimelineBrick::getMoveLatency(), 0.2f);
    // The brick starts at absolute beat 100, yet the updates below pass beats such as 4.25.
    // updateBrick thus works in the timeline's own beats, and the absolute start only travels
    // along in the events.
    QK_TimelineBrick& moves = brick(TimelineItemType_Move, 100, 0, 32);
    ASSERT_TRUE(moves.isBrickReady());
    moves.startBrick();
    m_log.take();
    struct Step
    {
        f32 beat;
        Lines events;
    };
    // The beats lie 0.05 on either side of a threshold, so float rounding cannot tip a result:
    // 4.15 - 0.2 = 3.95 is before m1's start at 4, and 4.25 - 0.2 = 4.05 is past it.
    const std::vector<Step> steps = {
        {4.15f, {}},
        {4.25f, {"move+ m1 @100/0"}},
        {8.15f, {}},
        // m1 ends (8.25 - 0.2 > 8) before m2 begins on the same update.
        {8.25f, {"move- m1 @100/0", "move+ m2 @100/0"}},
        {12.15f, {}},
        {12.25f, {"move- m2 @100/0"}},
        {13.0f, {}},
    };
    for (const Step& step : steps)
    {
        moves.updateBrick(step.beat);
        EXPECT_EQ(m_log.take(), step.events) << "beat " << step.beat;
    }
}

TEST_F(TimelinePlayTest, StoppingTheMoveBrickEndsTheMovesStillPlaying)
{
    QK_TimelineBrick& moves = brick(TimelineItemType_Move, 0, 0, 32);
    moves.startBrick();
    moves.updateBrick(5.0f);
    EXPECT_EQ(m_log.take(), (Lines{"move+ m1"}));
    moves.stopBrick();
    EXPECT_EQ(m_log.take(), (Lines{"move- m1"}));
    EXPECT_FALSE(moves.isPlaying());
    // The stop also takes the clip out of its playing state, back to loaded, which leaves it fit
    // to begin again.
    EXPECT_EQ(move("m1")->getState(), TimelineClipState_ResourceLoaded);
    // An update jumping past m1's end skips it: m2 alone plays, and the stop
    // ends m2 alone.
    moves.startBrick();
    // Puts the cursor back on the first move before the jump. Beat 9 less the latency is 8.8, past
    // m1's end at 8 and inside m2's span from 8 to 12.
    moves.setCurrentIndexAt(*m_component, 0.0f);
    moves.updateBrick(9.0f);
    EXPECT_EQ(m_log.take(), (Lines{"move+ m2"}));
    moves.stopBrick();
    EXPECT_EQ(m_log.take(), (Lines{"move- m2"}));
    // Not allowed: the moves are left playing.
    moves.startBrick();
    moves.setCurrentIndexAt(*m_component, 0.0f);
    // m1 begins here (4.5 - 0.2 = 4.3) and its line is thrown away, so an empty log after the stop
    // shows that no end was sent for a move that really was playing.
    moves.updateBrick(4.5f);
    m_log.take();
    moves.setAllowSendRemainingMoveEvents(false);
    moves.stopBrick();
    EXPECT_TRUE(m_log.take().empty());
}

TEST_F(TimelinePlayTest, AMoveStillLoadingBeginsOnceLoadedOrNeverOnceOver)
{
    QK_TimelineBrick& moves = brick(TimelineItemType_Move, 0, 0, 32);
    // Classifiers requested and not there yet (no resource behind them).
    move("m1")->setState(TimelineClipState_ResourceLoadRequested);
    move("m2")->setState(TimelineClipState_ResourceLoadRequested);
    EXPECT_FALSE(moves.isBrickReady());
    // A brick that is not ready can still be started; it is the single clips that hold back their
    // begin until loaded.
    moves.startBrick();
    moves.updateBrick(5.0f);
    EXPECT_TRUE(m_log.take().empty());
    // The cursor waits on m1 instead of passing it, which is what lets the move begin late.
    EXPECT_EQ(moves.getCurrentIdx(), 0u);
    // m1's classifier arrives: it begins late, on the next update.
    move("m1")->setState(TimelineClipState_ResourceLoaded);
    // 6 - 0.2 = 5.8 is still inside m1's span from 4 to 8, so beginning late is allowed.
    moves.updateBrick(6.0f);
    EXPECT_EQ(m_log.take(), (Lines{"move+ m1"}));
    // m2 is still loading past its end: it never begins, even once loaded.
    moves.updateBrick(12.5f);
    EXPECT_EQ(m_log.take(), (Lines{"move- m1"}));
    move("m2")->setState(TimelineClipState_ResourceLoaded);
    moves.updateBrick(13.0f);
    EXPECT_TRUE(m_log.take().empty());
}

TEST_F(TimelinePlayTest, SeekingAPictoBrickClearsBeforeTheNewBegins)
{
    markPictosLoaded();
    QK_TimelineBrick& pictos = brick(TimelineItemType_Picto, 0, 0, 32);
    pictos.startBrick();
    // Pictos have no latency: a, starting at 2, comes on the update at exactly 2.0, where a move
    // would wait until 2.2.
    pictos.updateBrick(2.0f);
    EXPECT_EQ(m_log.take(), (Lines{"picto a"}));
    pictos.seekBrick(5.0f);
    EXPECT_EQ(m_log.take(), (Lines{"clear pictos"}));
    // The cursor lands on the first picto starting at or after the seek point: a at 2 lies before
    // 5, b at 6 is index 1.
    EXPECT_EQ(pictos.getCurrentIdx(), 1u);
    // a lies before the seek point: only b comes.
    pictos.updateBrick(6.0f);
    EXPECT_EQ(m_log.take(), (Lines{"picto b"}));
    // A lyric brick clears the lines, then announces its whole range again
    // as it does on any start.
    QK_TimelineBrick& lyrics = brick(TimelineItemType_Lyric, 0, 0, 32);
    lyrics.startBrick();
    m_log.take();
    lyrics.seekBrick(4.0f);
    EXPECT_EQ(m_log.take(), (Lines{"clear lyrics", "lyric+ one", "lyric+ two", "lyric+ late"}));
}

TEST_F(TimelinePlayTest, ALateListenerCatchesUpAloneOnTheLinesEndingInTheBrick)
{
    QK_TimelineBrick& lyrics = brick(TimelineItemType_Lyric, 40, 0, 32);
    QK_TimelineBrick& karaoke = brick(TimelineItemType_EventKaraoke, 40, 0, 32);
    brick(TimelineItemType_Picto, 40, 0, 32).startBrick();
    lyrics.startBrick();
    karaoke.startBrick();
    EXPECT_EQ(m_log.take(), (Lines{"lyric+ one @40/0", "lyric+ two @40/0", "lyric+ late @40/0", "karaoke k @40/0"}));

    EventLog late;
    // The catching up happens inside registerEvent itself, and the events go to the new listener
    // alone, so m_log stays empty. With the brick covering beats 0 to 32, the lines ending at 3
    // and 9 qualify.
    manager().registerEvent(QK_EventLyricClip_Begin::GetClassCRCStatic(), &late);
    // "late" ends at 34, after the brick's end.
    EXPECT_EQ(late.take(), (Lines{"lyric+ one @40/0", "lyric+ two @40/0"}));
    EXPECT_TRUE(m_log.take().empty());
    manager().registerEvent(QK_EventKaraokeScoring_Region::GetClassCRCStatic(), &late);
    EXPECT_EQ(late.take(), (Lines{"karaoke k @40/0"}));
    // Registrations for other events get no catching up.
    manager().registerEvent(QK_EventMoveClip_Begin::GetClassCRCStatic(), &late);
    manager().registerEvent(QK_EventGoldClip_Begin::GetClassCRCStatic(), &late);
    EXPECT_TRUE(late.take().empty());
    // `late` is a local object, so it must leave the manager before it goes out of scope; the
    // manager lives on until TearDown.
    manager().unregisterListener(&late);
}

// Calls sendEvent directly, without starting a brick. The brick only lends its beats, 12 and 3,
// which then show up as "@12/3" in the lines.
TEST_F(TimelinePlayTest, EventsByItemTypeAndTheirClassChains)
{
    QK_TimelineBrick& from = brick(TimelineItemType_Picto, 12, 3, 8);
    PictoClip* picto = m_timeline->file.timeline->m_pictos[0];
    MoveClip* clip = move("m1");
    LyricClip* lyric = m_timeline->file.timeline->m_lyrics[0];
    TimelineBlock* karaoke = m_timeline->file.timeline->getBlockKaraoke(0);
    // Its model name stays empty, so it serves both as the base for the three gold blocks and as a
    // block that matches neither gold model.
    TimelineBlock other;
    other.m_idTml = "o";
    TimelineBlock gold = other, cascade = other, upper = other;
    gold.m_modelName = "goldmove";
    cascade.m_modelName = "goldmovecascade";
    upper.m_modelName = "GoldMove"; // never lower-cased: not a read block
    struct Case
    {
        TimelineItem* item;
        TimelineItemType type;
        bool begin;
        const char* sent; // null: nothing
        bool asBeat;      // a listener for EventBeat gets it
    };
    // The type argument decides which event is built, not the item: the same move clip sends a
    // line as a move and nothing as TimelineItemType_Count. Pictos, karaoke and gold moves have a
    // begin but no end.
    const std::vector<Case> cases = {
        {picto, TimelineItemType_Picto, true, "picto a @12/3", true},
        {picto, TimelineItemType_Picto, false, nullptr, false},
        {clip, TimelineItemType_Move, true, "move+ m1 @12/3", false},
        {clip, TimelineItemType_Move, false, "move- m1 @12/3", false},
        {lyric, TimelineItemType_Lyric, true, "lyric+ one @12/3", false},
        {lyric, TimelineItemType_Lyric, false, "lyric- one @12/3", false},
        {karaoke, TimelineItemType_EventKaraoke, true, "karaoke k @12/3", true},
        {karaoke, TimelineItemType_EventKaraoke, false, nullptr, false},
        {&gold, TimelineItemType_EventGoldmove, true, "gold o @12/3", false},
        {&cascade, TimelineItemType_EventGoldmove, true, "cascade o @12/3", false},
        {&gold, TimelineItemType_EventGoldmove, false, nullptr, false},
        {&upper, TimelineItemType_EventGoldmove, true, nullptr, false},
        {&other, TimelineItemType_EventGoldmove, true, nullptr, false},
        {clip, TimelineItemType_Count, true, nullptr, false},
    };
    EventLog beats, alone;
    manager().registerEvent(EventBeat::GetClassCRCStatic(), &beats);
    manager().registerEvent(Event::GetClassCRCStatic(), &alone);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.begin ? " begin" : " end"));
        const Lines sent = c.sent ? Lines{c.sent} : Lines{};
        manager().sendEvent(from, c.item, c.begin, c.type);
        EXPECT_EQ(m_log.take(), sent);
        EXPECT_EQ(beats.take(), c.asBeat ? sent : Lines{});
        EXPECT_EQ(alone.take(), sent);
        // With a listener, that listener alone.
        manager().sendEvent(from, c.item, c.begin, c.type, &alone);
        EXPECT_EQ(alone.take(), sent);
        EXPECT_TRUE(m_log.take().empty());
        EXPECT_TRUE(beats.take().empty());
    }
    manager().unregisterListener(&beats);
    manager().unregisterListener(&alone);
}

TEST_F(TimelinePlayTest, RegistriesOfTimelinesAndBricks)
{
    // A second timeline whose song differs only in case, registered later.
    std::string source = playSource();
    source.replace(source.find("Beat Song"), 9, "BEAT SONG");
    std::vector<u8> bytes = QANTest::cookSong(source, TimelineForm::Cooked);
    // Declared before the actor, so the template outlives the component that refers to it.
    QANTest::ReadTimeline second(bytes, TimelineForm::Cooked);
    ASSERT_NE(second.file.timeline, nullptr);
    Actor actor;
    QK_Timeline_Component* other = addTimelineActor(actor, *second.file.timeline);
    EXPECT_EQ(manager().getNbTimelines(), 2u);
    // Both timelines match when case is ignored, and the one registered first wins. The lookup by
    // scene below settles its tie the same way.
    EXPECT_EQ(manager().getTimelineBySongName(String8("beat song")), m_component);
    EXPECT_EQ(manager().getTimelineBySongName(String8("Other")), nullptr);
    EXPECT_EQ(manager().getTimeline(1), other);
    EXPECT_EQ(manager().getTimelineBySceneUID(m_scene->getRef()), m_component);
    EXPECT_EQ(m_component->getSceneUID(), m_scene->getRef());
    // This alone takes the timeline out of the registry; the component is released later, by
    // ClearComponents.
    other->onStartDestroy();
    EXPECT_EQ(manager().getNbTimelines(), 1u);
    // The spelling is that of the timeline just removed, so the answer can come only from a
    // comparison without case.
    EXPECT_EQ(manager().getTimelineBySongName(String8("BEAT SONG")), m_component);
    actor.ClearComponents(1, 0);
    // The counts follow playSource: 2 pictos, 2 moves and 3 lyrics.
    EXPECT_EQ(m_actor.getUserFriendly(), String8("timeline: Beat Song (2 P ; 2/0 M ; 3 L)"));

    QK_TimelineBrick& a = brick(TimelineItemType_Picto, 0, 0, 8);
    QK_TimelineBrick& b = brick(TimelineItemType_Move, 0, 0, 8);
    // Turns the manager's null into an empty vector so that the lists can be compared directly.
    const auto bricks = [&]() {
        std::vector<QK_TimelineBrick*> out;
        if (const QK_TimelineManager::BrickList* list = manager().getBricks(m_scene->getRef()))
            out.assign(list->begin(), list->end());
        return out;
    };
    EXPECT_EQ(bricks(), (std::vector<QK_TimelineBrick*>{&a, &b}));
    a.discardBrick();
    EXPECT_EQ(bricks(), (std::vector<QK_TimelineBrick*>{&b}));
    b.discardBrick();
    // Once the last brick leaves, the scene's entry is gone altogether: the result is null, not an
    // empty list, and callers of getBricks must check for it.
    EXPECT_EQ(manager().getBricks(m_scene->getRef()), nullptr);
}

TEST_F(TimelinePlayTest, WithoutTrackDataOrComponentNothingHappens)
{
    // No gameplay track playing: the default metronome has no beat map.
    m_tracks->m_metronome[GP].m_trackData = nullptr;
    EXPECT_EQ(QK_TimelineBrick::getMoveLatency(), 0.0f);
    QK_TimelineBrick& moves = brick(TimelineItemType_Move, 0, 0, 32);
    moves.startBrick();
    // Without a latency the move begins at exactly 4.0; with the track playing it would wait until
    // 4.2.
    moves.updateBrick(4.0f);
    EXPECT_EQ(m_log.take(), (Lines{"move+ m1"}));
    EXPECT_EQ(moves.getBrickInfos(), String8("Move - Beat Song"));
    EXPECT_EQ(moves.getBrickName(), String8("QK_Timeline"));

    // A brick of a scene without timeline registers and does nothing else.
    QK_TimelineBrick lost;
    // An empty reference is a key like others for the manager, which lists the brick under it
    // although no timeline can be found there.
    lost.init(ObjectRef(), TimelineItemType_Move);
    BrickDescriptor d;
    d.m_duration = 32;
    lost.prepareBrick(d, GP, nullptr);
    ASSERT_NE(manager().getBricks(ObjectRef()), nullptr);
    EXPECT_FALSE(lost.isBrickReady());
    lost.startBrick();
    EXPECT_FALSE(lost.isPlaying());
    lost.updateBrick(10.0f);
    lost.seekBrick(4.0f);
    lost.stopBrick();
    EXPECT_TRUE(m_log.take().empty());
    EXPECT_EQ(lost.getBrickInfos(), String8("Move - Couldn't retrieve actor component. Song unknown"));
    // `lost` lives on the stack, so it has to leave the manager's list before the test returns.
    lost.discardBrick();
    EXPECT_EQ(manager().getBricks(ObjectRef()), nullptr);
    EXPECT_STREQ(TimelineItemTypeToChar(TimelineItemType_Count), "Unknown");
}

TEST(TimelineMoveType, HandOnlyOnThisConsole)
{
    // Checked first because the move type expected below holds for this platform.
    EXPECT_EQ(Platform::current().getId(), Platform::WII);
    EXPECT_EQ(QK_Timeline_Component::getMoveType(), MoveType_HandOnly);
}

} // namespace
