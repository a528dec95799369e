// Music segments on the mixer stand-in: a track file made from a sox sine by
// the project's cooker, loaded through the resource manager, streamed from
// the disc stand-in on the sound adapter's streaming thread and played on a
// streamed voice whose audio callback the test drives frame by frame.

#include "AuloWriter.h"
#include "SoundDisc.h"
#include "WavReader.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Routing/Volume.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackDataProvider.h"
#include "engine/sound/musictrack/MusicTrackInstance.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "engine/sound/musictrack/MusicTrackResource.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/AxDsp.h"
#include "platform/ax/ax.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;
using QANTest::SoundDisc;

namespace
{

constexpr const char* kTrackPath = "world/songs/tune.aulo";
// Two beats a second: a beat is 24000 48 kHz samples.
constexpr u32 kBeatSamples = 24000;

std::vector<u8> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// Ten seconds made by sox at the track rate: a 440 Hz sine on the left,
// white noise on the right (the same noise every run), read back by the
// cooker's WAV reader.
aulocook::PcmWave soxSine(const std::filesystem::path& folder)
{
    const std::string wav = (folder / "sine.wav").string();
    const std::string command = "sox -R -n -r 32000 -c 2 -b 16 '" + wav + "' synth 10 sine 440 whitenoise vol 0.25 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    aulocook::PcmWave wave;
    std::string error;
    EXPECT_TRUE(aulocook::readWav(readBytes(wav), wave, error)) << error;
    return wave;
}

class MusicTrackStage : public SoundDisc
{
protected:
    void SetUp() override
    {
        SoundDisc::SetUp();
        if (HasFatalFailure())
            return;
        os::setClockMode(os::ClockMode_FixedStep);
        ax::setCapture(true);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
        MusicTrackResource::registerResourceClass();
        m_resources = std::make_unique<ResourceManager>();
        m_resources->launchAsyncLoad();

        const aulocook::PcmWave source = soxSine(m_root);
        ASSERT_EQ(source.samples.size(), 2u * 320000u);
        m_cooked = aulocook::cookAdpcm(source, true, {}, 3);
        writeCooked(kTrackPath, m_cooked);
        aulocook::PcmWave decoded;
        aulo::BinWaveData reference(aulo::MemoryBlock::standard);
        ASSERT_NO_FATAL_FAILURE(decodeCooked(m_cooked, reference, decoded));
        m_decoded = decoded.samples;

        for (u32 i = 0; i < 64; ++i)
            m_data.m_structure.m_markers.push_back(i * kBeatSamples);
        m_data.m_structure.m_signatures.push_back({0, 4});
        m_data.m_path = Path(kTrackPath);
        m_manager = std::make_unique<MusicTrackManager>();
        m_manager->init(m_thread);
        ax::takeMainCapture();
    }

    void TearDown() override
    {
        m_manager.reset();
        if (m_resources)
        {
            for (int i = 0; i < 3; ++i)
            {
                m_resources->synchronize(0.016f);
                m_resources->waitUntilIdle(10000);
            }
            m_resources->stopAsyncLoad(0);
            m_resources.reset();
        }
        ax::closeOutput();
        ax::setCapture(false);
        os::setClockMode(os::ClockMode_RealTime);
        SoundDisc::TearDown();
    }

