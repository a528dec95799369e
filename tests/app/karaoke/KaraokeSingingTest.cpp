// A whole song sung into the microphone: a sox recording replayed by the
// microphone stand-in, the console microphone adapter decimating it to
// 16 kHz, a cooker-made timeline of ten karaoke regions played by the
// conductor's timeline brick, and the karaoke scorer the game manager runs.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "adapters/MicAdapter_WII/MicAdapter_WII.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/singleton/Singletons.h"
#include "platform/ax/ax.h"
#include "platform/mic/mic.h"
#include "platform/os/os.h"

#include "KaraokeScoringTestSupport.h"
#include "TimelineCook.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr MusicScoreType GP = MusicScoreType_Gameplay;
// The ten entries of NOTE_PITCH, SONG_SECONDS, the brick's 48 beats and the expected points of
// 1066 and 1599 all depend on this count, so they change together.
constexpr u32 REGIONS = 10;
// Region i spans beats 4 + 4i to 7 + 4i (2 + 2i to 3.5 + 2i seconds); its
// note is sung from 2.1 + 2i to 3.3 + 2i seconds.
// The detector's default 256-sample windows find tones from G4 up within a
// fraction of a semitone.
const f32 NOTE_PITCH[REGIONS] = {392.0f, 440.0f, 493.88f, 523.25f, 587.33f,
                                 659.25f, 587.33f, 523.25f, 440.0f, 392.0f};
// The last region ends at beat 43, which is 21.5 s, so one more second of frames lets its end be
// passed and graded.
constexpr f32 SONG_SECONDS = 22.5f;

// Notes are written in seconds and blocks in beats. The two agree only while a beat lasts half a
// second: region 0 spans beats 4 to 7, or 2 to 3.5 s, around its note from 2.1 to 3.3 s.
std::string timelineSource()
{
    std::ostringstream s;
    s << "song \"Sung\"\n";
    for (u32 i = 0; i < REGIONS; ++i)
    {
        const f32 start = 2.1f + 2.0f * f32(i);
        const f32 end = 3.3f + 2.0f * f32(i);
        s << "note start=" << start << " end=" << end << " pitch=" << NOTE_PITCH[i] << " tolStart=" << start
          << " tolEnd=" << end << " tolPitchLow=0 tolPitchHigh=2000 tolSemitones=3\n";
    }
    for (u32 i = 0; i < REGIONS; ++i)
        s << "block id=\"k" << i << "\" start=" << 4 + 4 * i << " end=" << 7 + 4 * i << " model=\"KaraokeScoring\"\n";
    return s.str();
}

// The singer, recorded by sox at 48 kHz: 2 s of silence, then each note
// (times `factor`) for 1.5 s followed by 0.5 s of silence. The scorer dates
// the samples 0.1 s early, so each tone covers its note's window.
bool recordSinger(f32 factor, const std::string& out, std::string& error)
{
    std::vector<std::string> parts;
    for (u32 i = 0; i < REGIONS; ++i)
    {
        const std::string part = out + "." + std::to_string(i) + ".wav";
        std::ostringstream tone;
        // The padding makes each part exactly 2 s long, the spacing of the regions, so note i
        // starts at 2 + 2i seconds in the joined recording. With a factor of 2 the first note is
        // played at 784 Hz instead of 392.
        tone << "sox -n -r 48000 -c 1 -b 16 " << part << " synth 1.5 sine " << NOTE_PITCH[i] * factor
             << " vol 0.4 pad 0 0.5 2>/dev/null";
        if (std::system(tone.str().c_str()) != 0)
        {
            error = "sox could not make " + part;
            return false;
        }
        parts.push_back(part);
    }
    const std::string lead = out + ".lead.wav";
    std::ostringstream silence;
    silence << "sox -n -r 48000 -c 1 -b 16 " << lead << " trim 0 2.0 2>/dev/null";
    std::ostringstream join;
    // Given several inputs, sox plays them one after the other into the last name, so the order
    // here is the order in the song: 2 s of lead and ten parts of 2 s, 22 s in all.
    join << "sox " << lead;
    for (const std::string& p : parts)
        join << " " << p;
    join << " " << out << " 2>/dev/null";
    // The join reads the lead file, so it runs only if the silence was made. The intermediate
    // files are removed whatever the result.
    const bool ok = std::system(silence.str().c_str()) == 0 && std::system(join.str().c_str()) == 0;
    std::remove(lead.c_str());
    for (const std::string& p : parts)
        std::remove(p.c_str());
    if (!ok)
        error = "sox could not join the recording";
    return ok;
}

