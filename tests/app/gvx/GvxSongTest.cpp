#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Song.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_NumStars.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "engine/actors/Actor.h"
#include "QK/flow/CountingFlowNode.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/MusicScore.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "core/memory/Memory.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackStructure.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;
using Ingame = QK_GS_GVX_Ingame;
using Note = QK_GS_GVX_Ingame::eNotificationStates;

// A beat map at 120 beats per minute (a beat every half second), `beats`
// beats long.
MusicTrackStructure gvxSongBeats(u32 beats, s32 startBeat = 0, s32 endBeat = 0)
{
    MusicTrackStructure structure;
    for (u32 i = 0; i <= beats; ++i)
        structure.m_markers.push_back(i * MusicTrackStructure::DEFAULT_BEAT_SPACING);
    structure.m_signatures.push_back({0, 4});
    structure.m_startBeat = startBeat;
    structure.m_endBeat = endBeat;
    return structure;
}

// The start lies a second after the playlist's song time, never before the
// song, truncated to whole beats; a start past the end is not played.
TEST(GvxSong, StartFromThePlaylistsSongTime)
{
    const MusicTrackStructure plain = gvxSongBeats(200);
    const MusicTrackStructure bounded = gvxSongBeats(200, 4, 150);
    struct Case
    {
        const char* what;
        const MusicTrackStructure* structure;
        f64 songTime;
        f64 startTime;
        s32 offset;
        s32 startBeat;
        bool over;
    };
    const Case cases[] = {
        {"joined 30 s in", &plain, 30.0, 31.0, 62, 62, false},
        {"between beats, truncated", &plain, 30.3, 31.3, 62, 62, false},
        {"song in the future", &plain, -5.0, 0.0, 0, 0, false},
        {"just before the start", &plain, -1.5, 0.0, 0, 0, false},
        {"start beat moved by the map", &bounded, 30.0, 31.0, 62, 66, false},
        {"last second of a bounded song", &bounded, 72.0, 73.0, 146, 150, false},
        {"past the end", &bounded, 73.0, 74.0, 148, 152, true},
        {"past the end of an open song", &plain, 100.0, 101.0, 202, 202, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto plan = QK_GSS_GVX_PlaySong::planStart(*c.structure, c.songTime);
        EXPECT_DOUBLE_EQ(plan.m_startTime, c.startTime);
        EXPECT_EQ(plan.m_offset, c.offset);
        EXPECT_EQ(plan.m_startBeat, c.startBeat);
        EXPECT_EQ(plan.m_duration, c.structure->getDuration() - c.offset);
        EXPECT_EQ(plan.m_alreadyOver, c.over);
    }
}

TEST(GvxSong, StarsFromTheScoreInSinglePrecision)
{
    const std::pair<f32, u32> cases[] = {{13333.0f, 5}, {1999.0f, 0}, {0.74999f * 13333.0f, 5}, {0.6f * 13333.0f, 4},
                                         {0.45f * 13333.0f, 3}, {0.3f * 13333.0f, 2}, {0.15f * 13333.0f, 1}, {0.0f, 0}};
    for (const auto& [score, stars] : cases)
        EXPECT_EQ(getNumStars(score / Ingame::SCORE_PER_RATIO), stars) << score;
}

// The rotation alone: a context fed frame by frame, each shown notice
// noted as the screen does.
class GvxIngameNotes : public testing::Test
{
protected:
    Note next(f64 now, const Ingame::NotificationContext& context)
    {
        const Note note = m_screen.chooseNotification(now, context);
        if (note != Ingame::eNotificationState_None)
        {
            m_screen.m_notificationDisplayTime = now;
            m_screen.m_lastNotificationState = note;
        }
        return note;
    }
    static Ingame::NotificationContext dancers(u32 n, u32 rank, f64 remaining = 120.0)
    {
        Ingame::NotificationContext context;
        context.m_dancers = n;
        context.m_rank = rank;
        context.m_remaining = remaining;
        return context;
    }
    Ingame m_screen;
};

// Never a top first; each threshold once, only downwards, and only with
// twice as many dancers as the threshold.
TEST_F(GvxIngameNotes, TopThresholdsOnceDownwardsWithEnoughDancers)
{
    struct Step
    {
        u32 dancers;
        u32 rank;
        Note expected;
        u32 lastTop;
    };
    const std::vector<Step> steps = {
        {150, 2, Ingame::eNotificationState_NbDancers, Ingame::NO_TOP},  // first: never the top
        {150, 40, Ingame::eNotificationState_InTheTop, 50},
        {150, 40, Ingame::eNotificationState_NbDancers, 50},
        {150, 8, Ingame::eNotificationState_InTheTop, 10},
        {150, 8, Ingame::eNotificationState_NbDancers, 10},
        {150, 40, Ingame::eNotificationState_None, 10},  // 50 again would be upwards
        {150, 2, Ingame::eNotificationState_InTheTop, 3},
    };
    f64 now = 100.0;
    m_screen.m_notificationDisplayTime = now;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        now += Ingame::NOTIFICATION_CYCLE;
        SCOPED_TRACE(i);
        EXPECT_EQ(next(now, dancers(steps[i].dancers, steps[i].rank)), steps[i].expected);
        EXPECT_EQ(m_screen.m_notificationLastTop, steps[i].lastTop);
    }

    Ingame few;
    few.m_lastNotificationState = Ingame::eNotificationState_NbDancers;
    EXPECT_EQ(few.chooseNotification(20.0, dancers(90, 40)), Ingame::eNotificationState_None);
    EXPECT_EQ(few.m_notificationLastTop, Ingame::NO_TOP);
    EXPECT_EQ(few.chooseNotification(20.0, dancers(100, 40)), Ingame::eNotificationState_InTheTop);
    EXPECT_EQ(few.m_notificationLastTop, 50u);
}