    void writeCooked(const char* path, const std::vector<u8>& bytes)
    {
        const Path cooked = m_server.getCookedName(Path(path), 1);
        const std::filesystem::path file = m_root / "data" / cooked.toString8().cStr();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Reads (and the cancels and closes of pauses, seeks and discards) land
    // before the frame goes on, as a steady disc delivers them.
    void settleReads()
    {
        for (int i = 0; i < 3000; ++i)
        {
            bool inFlight = m_manager->getPrefetchManager().isBusy();
            for (u32 id : m_ids)
                if (MusicTrackInstance* instance = m_manager->getInstance(id))
                    inFlight = inFlight || instance->getDataProvider().getStreamer().hasRequestInFlight();
            if (!inFlight)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_manager->update(0.0f);
        }
    }

    // One engine frame: resources, the manager's update, then 16.7 ms of mix.
    void frame()
    {
        m_resources->synchronize(1.0f / 60.0f);
        m_manager->update(1.0f / 60.0f);
        settleReads();
        os::advanceClock(os::microsecondsToTicks(16667));
        // 3 ms mixer frames: 50 of them every 9 engine frames.
        ASSERT_TRUE(ax::runFrames((m_frame + 1) * 50 / 9 - m_frame * 50 / 9));
        ++m_frame;
    }

    u32 prepare(u32 absoluteBeat, f32 startBeat, f32 endBeat, f32 fade = 0.0f)
    {
        const u32 id = m_manager->prepare(0, &m_data, absoluteBeat, startBeat, endBeat, fade, false, &m_owner, String8());
        EXPECT_NE(id, MusicTrackManager::INVALID_ID);
        m_ids.push_back(id);
        return id;
    }

    // The resource loads on the loader thread, the first data on the streaming one.
    bool waitReady(u32 id)
    {
        for (int i = 0; i < 2000 && !m_manager->isReadyToStart(id); ++i)
        {
            m_resources->synchronize(0.016f);
            m_resources->waitUntilIdle(1000);
            m_manager->update(0.0f);
            settleReads();
        }
        return m_manager->isReadyToStart(id);
    }

    // What a voice plays from the ADPCM frame `first` on: the data decoded
    // with each channel's header history, as a voice started there does.
    std::vector<s16> decodeFrom(u32 first, u32 frameCount) const
    {
        aulocook::MemoryStream whole(m_cooked);
        aulo::BinWaveData wave(aulo::MemoryBlock::standard);
        std::vector<s16> out;
        if (!wave.read(whole))
            return out;
        const u8* data = wave.getChunkData("datS");
        std::vector<s16> channel[2];
        for (u32 c = 0; c < 2; ++c)
        {
            aulo::DSPADPCM dsp{};
            if (!aulo::readDspAdpcm(wave.getChunkData(c ? "dspR" : "dspL"), wave.getChunkSize(c ? "dspR" : "dspL"), dsp))
                return out;
            s16 coefs[16];
            for (u32 i = 0; i < 16; ++i)
                coefs[i] = s16(dsp.coef[i]);
            s16 h1 = s16(dsp.yn1), h2 = s16(dsp.yn2);
            for (u32 f = first; f < first + frameCount && (f + 1) * 16 <= wave.getChunkSize("datS"); ++f)
            {
                s16 pcm[14];
                ax::dsp::decodeAdpcmFrame(data + (f * 2 + c) * 8, coefs, h1, h2, pcm);
                channel[c].insert(channel[c].end(), pcm, pcm + 14);
            }
        }
        for (size_t i = 0; i < channel[0].size(); ++i)
        {
            out.push_back(channel[0][i]);
            out.push_back(channel[1][i]);
        }
        return out;
    }

    MusicTrackInstance& instance(u32 id) { return *m_manager->getInstance(id); }
    static f32 linear(f32 dB) { return aulo::Volume::getLinearVolumeFromDecibelVolume(dB); }

    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<MusicTrackManager> m_manager;
    std::vector<u8> m_cooked;
    std::vector<s16> m_decoded;
    MusicTrackData m_data;
    std::vector<u32> m_ids;
    const int m_owner = 0;
    u32 m_frame = 0;
};

// Frames of the capture (stereo pairs) from the first one that is not silent.
std::vector<s16> fromFirstSound(const std::vector<s16>& capture)
{
    size_t lead = 0;
    while (lead + 1 < capture.size() && capture[lead] == 0 && capture[lead + 1] == 0)
        lead += 2;
    return std::vector<s16>(capture.begin() + std::ptrdiff_t(lead), capture.end());
}

} // namespace

// The track is the game's clock: each frame the metronome carries the beat
// of the position the audio callback reported last, 0.1 s ahead, and the
// position is the voice's own turned into 48 kHz samples. What is heard is
// the file's decode, up to the segment's end, where the track stops.
TEST_F(MusicTrackStage, ASegmentPublishesTheCallbacksPositionAndPlaysTheFileToItsEnd)
{
    const u32 id = prepare(0, 0.0f, 8.0f);
    ASSERT_TRUE(waitReady(id));
    EXPECT_FALSE(m_manager->isPlaying(0)) << "ready, not started";
    EXPECT_EQ(instance(id).getWaveEndSample(), 480018u) << "320012 samples at 32 kHz";
    m_manager->resume(0);
    EXPECT_TRUE(m_manager->isPlaying(0));

    s32 last = -1;
    u32 frames = 0;
    while (m_manager->isPlaying(0) && frames < 600)
    {
        ASSERT_NO_FATAL_FAILURE(frame());
        ++frames;
        m_manager->update(0.0f);
        if (!m_manager->isPlaying(0))
            break;
        const SynchronizationData latest = instance(id).getLatest();
        EXPECT_EQ(u64(latest.m_samplePosition), instance(id).getVoice().getSamplePosition() * 48000 / 32000);
        EXPECT_FLOAT_EQ(m_manager->getMetronome(0).m_beat,
                        m_data.m_structure.convertSampleToBeat(latest.m_samplePosition + 4800));
        EXPECT_GT(latest.m_samplePosition, last) << "frame " << frames;
        last = latest.m_samplePosition;
    }
    // Four seconds are 240 frames, give or take the callback's granularity.
    EXPECT_NEAR(double(frames), 240.0, 3.0);
    EXPECT_GE(instance(id).getLatest().m_samplePosition, s32(8 * kBeatSamples));
    EXPECT_TRUE(instance(id).hasPassedEnd());
    EXPECT_EQ(m_manager->getMetronome(0).m_userData, &m_owner);

    const std::vector<s16> heard = fromFirstSound(ax::takeMainCapture());
    const size_t segment = 2 * 128000; // four seconds of stereo frames
    ASSERT_GE(heard.size(), segment - 2 * 960);
    const size_t compared = std::min(heard.size(), segment - 2 * 960);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + std::ptrdiff_t(compared), m_decoded.begin()))
        << "what is heard is the file from its start";
    size_t loudAfterEnd = 0;
    for (size_t i = segment + 2 * 480; i < heard.size(); ++i)
        loudAfterEnd += heard[i] != 0;
    EXPECT_EQ(loudAfterEnd, 0u) << "silent past the segment's end";

    m_manager->discard(id);
    for (int i = 0; i < 200 && !m_manager->isDiscarded(id); ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_TRUE(m_manager->isDiscarded(id));
    m_manager->release(id);
    EXPECT_EQ(m_manager->getMetronome(0).m_userData, nullptr);
}

