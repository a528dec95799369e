// A whole song's moves rated from a replayed remote session: two players
// dance a cooker-made three-move timeline whose classifiers the classifier
// tool trained, through the remote stand-in, the console input adapter, the
// conductor's timeline brick, the move interface and the motion-scoring
// adapter. Each player gets one rating per move, and each rating is the one
// the library gives when fed the same samples by hand.

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "adapters/Adapter_Gesture_Kinetra/GestureAdapter_Kinetra.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/remote.h"
#include "tools/kntclassifier/ClassifierScoring.h"

#include "TimelineCook.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr MusicScoreType GP = MusicScoreType_Gameplay;
constexpr u32 FRAMES = 170;
// The score moves a tenth of a beat a frame; the timeline starts at beat 2.
constexpr f32 BEATS_PER_FRAME = 0.1f;
constexpr s32 TIMELINE_START = 2;

// Classifiers are files the resource loader hands over; here each move's
// resource stands for a classifier the test made.
class ClassifierTableAdapter : public GestureAdapter_Kinetra
{
public:
    using GestureAdapter_Kinetra::startGestureCapture;
    void startGestureCapture(u64 device, const MoveGestureResource& resource) override
    {
        const std::vector<u8>& bytes = classifiers.at(&resource);
        startGestureCapture(device, bytes.data(), u32(bytes.size()));
    }
    std::map<const MoveGestureResource*, std::vector<u8>> classifiers;
};

// Player 0 swings the remote in a figure that never quite repeats (the moves
// are trained on it); player 1 dances a lazier, late copy of it.
std::string sessionScript()
{
    std::ostringstream s;
    s << "rate 200 60\nframe 0: remote 0 connect; remote 1 connect\n";
    auto figure = [](f64 t, f64 amplitude) {
        std::ostringstream a;
        a << amplitude * std::sin(4.0 * t + 1.5 * t * t) << " " << amplitude * 0.8 * std::cos(3.0 * t + t * t) << " "
          << 1.0 + amplitude * 0.5 * std::sin(6.0 * t - 0.5 * t * t);
        return a.str();
    };
    for (u32 f = 0; f < FRAMES; ++f)
    {
        const f64 t = f64(f) / 60.0;
        s << "frame " << f << ": remote 0 accel " << figure(t, 1.0) << "; remote 1 accel " << figure(t - 0.1, 0.7)
          << "\n";
    }
    s << "end " << FRAMES << "\n";
    return s.str();
}

// The remote script tool's own conversion, run as the program.
bool runRemoteScriptTool(const std::string& script, const std::string& out)
{
    const std::string source = out + ".txt";
    std::ofstream(source) << script;
    const std::string command = std::string(QK_REMOTE_SCRIPT_TOOL) + " " + source + " " + out;
    const int rc = std::system(command.c_str());
    std::remove(source.c_str());
    return rc == 0;
}

struct MoveSpan
{
    std::string name;
    MoveClip* clip = nullptr;
    u32 beginFrame = 0;
    u32 endFrame = 0;
    f32 startBeat = 0.0f;
    bool ended = false;
};

// Logs when each move begins and ends, with the score's beat then.
class SpanLog : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        const f32 beat = Conductor::getptr()->getCurrentAbsoluteFBeat(GP);
        if (auto* b = DynamicCast<QK_EventMoveClip_Begin>(event))
            spans.push_back({b->m_moveClip->m_moveName.cStr(), b->m_moveClip, *frame, 0, beat, false});
        else if (auto* e = DynamicCast<QK_EventMoveClip_End>(event))
            for (MoveSpan& span : spans)
                if (span.clip == e->m_moveClip && !span.ended)
                {
                    span.endFrame = *frame;
                    span.ended = true;
                }
    }
    String8 getListenerName() const override { return String8("SpanLog"); }
    const u32* frame = nullptr;
    std::vector<MoveSpan> spans;
};

struct Rated
{
    u32 frame;
    const MoveClip* clip;
    QK_PlayerId player;
    f32 rating, energy, factor;
};

class RatingLog : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (auto* e = DynamicCast<QK_EventMoveFeedback>(event))
            rated.push_back({*frame, e->m_feedback->m_moveClip, e->m_feedback->m_playerId, e->m_feedback->m_feedback,
                             e->m_feedback->m_energy, e->m_feedback->m_energyFactor});
    }
    String8 getListenerName() const override { return String8("RatingLog"); }
    const u32* frame = nullptr;
    std::vector<Rated> rated;
};