// What one rendition of the song gave.
struct Sung
{
    // At each region's end: the fire counter, the sentence's points and its votes.
    std::vector<f32> fire;
    std::vector<s32> points;
    std::vector<s32> votes;
    // Taken from the event log, so a sentence without a grade adds no entry and an index here need
    // not be a region number.
    std::vector<s32> grades;
    // Also the running total while the song plays: the next sentence's points are the difference
    // from it.
    s32 songPoints = 0;
    // Frames, by song time, that sent no volume event or more than one.
    std::vector<f32> framesWithoutOneVolume;
    std::vector<f32> framesTooEarlyWithVolume;
};

class KaraokeSinging : public QANTest::ConductorFixture
{
protected:
    KaraokeSinging()
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        // The scene and the actor register with the ID server from this thread, so the thread gets
        // its engine index before the server is built.
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
    }
    ~KaraokeSinging() override
    {
        // A negative index stands for a thread that had none, so it is unregistered rather than
        // given a number back.
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    void SetUp() override
    {
        m_clock = os::getClockMode();
        // Song time moves only when sing advances the clock, which ties each frame to an exact
        // position in the recording.
        os::setClockMode(os::ClockMode_FixedStep);
        ax::init(ax::MAX_VOICES, nullptr);
        m_previousMic = Singletons::get()->m_MicAdapter;
        m_previousEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_EventManager = &m_events;
        m_log.listenOn(m_events);
    }
    void TearDown() override
    {
        // The fixture's event manager and log outlive this call, but the singletons must stop
        // pointing at them before the fixture goes.
        m_events.unregisterListener(&m_log);
        Singletons::get()->m_EventManager = m_previousEvents;
        Singletons::get()->m_MicAdapter = m_previousMic;
        ax::quit();
        nmic::hostUseNull();
        os::setClockMode(m_clock);
    }

    // Plays the cooked song once with the microphone back end already chosen.
    Sung sing(const QANTools::TimelineFile& file)
    {
        Sung out;
        // One fixture serves all the renditions, so the events of the previous one are dropped
        // first.
        m_log.clear();
        MicAdapter_WII mic;
        Singletons::get()->m_MicAdapter = &mic;
        mic.init();
        // The microphone starts before the song; its recording runs from then.
        os::Tick t0 = 0;
        // Zero means not started yet. Each failed pass moves the clock 30 ms, so the wait ends
        // after at most 300 ms of simulated time.
        for (u32 pass = 0; pass < 10 && !t0; ++pass)
        {
            mic.Mic();
            if (nmic::hostIsStarted(0))
                t0 = os::getTime();
            else
                os::advanceClock(os::millisecondsToTicks(30));
        }
        // The fatal ASSERT macros need a function returning void, so sing can only record failures
        // and go on.
        EXPECT_NE(t0, 0) << "the microphone never started";
        EXPECT_EQ(m_log.microphone, std::vector<s32>{1});

        // Must exist before the component loads, and is destroyed only after the game and the
        // actor's components are gone.
        QK_TimelineManager::create();
        World world;
        Actor actor;
        auto* scene = new (MemoryId::mId_Scene) Scene();
        scene->registerInIdServer();
        world.addScene(scene);
        actor.registerInIdServer();
        actor.setScene(scene);
        auto* component = static_cast<QK_Timeline_Component*>(file.timeline->createComponent());
        component->setTemplate(file.timeline);
        component->setActor(&actor);
        actor.AddComponent(component, 0);
        component->onActorLoaded(HotReloadType(0));
        component->onFinalizeLoad();

        MusicTrackData track;
        // Sixty beats give 30 s of markers, beyond the 45 beats that the frames below reach.
        QANTest::halfSecondBeats(track, 60);
        m_tracks->m_metronome[GP].m_trackData = &track;
        addClock(GP, 0, 0);
        const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
        BrickDescriptor d;
        d.m_absoluteStartBeat = 0;
        d.m_localStartBeat = 0;
        // 48 beats are 24 s, so the brick is still playing when the last region ends at beat 43.
        d.m_duration = 48;
        d.m_prefetchDuration = 0;
        m_conductor.addBrick<QK_TimelineBrick>(GP, block, d)->init(scene->getRef(), TimelineItemType_EventKaraoke);

        {
            // The inner scope destroys the game, and the scorer with it, while the timeline, the
            // track and the microphone it uses still exist.
            QK_GameManager game;
            // Must match the song name in timelineSource, since the scorer finds the reference
            // notes through it.
            game.setCurrentSongMapName(String8("Sung"));
            game.init();
            QK_KaraokeScoringManager& karaoke = *QK_KaraokeScoringManager::get();
            s32 ended = 0;
            const u32 frames = u32(SONG_SECONDS * 60.0f);
            for (u32 frame = 1; frame <= frames; ++frame)
            {
                // Each frame's time is computed from t0, not added to the last, so the rounding of
                // a sixtieth of a second never builds up. The 64-bit product is taken before the
                // division to keep its precision.
                const os::Tick now = t0 + os::Tick(u64(frame) * os::TIMER_CLOCK / 60);
                os::advanceClock(now - os::getTime());
                // The adapter runs after the clock has moved and before the game updates, so the
                // scorer finds this frame's samples waiting.
                mic.Mic();
                const f32 songTime = f32(os::ticksToSeconds(now - t0));
                setBeat(GP, songTime * 2.0f);
                const size_t volumes = m_log.volumes.size();
                game.update(1.0f / 60.0f);
                const size_t sent = m_log.volumes.size() - volumes;
                // The scorer feeds nothing until the song time, less its
                // 0.1 s, is past 0; from then on every frame.
                if (songTime > 0.11f && sent != 1)
                    out.framesWithoutOneVolume.push_back(songTime);
                // Frame 6 falls at 0.1 s, where rounding may decide either way. The limits of 0.09
                // and 0.11 leave it unjudged, while frames 5 (0.083 s) and 7 (0.117 s) are
                // checked.
                if (songTime < 0.09f && sent != 0)
                    out.framesTooEarlyWithVolume.push_back(songTime);
                // Regions end two seconds apart, so a change means one sentence has just been
                // graded and the evaluator still holds its votes.
                if (karaoke.getRegionsEnded() != ended)
                {
                    ended = karaoke.getRegionsEnded();
                    const KaraokeScoring::KaraokeEvaluator& e = karaoke.getEvaluator();
                    out.fire.push_back(karaoke.getOnFireCounter());
                    // After six perfect sentences the total is 6929; less the 5330 held before,
                    // the sixth gave 1599.
                    out.points.push_back(karaoke.getSongPoints() - out.songPoints);
                    out.votes.push_back(e.getVotesForX() + e.getVotesForOK() + e.getVotesForGood() +
                                        e.getVotesForPerfect());
                    out.songPoints = karaoke.getSongPoints();
                }
            }
            EXPECT_EQ(karaoke.getRegionsStarted(), s32(REGIONS));
            EXPECT_EQ(karaoke.getRegionCount(), REGIONS);
            EXPECT_NEAR(karaoke.getSentenceValue(), 1066.64f, 0.01f);
            // Comes after the region checks, because a reset forgets the regions.
            karaoke.reset();
        }
        out.grades = m_log.grades;
        EXPECT_EQ(QK_KaraokeScoringManager::get(), nullptr);

        m_conductor.removeBlock(GP, block);
        m_conductor.removeBlock(GP, m_clockBlock);
        // The metronome points at the local track, so it is cleared before the function returns.
        m_tracks->m_metronome[GP] = MusicTrackMetronome();
        actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
        mic.destroy();
        return out;
    }

    s32 m_previousIndex = -1;
    std::unique_ptr<IdServer> m_ids;
    os::ClockMode m_clock = os::ClockMode_RealTime;
    QANTest::KaraokeEventLog m_log;
    EventManager m_events;
    MicAdapter* m_previousMic = nullptr;
    EventManager* m_previousEvents = nullptr;
};