// Two segments back to back: the second one's voice is started from the
// audio callback when the first reaches its end less the fade, less one; over
// the fade the two gains are the square roots of complementary ramps, and
// the mix goes on without a gap or a doubling. The second segment starts at
// the file's first sample, beat 1 less its half-second fade.
TEST_F(MusicTrackStage, BackToBackSegmentsCrossFadeFromTheCallback)
{
    const u32 fade = kBeatSamples; // half a second
    const u32 first = prepare(0, 0.0f, 8.0f);
    const u32 second = prepare(8, 1.0f, 5.0f, 0.5f);
    ASSERT_TRUE(waitReady(first));
    ASSERT_TRUE(waitReady(second));
    EXPECT_EQ(instance(second).getStartSamplePosition(), 0) << "the fade-in comes before beat 1";
    EXPECT_EQ(instance(first).getEndFade(), fade);
    const s32 syncAt = s32(8 * kBeatSamples - fade - 1);

    m_manager->resume(0);
    EXPECT_EQ(instance(second).getState(), MusicTrackState_Ready) << "queued, not resumed";
    s32 firstBefore = 0;
    bool started = false;
    u32 fadeFrames = 0;
    for (u32 frames = 0; frames < 600 && !started; ++frames)
    {
        firstBefore = instance(first).getLatest().m_samplePosition;
        ASSERT_NO_FATAL_FAILURE(frame());
        started = instance(second).getState() == MusicTrackState_Playing;
    }
    ASSERT_TRUE(started);
    // Started inside the callback that crossed the point, before any main-thread frame.
    EXPECT_LT(firstBefore, syncAt);
    EXPECT_GE(instance(first).getLatest().m_samplePosition, syncAt);
    EXPECT_GE(instance(second).getLatest().m_samplePosition, instance(second).getStartSamplePosition());
    EXPECT_LT(instance(second).getLatest().m_samplePosition, instance(second).getStartSamplePosition() + 2400);

    // Through the fade: equal power, both positions moving together.
    while (instance(first).getState() == MusicTrackState_Playing && fadeFrames < 100)
    {
        ASSERT_NO_FATAL_FAILURE(frame());
        m_manager->update(0.0f);
        if (instance(first).getState() != MusicTrackState_Playing)
            break;
        ++fadeFrames;
        const f32 out = linear(instance(first).getFadeRoutingGroup().getOwnDecibelVolume());
        const f32 in = linear(instance(second).getFadeRoutingGroup().getOwnDecibelVolume());
        const s32 intoFade = instance(second).getCurrentSamplePosition() - instance(second).getStartSamplePosition();
        EXPECT_NEAR(in, std::sqrt(f32(intoFade) / f32(fade)), 0.02f);
        EXPECT_NEAR(out * out + in * in, 1.0f, 0.06f) << "fade frame " << fadeFrames;
    }
    EXPECT_NEAR(double(fadeFrames), 30.0, 2.0) << "half a second of fade";
    EXPECT_TRUE(instance(first).hasPassedEnd());
    for (u32 i = 0; i < 30; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    m_manager->update(0.0f);
    EXPECT_EQ(m_manager->getMetronome(0).m_userData, &m_owner);
    EXPECT_TRUE(m_manager->isPlaying(0)) << "the second segment is the track's now";
    EXPECT_GT(m_manager->getMetronome(0).m_beat, 1.0f);

    // The mix, on the noise channel: the two segments play noise from 3.5 s
    // apart, so with equal-power gains their powers add up to the steady one
    // through the fade. A gap drops it; a start or an end without its fade
    // raises it to twice.
    const std::vector<s16> heard = fromFirstSound(ax::takeMainCapture());
    ASSERT_GT(heard.size(), 2u * 32000u * 4u);
    const size_t window = 2 * 10 * ax::FRAME_SAMPLES; // 30 ms
    auto power = [&](size_t at, u32 c) {
        f64 sum = 0.0;
        for (size_t i = at + c; i < at + window; i += 2)
            sum += f64(heard[i]) * heard[i];
        return sum / (window / 2);
    };
    f64 steady = 0.0;
    for (u32 w = 0; w < 40; ++w)
        steady += power(w * window, 1) / 40.0;
    ASSERT_GT(steady, 1.0e6);
    size_t outside = 0;
    f64 lowest = 2.0, highest = 0.0;
    for (size_t at = 0; at + 2 * window <= heard.size(); at += window / 2)
    {
        const f64 level = power(at, 1) / steady;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
        outside += level < 0.75 || level > 1.3;
    }
    EXPECT_EQ(outside, 0u) << "power between " << lowest << " and " << highest << " of the steady one";
    EXPECT_EQ(outside, 0u);
}

// A segment whose start lies before the file's first sample counts its time
// silently and starts its voice at sample 0 when the count gets there; one
// whose end lies past the file's end goes on virtually after the voice
// stops, the track playing until the end is reached.
TEST_F(MusicTrackStage, SegmentsReachingOutsideTheFilePlayVirtuallyThere)
{
    const u32 early = prepare(0, -1.0f, 2.0f);
    ASSERT_TRUE(waitReady(early));
    EXPECT_EQ(instance(early).getStartSamplePosition(), -s32(kBeatSamples));
    m_manager->resume(0);
    EXPECT_EQ(instance(early).getState(), MusicTrackState_VirtualPlaying);
    u32 frames = 0;
    while (instance(early).getState() == MusicTrackState_VirtualPlaying && frames < 100)
    {
        ASSERT_NO_FATAL_FAILURE(frame());
        ++frames;
    }
    EXPECT_EQ(frames, 30u) << "half a second of 800-sample frames";
    EXPECT_EQ(instance(early).getState(), MusicTrackState_Playing);
    EXPECT_EQ(instance(early).getCurrentSamplePosition(), 0) << "the voice starts at the file's first sample";
    EXPECT_NEAR(m_manager->getMetronome(0).m_beat, 0.2f, 1e-4f);
    // Silent while virtual: the sound comes with the frame that started the voice.
    std::vector<s16> heard = ax::takeMainCapture();
    const size_t silence = heard.size() - fromFirstSound(heard).size();
    EXPECT_GE(silence, 2u * 29u * 530u);
    for (u32 i = 0; i < 6; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const std::vector<s16> more = ax::takeMainCapture();
    heard.insert(heard.end(), more.begin(), more.end());
    heard = fromFirstSound(heard);
    ASSERT_GT(heard.size(), 6000u);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 6000, m_decoded.begin())) << "from the file's start";
    m_manager->discard(early);
    for (int i = 0; i < 200 && !m_manager->isDiscarded(early); ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    m_manager->release(early);

    // Beats 19.5 to 21: the file ends at 480018, a quarter second in.
    const u32 late = prepare(100, 19.5f, 21.0f);
    ASSERT_TRUE(waitReady(late));
    m_manager->resume(0);
    EXPECT_EQ(instance(late).getState(), MusicTrackState_Playing);
    bool wentVirtual = false;
    frames = 0;
    while (m_manager->isPlaying(0) && frames < 200)
    {
        ASSERT_NO_FATAL_FAILURE(frame());
        ++frames;
        if (instance(late).getState() == MusicTrackState_VirtualPlaying)
        {
            wentVirtual = true;
            EXPECT_GE(instance(late).getCurrentSamplePosition(), s32(instance(late).getWaveEndSample()));
            EXPECT_TRUE(m_manager->isPlaying(0)) << "still playing past the file";
        }
    }
    EXPECT_TRUE(wentVirtual);
    EXPECT_NEAR(double(frames), 45.0, 3.0) << "three quarters of a second";
    EXPECT_TRUE(instance(late).hasPassedEnd());
    EXPECT_FALSE(m_manager->isPlaying(0));
}

// A file the loader gives up on, refused (cooked without the music-stream
// layout) or missing, never loads: the segment keeps waiting for it (a later
// load may still come) and the log names the file once, not every frame.
TEST_F(MusicTrackStage, AFileTheLoaderGivesUpOnIsNamedOnceWhileTheSegmentWaits)
{
    writeCooked("world/songs/flat.aulo", aulocook::cookAdpcm(soxSine(m_root), true, {}, 0));
    struct Case
    {
        const char* path;
        u32 errors; // the refusal, when there is a file, then the segment's line
    };
    for (const Case& c : {Case{"world/songs/flat.aulo", 2}, Case{"world/songs/none.aulo", 1}})
    {
        SCOPED_TRACE(c.path);
        m_data.m_path = Path(c.path);
        LogSilencer quiet;
        const u32 id = prepare(0, 0.0f, 1.0f);
        EXPECT_FALSE(waitReady(id)) << "ready without its file";
        EXPECT_EQ(instance(id).getState(), MusicTrackState_Preparing);
        EXPECT_EQ(quiet.count(), c.errors) << "the file is named once";
        for (int i = 0; i < 30; ++i)
            ASSERT_NO_FATAL_FAILURE(frame());
        EXPECT_EQ(quiet.count(), c.errors);
        m_manager->discard(id);
        for (int i = 0; i < 200 && !m_manager->isDiscarded(id); ++i)
            ASSERT_NO_FATAL_FAILURE(frame());
        m_manager->release(id);
    }
}

// Pausing the track silences it where it is; resuming goes on from there.
// A seek waits for the stream to be discarded and prepares the segment again
// from the new beat, keeping its end.
TEST_F(MusicTrackStage, PauseResumeAndSeekContinueFromTheRightPlace)
{
    const u32 id = prepare(0, 2.0f, 12.0f);
    ASSERT_TRUE(waitReady(id));
    m_manager->resume(0);
    for (u32 i = 0; i < 30; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    m_manager->pause(0);
    EXPECT_FALSE(m_manager->isPlaying(0));
    ASSERT_NO_FATAL_FAILURE(frame());
    const std::vector<s16> played = fromFirstSound(ax::takeMainCapture());
    const s32 pausedAt = instance(id).getLatest().m_samplePosition;
    for (u32 i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_EQ(instance(id).getLatest().m_samplePosition, pausedAt) << "the stream stands still";
    EXPECT_EQ(fromFirstSound(ax::takeMainCapture()).size(), 0u) << "silent while paused";

    m_manager->resume(0);
    for (u32 i = 0; i < 10; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const s32 resumedTo = instance(id).getLatest().m_samplePosition;
    EXPECT_GT(resumedTo, pausedAt);
    EXPECT_LT(resumedTo, pausedAt + 11 * 800) << "from where it paused, not from the start";
    // Before and after the pause, the voice's decode of the file from the
    // ADPCM frame (14 samples) that holds beat 2, without a gap or a repeat.
    // Without the silent frame of the pause itself.
    std::vector<s16> heard = played;
    while (heard.size() >= 2 && heard[heard.size() - 1] == 0 && heard[heard.size() - 2] == 0)
        heard.resize(heard.size() - 2);
    const size_t before = heard.size();
    EXPECT_GE(played.size() - before, 2u * 5u * ax::FRAME_SAMPLES) << "the frame after the pause is silent";
    const std::vector<s16> resumed = ax::takeMainCapture();
    heard.insert(heard.end(), resumed.begin(), resumed.end());
    heard = fromFirstSound(heard);
    const std::vector<s16> expected = decodeFrom(32000 / 14, 4000);
    ASSERT_GT(heard.size(), before + 4000);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + std::ptrdiff_t(before + 4000), expected.begin()));

    m_manager->seek(id, 6.0f);
    EXPECT_FALSE(m_manager->isReadyToStart(id)) << "prepared again";
    EXPECT_EQ(instance(id).getState(), MusicTrackState_Preparing);
    EXPECT_EQ(instance(id).getEndSamplePosition(), s32(12 * kBeatSamples));
    ASSERT_TRUE(waitReady(id));
    EXPECT_NEAR(m_manager->getMetronome(0).m_beat, 6.2f, 1e-4f);
    m_manager->resume(0);
    for (u32 i = 0; i < 6; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const s32 afterSeek = instance(id).getLatest().m_samplePosition;
    EXPECT_GE(afterSeek, s32(6 * kBeatSamples));
    EXPECT_LT(afterSeek, s32(6 * kBeatSamples) + 7 * 800);
}

// Prefetches: one per track and start beat, shared by reference, read one
// after the other into one stream buffer; a provider starting where one
// starts takes its bytes first and goes on from the file right after them.
TEST_F(MusicTrackStage, PrefetchesAreSharedAndFeedTheStartOfASegment)
{
    MusicTrackPrefetchManager& prefetches = m_manager->getPrefetchManager();
    MusicTrackPrefetch* four = prefetches.requestPrefetch(&m_data, 4.0f);
    MusicTrackPrefetch* again = prefetches.requestPrefetch(&m_data, 4.0f);
    MusicTrackPrefetch* six = prefetches.requestPrefetch(&m_data, 6.0f);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(again, four) << "one prefetch per track and beat";
    EXPECT_NE(six, four);
    EXPECT_EQ(four->getRefCount(), 2u);
    EXPECT_EQ(prefetches.getPrefetchCount(), 2u);
    for (int i = 0; i < 2000 && !(four->isLoaded() && six->isLoaded()); ++i)
    {
        m_resources->synchronize(0.016f);
        m_resources->waitUntilIdle(1000);
        m_manager->update(0.0f);
        settleReads();
    }
    ASSERT_TRUE(four->isLoaded() && six->isLoaded());
    EXPECT_EQ(four->getRefCount(), 2u) << "the manager's own reference went with the read";

    // Beat 4 is file sample 64000, in ADPCM frame 4571 of 16 stereo bytes.
    aulocook::MemoryStream whole(m_cooked);
    aulo::BinWaveData wave(aulo::MemoryBlock::standard);
    ASSERT_TRUE(wave.read(whole));
    aulo::BinWaveData::BinChunk data{};
    ASSERT_TRUE(wave.getBinChunk(aulo::RiffChunkManager::getTypeIdFromName("datS"), data));
    EXPECT_EQ(four->getStartBytePosition(), u64(data.m_offset) + 4571u * 16u);
    EXPECT_EQ(four->getAvailableSize(), 18432u) << "one stereo stream buffer";
    EXPECT_TRUE(std::equal(four->getBlock(), four->getBlock() + four->getAvailableSize(),
                           m_cooked.begin() + std::ptrdiff_t(four->getStartBytePosition())));

    const MusicTrackResource* track = four->getResource();
    ASSERT_NE(track, nullptr);
    struct Case
    {
        const char* name;
        u64 start48kHz;
        const MusicTrackPrefetch* prefetch;
        u64 startByte;
    };
    const Case cases[] = {
        {"at a loaded prefetch", 4 * kBeatSamples, four, 4571u * 16u},
        {"from the first byte, without a prefetch", 0, nullptr, 0},
        {"between prefetches", 5 * kBeatSamples, nullptr, 80000u / 14u * 16u},
        {"past the data: clamped to its end", 100000000u, nullptr, data.m_size},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MusicTrackDataProvider provider(2);
        ASSERT_TRUE(provider.init(track, nullptr, c.start48kHz, &m_data, &prefetches, m_thread));
        EXPECT_EQ(provider.getPrefetch(), c.prefetch);
        EXPECT_EQ(provider.getStartBytePosition(), c.startByte);
        if (c.prefetch)
        {
            EXPECT_EQ(c.prefetch->getRefCount(), 3u) << "the provider holds it too";
            EXPECT_TRUE(provider.isReadyToStart()) << "the prefetch is all a start needs";
        }
        // Five stream buffers: well past the prefetch and the streamer's own two.
        const u64 rest = std::min<u64>(data.m_size - c.startByte, 5 * 18432);
        const std::vector<u8> got =
            drain(rest, [&] { provider.update(true); }, [&](void* buffer, u64 size) { return provider.pullData(buffer, size); });
        ASSERT_GE(got.size(), rest);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), m_cooked.begin() + std::ptrdiff_t(data.m_offset + c.startByte)))
            << "the file follows the prefetch without a seam";
        EXPECT_EQ(provider.getRemainingByteSize(), data.m_size - c.startByte - got.size());
        EXPECT_EQ(provider.getCurrentSamplePosition(), (c.startByte + got.size()) * 14 / 16);
        provider.discard();
        for (int i = 0; i < 2000 && !provider.canReinit(); ++i)
        {
            provider.update(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        provider.reinit();
    }
    EXPECT_EQ(four->getRefCount(), 2u) << "a discarded provider gives its reference back";

    // A segment prepared at beat 4 starts from the prefetch.
    const u32 id = prepare(0, 4.0f, 6.0f);
    ASSERT_TRUE(waitReady(id));
    EXPECT_EQ(instance(id).getDataProvider().getPrefetch(), four);
    prefetches.freePrefetch(four);
    prefetches.freePrefetch(again);
    EXPECT_EQ(prefetches.getPrefetchCount(), 2u) << "the segment still holds it";
    m_manager->discard(id);
    for (int i = 0; i < 200 && !m_manager->isDiscarded(id); ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_EQ(prefetches.getPrefetchCount(), 1u) << "freed after both callers and every provider";
    m_manager->release(id);
    prefetches.freePrefetch(six);
    EXPECT_EQ(prefetches.getPrefetchCount(), 0u);
}