class MoveReplay : public QANTest::ConductorFixture
{
protected:
    MoveReplay()
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
    }
    ~MoveReplay() override
    {
        m_actor.ClearComponents(1, 0);
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    s32 m_previousIndex = -1;
    std::unique_ptr<IdServer> m_ids;
    World m_world;
    Actor m_actor;
};

TEST_F(MoveReplay, EachPlayerGetsTheLibrarysRatingOfEachMoveTheFrameItEnds)
{
    // The session, made by the tool and read back as the stand-in replays it.
    const std::string path = testing::TempDir() + "move_replay.qkrr";
    ASSERT_TRUE(runRemoteScriptTool(sessionScript(), path));
    remote::Recording recording;
    remote::RecordingError recordingError;
    ASSERT_TRUE(remote::loadRecordingFile(path.c_str(), recording, recordingError));
    ASSERT_EQ(recording.frames.size(), FRAMES);

    // Three moves of coach 0, the first two back to back.
    std::vector<u8> timelineBytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTimeline(R"(song "Replay"
layer id=1 name="Moves1"
move name="m1" layer=1 start=1 end=5
move name="m2" layer=1 start=5 end=9
move name="m3" layer=1 start=10 end=13
)",
                                       QANTools::TimelineForm::Cooked, timelineBytes, error))
        << error;
    QANTools::TimelineFile file =
        QANTools::readTimeline(timelineBytes.data(), u32(timelineBytes.size()), QANTools::TimelineForm::Cooked);
    ASSERT_NE(file.timeline, nullptr);

    // Each move's classifier trained on player 0's samples over about the
    // time the move plays (judged a fifth of a beat late).
    ClassifierTableAdapter adapter;
    adapter.init();
    std::vector<std::unique_ptr<MoveGestureResource>> resources;
    std::map<const MoveClip*, std::vector<u8>> classifierOf;
    for (MoveClip* clip : file.timeline->m_moves)
    {
        const f32 seconds = (clip->getEndPosition() - clip->getStartPosition()) / BEATS_PER_FRAME / 60.0f;
        const f64 start = (f64(clip->getStartPosition()) + TIMELINE_START + 0.2) / BEATS_PER_FRAME / 60.0;
        kntclassifier::ClassifierDescription d;
        d.duration = seconds;
        d.mask = (1ull << 50) | (1ull << 51) | (1ull << 52) | (1ull << 56) | (1ull << 61);
        d.measuredEnergies = true;
        std::vector<kntclassifier::MoveReading> readings;
        ASSERT_TRUE(kntclassifier::readingsFromRecording(recording, 0, start, seconds, readings, error)) << error;
        kntclassifier::ClassifierDescription trained;
        ASSERT_TRUE(kntclassifier::trainClassifier(d, readings, trained, error)) << error;
        ASSERT_EQ(trained.low, -1.0f);
        ASSERT_EQ(trained.high, -1.0f);
        std::vector<u8> bytes;
        ASSERT_TRUE(kntclassifier::writeClassifier(trained, bytes, error)) << error;
        resources.push_back(std::make_unique<MoveGestureResource>(Path("moves/replay.msm")));
        adapter.classifiers[resources.back().get()] = bytes;
        classifierOf[clip] = bytes;
        clip->m_moveGestureResourceID = ResourceID(resources.back().get());
    }

    // The scene playing the timeline on the gameplay score.
    QK_TimelineManager::create();
    auto* scene = new (MemoryId::mId_Scene) Scene();
    scene->registerInIdServer();
    m_world.addScene(scene);
    m_actor.registerInIdServer();
    m_actor.setScene(scene);
    auto* component = static_cast<QK_Timeline_Component*>(file.timeline->createComponent());
    component->setTemplate(file.timeline);
    component->setActor(&m_actor);
    m_actor.AddComponent(component, 0);
    component->onActorLoaded(HotReloadType(0));
    component->onFinalizeLoad();
    MusicTrackData track;
    for (u32 beat = 0; beat <= 40; ++beat)
        track.m_structure.m_markers.push_back(beat * 24000u);
    m_tracks->m_metronome[GP].m_trackData = &track;
    addClock(GP, 0, 0);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    BrickDescriptor d;
    d.m_absoluteStartBeat = TIMELINE_START;
    d.m_localStartBeat = 0;
    d.m_duration = 32;
    d.m_prefetchDuration = TIMELINE_START;
    m_conductor.addBrick<QK_TimelineBrick>(GP, block, d)->init(scene->getRef(), TimelineItemType_Move);

    // Two players dancing coach 0, each with his remote; the rules that
    // would bend the library's score are off.
    remote::Config config;
    config.source = remote::Source_File;
    config.replayPath = path;
    ASSERT_TRUE(remote::init(config, &error)) << error;
    static constexpr s64 base = s64(os::TIMER_CLOCK) * 1000;
    s64 ticks = base;
    u32 frame = 0;
    std::vector<f32> beats;
    std::vector<std::size_t> batchSizes[2];
    f32 workoutTotals[2] = {}, songTotals[2] = {};
    SpanLog spans;
    RatingLog ratings;
    spans.frame = &frame;
    ratings.frame = &frame;
    {
        SystemAdapter_WII system([](void* c) { return *static_cast<s64*>(c); }, &ticks);
        InputAdapter_WII input;
        input.initialize();
        QK_GameManagerConfig_Template gameConfig;
        gameConfig.m_scoringParams.m_useBonusMalus = 0;
        // The workout counts every move as it is rated, in any mode.
        gameConfig.m_sweatCaloriesPerSecond = 0.1f;
        gameConfig.m_sweatMetValue = 8.0f;
        gameConfig.m_sweatMagicMult = 1.5f;
        gameConfig.m_sweatMagicAdd = 0.2f;
        QK_GameModulesManager::create();
        QK_GameManager game;
        game.setConfigTemplate(&gameConfig);
        game.init();
        ASSERT_NE(QK_SweatManager::getptr(), nullptr) << "made by the game manager's start-up";
        QK_SweatManager::getptr()->selectMetFromModeFree(nullptr, SongGameMode_Sweat);
        // A song is danced: a player whose remote is not there yet keeps
        // his coach. (The module manager starts in the main menu.)
        QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Classic;
        game.connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
        game.connectPlayer(QK_Player(PLAYER_1, COACH_0, 1, false));
        QK_TimelineManager::get()->registerEvent(QK_EventMoveClip_Begin::GetClassCRCStatic(), &spans);
        QK_TimelineManager::get()->registerEvent(QK_EventMoveClip_End::GetClassCRCStatic(), &spans);
        QK_MoveInterface::get()->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), &ratings);

        for (frame = 0; frame < FRAMES; ++frame)
        {
            ticks = base + s64(f64(frame) / 60.0 * f64(os::TIMER_CLOCK));
            input.updateAllInputState();
            for (u32 pad = 0; pad < 2; ++pad)
            {
                vector<Vec3d> batch;
                input.getInputAccelsBatch(pad, batch);
                batchSizes[pad].push_back(batch.size());
            }
            setBeat(GP, BEATS_PER_FRAME * f32(frame));
            game.update(1.0f / 60.0f);
            beats.push_back(m_conductor.getCurrentAbsoluteFBeat(GP));
        }
        QK_TimelineManager::get()->unregisterListener(&spans);
        for (u32 pad = 0; pad < 2; ++pad)
        {
            workoutTotals[pad] = QK_SweatManager::getptr()->getEnergyTotal(QK_PlayerId(pad));
            songTotals[pad] = QK_SweatManager::getptr()->getEnergyTotalMap(QK_PlayerId(pad));
        }
    }
    QK_GameModulesManager::destroy();
    remote::shutdown();
    std::remove(path.c_str());

    ASSERT_EQ(spans.spans.size(), 3u);
    ASSERT_EQ(ratings.rated.size(), 6u);
    // The classifier tool's own defaults are the game's: the trained
    // classifiers leave both thresholds at -1, so they decide every score.
    const kntclassifier::ScoreOptions options;
    const ScoringParams game;
    EXPECT_EQ(options.defaultLow, game.m_defaultDistanceLowThreshold);
    EXPECT_EQ(options.defaultHigh, game.m_defaultDistanceHighThreshold);
    EXPECT_EQ(options.directionTolerance, game.m_partsDirectionNotSureTolerance);
    EXPECT_EQ(options.shakeRatio, game.m_autoCorrelationDetectionThreshold);
    u32 index = 0;
    bool someRated = false, playersDiffer = false;
    for (const MoveSpan& span : spans.spans)
    {
        ASSERT_TRUE(span.ended) << span.name;
        // The first frame whose beat, less the judging latency, passed the
        // move's end (timeline beat + 2 on the score).
        const f32 endBeat = span.clip->getEndPosition() + f32(TIMELINE_START) + QK_TimelineBrick::getMoveLatency();
        EXPECT_GT(beats[span.endFrame], endBeat - 1e-4f) << span.name;
        EXPECT_LE(beats[span.endFrame - 1], endBeat + 1e-4f) << span.name;
        f32 got[2] = {};
        for (u32 pad = 0; pad < 2; ++pad, ++index)
        {
            const Rated& r = ratings.rated[index];
            EXPECT_EQ(r.frame, span.endFrame) << span.name;
            EXPECT_EQ(r.clip, span.clip);
            EXPECT_EQ(r.player, QK_PlayerId(pad));
            // The samples of each frame from the begin to the one before the
            // end, with the progress of that frame's beat spread over them.
            std::vector<kntclassifier::MoveReading> readings;
            const f32 length = span.clip->getEndPosition() - span.clip->getStartPosition();
            f32 last = 0.0f;
            for (u32 f = span.beginFrame; f < span.endFrame; ++f)
            {
                // The remote counts as connected half a second after it came:
                // by then the adapter reads each frame of the session whole.
                EXPECT_EQ(batchSizes[pad][f], recording.frames[f].remotes[pad].samples.size()) << "frame " << f;
                const f32 progress = (beats[f] - span.startBeat) / length;
                const std::vector<remote::AccelSample>& samples = recording.frames[f].remotes[pad].samples;
                const u32 n = u32(samples.size());
                for (u32 i = 0; i < n; ++i)
                    readings.push_back({last + (progress - last) * f32(i) / f32(n), samples[i].x, samples[i].y,
                                        samples[i].z});
                if (n)
                    last = progress;
            }
            kntclassifier::ScoreReport report;
            ASSERT_TRUE(kntclassifier::scoreReadings(classifierOf[span.clip], readings, options, report, error))
                << error;
            // Without bonus and malus, and with no direction penalties, only
            // the missed-move floor and the shake rule bend the score.
            f32 expected = std::clamp(report.score, 0.0f, 1.0f);
            if (expected < 0.25f || report.shakeTime >= 0.0f)
                expected = 0.0f;
            EXPECT_FLOAT_EQ(r.rating, expected) << span.name << " player " << pad;
            EXPECT_FLOAT_EQ(r.energy, std::max(report.energyAmount, 0.0f)) << span.name << " player " << pad;
            EXPECT_FLOAT_EQ(r.factor, std::max(report.energyFactor, 0.0f)) << span.name << " player " << pad;
            got[pad] = r.rating;
            someRated = someRated || r.rating > 0.0f;
        }
        playersDiffer = playersDiffer || got[0] != got[1];
    }
    EXPECT_TRUE(someRated) << "a session rated all zero shows nothing";

    // Each player's calories: every rating he got, counted from its energy,
    // its factor and its move's length on the track's beat map.
    for (u32 pad = 0; pad < 2; ++pad)
    {
        f32 expected = 0.0f;
        for (const Rated& r : ratings.rated)
            if (r.player == QK_PlayerId(pad))
            {
                const f32 factor = r.energy >= ScoringParams().m_noMovePenaltyEnergyAmountCeil ? std::min(r.factor, 3.0f) : 0.0f;
                const f32 seconds = track.m_structure.convertBeatToTime(r.clip->getEndPosition() - r.clip->getStartPosition());
                expected += std::fmaf(1.5f, 8.0f * (factor * (0.1f * seconds)), 0.2f);
            }
        EXPECT_EQ(workoutTotals[pad], expected) << "player " << pad;
        EXPECT_EQ(songTotals[pad], expected) << "player " << pad;
        EXPECT_GT(expected, 3 * 0.2f) << "some move burned more than the addend";
    }
    EXPECT_TRUE(playersDiffer);

    for (MoveClip* clip : file.timeline->m_moves)
        clip->m_moveGestureResourceID = ResourceID();
    m_actor.ClearComponents(1, 0);
    QK_TimelineManager::destroy();
    QANTools::destroyTimelineFile(file);
}

} // namespace