// Nothing inside the cycle; near the end only the last-minute notices, each
// once per song.
TEST_F(GvxIngameNotes, LastMinuteNoticesOncePerSong)
{
    struct Case
    {
        const char* what;
        f64 remaining;
        u32 slots;
        bool vote;
        Note first;
        Note second;
    };
    const Case cases[] = {
        {"under 25 s: next song", 24.0, 1, false, Ingame::eNotificationState_NextSong, Ingame::eNotificationState_None},
        {"under 25 s with a vote", 24.0, 2, true, Ingame::eNotificationState_VoteSong, Ingame::eNotificationState_None},
        {"under 40 s, several slots", 39.0, 2, false, Ingame::eNotificationState_NbStars,
         Ingame::eNotificationState_None},
        {"under 40 s, one slot", 39.0, 1, false, Ingame::eNotificationState_NbDancers,
         Ingame::eNotificationState_None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ingame screen;
        Ingame::NotificationContext context = dancers(20, 15, c.remaining);
        context.m_playerSlots = c.slots;
        context.m_voteForSong = c.vote;
        screen.m_notificationDisplayTime = 0.0;
        EXPECT_EQ(screen.chooseNotification(9.9, context), Ingame::eNotificationState_None);
        const Note first = screen.chooseNotification(10.0, context);
        EXPECT_EQ(first, c.first);
        screen.m_lastNotificationState = first;
        screen.m_notificationDisplayTime = 10.0;
        EXPECT_EQ(screen.chooseNotification(30.0, context), c.second);
    }
}

// Theme and coach statistics when asked for, then world data, then dancers.
TEST_F(GvxIngameNotes, StatisticsThenCountriesThenDancers)
{
    Ingame::NotificationContext context = dancers(1, 1);
    context.m_themeStats = true;
    context.m_themeType = EPlaylistThemeType_CoachSelection;
    context.m_worldInfo = true;
    m_screen.m_displayCommunityStats = 1;
    EXPECT_EQ(next(10.0, context), Ingame::eNotificationState_Coach);
    EXPECT_EQ(m_screen.m_displayCommunityStats, 0);
    EXPECT_EQ(next(20.0, context), Ingame::eNotificationState_NbDancersByCountry);
    // One dancer alone is no news; the same country notice never twice in a row.
    EXPECT_EQ(next(30.0, context), Ingame::eNotificationState_None);
    context.m_dancers = 2;
    EXPECT_EQ(next(30.0, context), Ingame::eNotificationState_NbDancers);
    m_screen.m_displayCommunityStats = 1;
    context.m_themeType = EPlaylistThemeType_CommunitySelection;
    EXPECT_EQ(next(40.0, context), Ingame::eNotificationState_Theme);
}

// The estimate follows the server's rank when it answers, else climbs or
// falls on the logistic of the gain against the expected gain; within 1
// and the dancers.
TEST(GvxIngame, RankEstimate)
{
    struct Case
    {
        const char* what;
        f64 songTime;
        s32 serverRank;
        u32 dancers;
        s32 gain;
        f64 after;
        s32 expected;
    };
    // 3000 points at 30 s: 300 expected in 3 s, worth 5 places of 100.
    const Case cases[] = {
        {"twice the expected gain climbs", 30.0, 50, 100, 600, 3.1, 48},
        {"the expected gain stays", 30.0, 50, 100, 300, 3.1, 50},
        {"no gain falls", 30.0, 50, 100, 0, 3.1, 52},
        {"not before 3 s", 30.0, 50, 100, 600, 2.9, 50},
        {"0 s of song keeps the server's rank", 0.0, 50, 100, 600, 3.1, 50},
        {"never below 1", 30.0, 1, 1000, 6000, 3.1, 1},
        {"never above the dancers", 30.0, 120, 100, 300, 3.1, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ingame screen;
        screen.m_currentPlayerScore = 3000;
        screen.estimateRank(10.0, c.dancers, true, c.serverRank, c.songTime);
        screen.m_currentPlayerScore += c.gain;
        screen.estimateRank(10.0 + c.after, c.dancers, false, 0, c.songTime);
        EXPECT_EQ(screen.m_RankDisplayed, c.expected);
    }
}

// A floor module, one player dancing at three stars and a playlist
// without a server.
class GvxIngameSong : public testing::Test
{
protected:
    GvxIngameSong()
    {
        ::os::setClockMode(::os::ClockMode_FixedStep);
        QK_GameModulesManager::create();
        m_module = new (MemoryId::mId_GameplayMisc) GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
        QK_Player player(PLAYER_0, COACH_0, 1, false);
        player.m_state = QK_Player::PLAYER_INGAME;
        player.m_songScore = 0.5f;
        m_game.connectPlayer(player);
        QK_Playlist::create();
    }
    ~GvxIngameSong() override
    {
        QK_Playlist::destroy();
        QK_GameModulesManager::destroy();
        ::os::setClockMode(::os::ClockMode_RealTime);
    }
    static void advance(f64 seconds) { ::os::advanceClock(static_cast<::os::Tick>(seconds * ::os::TIMER_CLOCK)); }
    QK_GameManager m_game;
    GVX* m_module = nullptr;
    Ingame m_screen;
};

// Past the last move the stars go out once, with one final report; a song
// without moves never sends stars and keeps reporting every few seconds.
TEST_F(GvxIngameSong, StarsOnceAfterTheLastMoveElsePeriodicReports)
{
    m_screen.m_lastMovePosition = -1.0f;
    m_screen.m_currentPlayerScore = 6000;
    for (int frame = 0; frame < 600; ++frame, advance(1.0 / 60))
        EXPECT_EQ(m_screen.gss_process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_EQ(m_screen.m_lastMoveStatus, 2u);
    EXPECT_EQ(m_module->getPartyStats().m_stars, 3u);
    EXPECT_EQ(m_screen.m_lastOnlinePlayerScore, 6000);

    Ingame noMoves;
    EXPECT_EQ(noMoves.m_lastMovePosition, FLT_MAX);
    noMoves.m_lastOnlinePlayerScoreUpdateTime = QK_Playlist::getLocalTime();
    noMoves.m_currentPlayerScore = 100;
    std::vector<s32> reported;
    const u32 period = QK_Playlist::getptr()->getPlaylistData()->m_scoreRequestFrequency;
    for (u32 frame = 0; frame < 60 * (2 * period + 2); ++frame, advance(1.0 / 60))
    {
        noMoves.gss_process(1.0f / 60);
        if (reported.empty() || reported.back() != noMoves.m_lastOnlinePlayerScore)
            reported.push_back(noMoves.m_lastOnlinePlayerScore);
        noMoves.m_currentPlayerScore += 1;
    }
    EXPECT_EQ(noMoves.m_lastMoveStatus, 0u);
    EXPECT_EQ(m_module->getPartyStats().m_stars, 3u);
    // 0 at first, then one report each period.
    EXPECT_EQ(reported.size(), 3u);
}

// Leaving the session ends the screen, never through the interlude's
// transition, even once the song is over.
TEST_F(GvxIngameSong, LeavingTheSessionSkipsTheTransition)
{
    m_module->setSongState(GVX::Finished);
    QK_GameModuleEvent_GVX_LeaveSessionStart start;
    m_screen.processEvent(&start);
    EXPECT_EQ(m_screen.gss_process(1.0f / 60), EGSState_ReturnRunning);
    QK_GameModuleEvent_GVX_LeaveSessionEnd end;
    m_screen.processEvent(&end);
    EXPECT_EQ(m_screen.gss_process(1.0f / 60), EGSState_ReturnSuccess);
    EXPECT_EQ(m_screen.m_startTransition, 0);
    EXPECT_EQ(m_screen.m_songFinished, 0);

    // Without a leave the end of the song starts it.
    Ingame other;
    other.gss_process(1.0f / 60);
    EXPECT_EQ(other.m_songFinished, 1);
    EXPECT_EQ(other.m_startTransition, 1);
}

// A screen's batches, each loaded with an empty world of the test's own, so
// that showing one is seen on its status.
class GvxBatches
{
public:
    explicit GvxBatches(QK_GameScreen& screen, u32 count) : m_screen(screen)
    {
        screen.createSceneBatches();
        for (u32 i = 0; i < count; ++i)
        {
            m_worlds.push_back(std::make_unique<World>());
            QK_ScenesBatch* batch = screen.getSceneBatchAt(i);
            batch->m_world = m_worlds.back().get();
            batch->m_status = EGSLoadingStatus_Loaded;
        }
    }
    ~GvxBatches()
    {
        for (u32 i = 0; i < m_worlds.size(); ++i)
        {
            m_screen.getSceneBatchAt(i)->m_world = nullptr;
            m_screen.getSceneBatchAt(i)->m_status = EGSLoadingStatus_None;
        }
    }
    bool shown(u32 i) const { return m_screen.getSceneBatchAt(i)->getStatus() == EGSLoadingStatus_Activated; }

private:
    QK_GameScreen& m_screen;
    std::vector<std::unique_ptr<World>> m_worlds;
};

// Of the song's two batches only one is shown, the one the last start-song
// event asked for: the song's audio alone, or the whole map with its video.
TEST(GvxSong, TheLastStartSongShowsTheAudioOrTheWholeMap)
{
    struct Case
    {
        const char* what;
        std::vector<int> needVideo;
        bool audio;
        bool all;
    };
    const Case cases[] = {
        {"nothing asked", {}, false, false},
        {"audio", {0}, true, false},
        {"video", {1}, false, true},
        {"audio, then video", {0, 1}, false, true},
        {"video, then audio", {1, 0}, true, false},
        {"video twice", {1, 1}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QK_GS_GVX_Song screen;
        GvxBatches batches(screen, 3);
        QK_GSS_GVX_PlaySong state;
        state.m_gameScreen = &screen;
        for (int video : c.needVideo)
        {
            QK_GameModuleEvent_GVX_StartSong start;
            start.m_needVideo = video;
            state.processEvent(&start);
        }
        EXPECT_EQ(batches.shown(QK_GS_GVX_Song::BATCH_AUDIO), c.audio);
        EXPECT_EQ(batches.shown(QK_GS_GVX_Song::BATCH_ALL), c.all);
        EXPECT_FALSE(batches.shown(0));
    }
    // Another event changes nothing.
    QK_GS_GVX_Song screen;
    GvxBatches batches(screen, 3);
    QK_GSS_GVX_PlaySong state;
    state.m_gameScreen = &screen;
    QK_GameModuleEvent_GVX_EndSong ended;
    state.processEvent(&ended);
    EXPECT_FALSE(batches.shown(QK_GS_GVX_Song::BATCH_AUDIO));
    EXPECT_FALSE(batches.shown(QK_GS_GVX_Song::BATCH_ALL));
}

// The song player on a conductor driven by a fake music-track manager: the
// song screen's full batch holds a world whose root scene has the song's
// beat map, the playlist runs on the fixed-step console clock (no song data:
// its song started at console time 0), and "transition" leads to a counting
// node.
// The engine thread's index, set before any member is made.
struct GvxEngineThread
{
    GvxEngineThread() : m_previousIndex(ThreadInfo::getThreadEngineIndex()) { ThreadInfo::registerThreadEngineIndex(0); }
    ~GvxEngineThread()
    {
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    s32 m_previousIndex;
};

class GvxPlaySong : public QANTest::ConductorFixture, private GvxEngineThread
{
protected:
    GvxPlaySong() : m_ids(m_table)
    {
        ::os::setClockMode(::os::ClockMode_FixedStep);
        QK_GameModulesManager::create();
        m_module = new (MemoryId::mId_GameplayMisc) GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
        QK_Playlist::create();
        m_screen.createSceneBatches();
        auto* root = new (MemoryId::mId_Scene) Scene();
        root->registerInIdServer();
        m_world.addScene(root);
        QK_ScenesBatch* all = m_screen.getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL);
        all->m_world = &m_world;
        all->m_useAlternateWorld = 1;
        // The map's timeline (empty: nothing to load) on an actor of it.
        QK_TimelineManager::create();
        m_actor.registerInIdServer();
        m_actor.setScene(root);
        auto* timeline = new (MemoryId::mId_GameplayMisc) QK_Timeline_Component();
        timeline->setTemplate(&m_timeline);
        timeline->setActor(&m_actor);
        m_actor.AddComponent(timeline, 0);
        timeline->onActorLoaded(HotReloadType(0));
        timeline->onFinalizeLoad();
        m_node.addConnection(StringID("transition"));
        m_node.connect(StringID("transition"), &m_transition);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_state.m_gameScreen = &m_screen;
    }
    ~GvxPlaySong() override
    {
        m_state.terminate();
        m_conductor.unregisterSceneData<MusicTrackData>(root()->getUID());
        m_screen.getSceneBatchAt(QK_GS_GVX_Song::BATCH_ALL)->m_world = nullptr;
        m_actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
        QK_Playlist::destroy();
        QK_GameModulesManager::destroy();
        ::os::setClockMode(::os::ClockMode_RealTime);
    }
    Scene* root() { return m_world.getRootScene(); }
    // The song `beats` long after the playlist's song time (seconds; the
    // map's first beat is at `-lead` beats of it), registered for the root.
    void song(s32 beatsLeft, s32 lead = 0)
    {
        const f64 now = QK_Playlist::getptr()->getCurrentSongTime();
        const s32 reached = s32(2.0 * now) + lead;
        m_music.m_structure = gvxSongBeats(u32(std::max(reached + beatsLeft, 1)));
        m_conductor.registerSceneData(root()->getUID(), &m_music);
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    }
    EGSState_ReturnValue frame(f64 seconds = 0.05)
    {
        advance(seconds);
        m_conductor.update();
        return m_state.process(f32(seconds));
    }
    static void advance(f64 seconds) { ::os::advanceClock(static_cast<::os::Tick>(seconds * ::os::TIMER_CLOCK)); }
    // The score's timeline brick of an item type; null when there is none.
    const Brick* timeline(TimelineItemType type) const
    {
        const Block* block =
                m_conductor.getScore(MusicScoreType_Gameplay)->findBlockById(m_state.m_gvxVideoDescData.m_blockId);
        if (block)
            for (const Brick* brick : block->getBricks())
                if (const auto* t = dynamic_cast<const QK_TimelineBrick*>(brick->getImplementation()))
                    if (t->getType() == type)
                        return brick;
        return nullptr;
    }

    u32 m_table[IdServer::ThreadsWithTable] = {256};
    IdServer m_ids;
    QK_GameManager m_game;
    GVX* m_module = nullptr;
    World m_world;
    Actor m_actor;
    QK_Timeline_Template m_timeline;
    MusicTrackData m_music;
    QK_GM_FlowNode m_node{"song", nullptr};
    QANTest::CountingNode m_transition{"transition"};
    QK_GS_GVX_Song m_screen;
    QK_GSS_GVX_PlaySong m_state;
};

// The score starts where the playlist will be a second on: the moves there,
// the pictos and lyrics ahead of them by the game's track offsets; the
// music resumes once the playlist gets there.
TEST_F(GvxPlaySong, JoinedUnderWayTheScoreStartsAtTheReachedBeat)
{
    advance(30.0);
    song(40);
    // The map's own start beat moves the song's beats from its music's.
    m_music.m_structure.m_startBeat = 4;
    const f64 joined = QK_Playlist::getptr()->getCurrentSongTime();
    const auto plan = QK_GSS_GVX_PlaySong::planStart(m_music.m_structure, joined);
    ASSERT_FALSE(plan.m_alreadyOver);
    ASSERT_GE(plan.m_startBeat, 62);
    // Built on this frame, at the time planned above.
    EXPECT_EQ(m_state.process(0.05f), EGSState_ReturnRunning);
    EXPECT_DOUBLE_EQ(m_state.m_serverStartSongTime, plan.m_startTime);
    ASSERT_EQ(m_state.m_conductorIsInitialized, 1);
    struct Case
    {
        const char* what;
        TimelineItemType type;
        s32 ahead;
    };
    const Case cases[] = {
        {"moves", TimelineItemType_Move, 0},
        {"pictos", TimelineItemType_Picto, m_game.getPictoTrackOffset()},
        {"lyrics", TimelineItemType_Lyric, m_game.getLyricTrackOffset()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Brick* brick = timeline(c.type);
        ASSERT_NE(brick, nullptr);
        EXPECT_EQ(brick->getDescriptor().m_localStartBeat, plan.m_startBeat);
        EXPECT_EQ(brick->getDescriptor().m_absoluteStartBeat, -c.ahead);
        EXPECT_EQ(brick->getDescriptor().m_duration, plan.m_duration);
    }
    EXPECT_GT(m_game.getLyricTrackOffset(), 0);
    EXPECT_NE(m_game.getPictoTrackOffset(), m_game.getLyricTrackOffset());

    // Nothing plays before the playlist reaches the start.
    int frames = 0;
    while (!m_state.m_songIsStarted && frames < 100)
        frame(), ++frames;
    ASSERT_EQ(m_state.m_songIsStarted, 1);
    EXPECT_GE(QK_Playlist::getptr()->getCurrentSongTime(), plan.m_startTime);
    EXPECT_LT(QK_Playlist::getptr()->getCurrentSongTime(), plan.m_startTime + 0.05 + 1e-9);
    EXPECT_TRUE(m_module->isSongPlaying());
}

// The song ends when its score stops, not at the playlist's end: a song
// still playing past it goes on, and the stop hands over to the transition
// once.
TEST_F(GvxPlaySong, TheEndFollowsTheScoreNotThePlaylist)
{
    song(20);
    m_tracks->m_playing[MusicScoreType_Gameplay] = true;
    int frames = 0;
    while (!m_state.m_songIsStarted && frames < 100)
        frame(), ++frames;
    ASSERT_EQ(m_state.m_songIsStarted, 1);
    ASSERT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    // Well past the song's length on the playlist's clock.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(frame(1.0), EGSState_ReturnRunning);
    EXPECT_GT(QK_Playlist::getptr()->getCurrentSongTime(), m_music.m_structure.getDuration() / 2.0 + 10.0);
    EXPECT_EQ(m_transition.activations, 0);
    EXPECT_FALSE(m_module->isAfterSong());

    m_tracks->m_playing[MusicScoreType_Gameplay] = false;
    EXPECT_EQ(frame(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_transition.activations, 1);
}

// A song joined past its end builds no score and goes to the transition at
// once; one joined on its last beats still plays.
TEST_F(GvxPlaySong, AStartPastTheEndGoesStraightToTheTransition)
{
    struct Case
    {
        const char* what;
        s32 beatsLeft;
        EGSState_ReturnValue first;
        int activations;
    };
    const Case cases[] = {
        {"ended ten seconds ago", -20, EGSState_ReturnSuccess, 1},
        {"ends during the second of lead", 1, EGSState_ReturnSuccess, 1},
        {"ends after the start", 4, EGSState_ReturnRunning, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_state.terminate();
        m_conductor.unregisterSceneData<MusicTrackData>(root()->getUID());
        m_transition.activations = 0;
        song(c.beatsLeft);
        EXPECT_EQ(frame(), c.first);
        EXPECT_EQ(m_state.m_conductorIsInitialized, c.first == EGSState_ReturnRunning ? 1 : 0);
        EXPECT_EQ(m_transition.activations, c.activations);
    }
}

// The solo song: Start ends it only once its music runs; no other button
// does.
TEST(GvxGhost, StartEndsTheSongOnlyOnceTheMusicRuns)
{
    QK_GSS_GVX_Gameplay_Ghost state;
    for (u32 button : {0u, 6u, 7u, 8u, 31u})
        EXPECT_EQ(state.onButtonJustPressed(button), EGSState_ReturnNA) << "before the music, button " << button;
    state.m_musicIsStarted = 1;
    EXPECT_EQ(state.onButtonJustPressed(u32(m_joyButton_Start)), EGSState_ReturnSuccess);
    for (u32 button : {0u, 6u, 8u, 31u})
        EXPECT_EQ(state.onButtonJustPressed(button), EGSState_ReturnNA) << "button " << button;
}

// The solo song's screen shows its map itself when it serves the floor;
// the ghost module shows it by the screen's own activation.
TEST_F(GvxIngameSong, TheSoloSongShowsItsMapOnlyOnTheFloor)
{
    const std::pair<EGameModule, bool> cases[] = {
        {EGameModule_GP_Gavelox, true}, {EGameModule_GP_Ghost, false}, {EGameModule_GP_Classic, false}};
    for (const auto& [module, shown] : cases)
    {
        SCOPED_TRACE(int(module));
        m_game.setCurrentGameplayModule(module);
        QK_GS_GVX_Gameplay_Ghost screen;
        GvxBatches batches(screen, 1);
        QK_GSS_GVX_Gameplay_Ghost state;
        state.m_gameScreen = &screen;
        EXPECT_EQ(state.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(batches.shown(0), shown);
    }
}

} // namespace