TEST_F(KaraokeSinging, EverySentenceOfASongSungInTuneIsPerfectAndSilenceScoresNothing)
{
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTimeline(timelineSource(), QANTools::TimelineForm::Cooked, bytes, error)) << error;
    QANTools::TimelineFile file = QANTools::readTimeline(bytes.data(), u32(bytes.size()), QANTools::TimelineForm::Cooked);
    ASSERT_NE(file.timeline, nullptr);
    ASSERT_EQ(file.timeline->m_karaokeScoringData.m_vect.size(), REGIONS);

    struct Rendition
    {
        const char* name;
        f32 factor; // 0: the silent microphone
        bool perfect;
    };
    const Rendition renditions[] = {
        {"in tune", 1.0f, true},
        {"an octave high", 2.0f, true},
        {"silent", 0.0f, false},
    };
    for (const Rendition& r : renditions)
    {
        SCOPED_TRACE(r.name);
        if (r.factor > 0.0f)
        {
            const std::string wav = testing::TempDir() + "karaoke_singer.wav";
            ASSERT_TRUE(recordSinger(r.factor, wav, error)) << error;
            ASSERT_TRUE(nmic::hostUseFile(wav, &error)) << error;
            // The file is gone before sing plays it, so the back end must not need to open it by
            // name again.
            std::remove(wav.c_str());
        }
        else
        {
            nmic::hostUseSilence();
            // The silent microphone is plugged in, so it still starts and a volume event is still
            // expected each frame; what is tested is silence, not a missing microphone.
            nmic::hostPlug(0, true);
        }
        const Sung sung = sing(file);

        // Fatal, because the loops below index these lists by region; points and votes grow
        // together with fire.
        ASSERT_EQ(sung.fire.size(), REGIONS);
        // The first entry is read only when the expectation fails, that is when the list has one.
        EXPECT_TRUE(sung.framesWithoutOneVolume.empty()) << "first at " << sung.framesWithoutOneVolume[0];
        EXPECT_TRUE(sung.framesTooEarlyWithVolume.empty());
        if (r.perfect)
        {
            EXPECT_EQ(sung.grades, std::vector<s32>(REGIONS, KaraokeScoring::EKaraokeScore_Perfect));
            s32 total = 0;
            for (u32 i = 0; i < REGIONS; ++i)
            {
                EXPECT_FLOAT_EQ(sung.fire[i], f32(i + 1)) << "sentence " << i;
                // From the sixth sentence on the counter stood at 5 before it.
                EXPECT_EQ(sung.points[i], i < 5 ? 1066 : 1599) << "sentence " << i;
                EXPECT_GE(sung.votes[i], 4) << "sentence " << i;
                total += sung.points[i];
            }
            // Five sentences at 1066 and five at 1599 make 13325.
            EXPECT_EQ(sung.songPoints, total);
        }
        else
        {
            EXPECT_TRUE(sung.grades.empty());
            EXPECT_EQ(sung.songPoints, 0);
            for (u32 i = 0; i < REGIONS; ++i)
            {
                // Without votes there is no grade, so the fire counter stays where it started.
                EXPECT_EQ(sung.votes[i], 0) << "sentence " << i;
                EXPECT_EQ(sung.fire[i], 0.0f) << "sentence " << i;
            }
        }
    }
    // Each rendition creates its component from this file's timeline, so the file is released only
    // after the last one.
    QANTools::destroyTimelineFile(file);
}

} // namespace
