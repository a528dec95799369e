// Music segments on the mixer stand-in: a track file made from a sox sine by
// the project's cooker, loaded through the resource manager, streamed from
// the disc stand-in on the sound adapter's streaming thread and played on a
// streamed voice whose audio callback the test drives frame by frame.

#include "AuloWriter.h"
#include "SoundDisc.h"
#include "WavReader.h"

#include "AuloEngine/Data/BinWaveData.h"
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

// Ten seconds of a stereo sine made by sox (440 Hz left, 660 Hz right) at
// the track rate, read back by the cooker's WAV reader.
aulocook::PcmWave soxSine(const std::filesystem::path& folder)
{
    const std::filesystem::path wav = folder / "sine.wav";
    const std::string command = "sox -n -r 32000 -c 2 -b 16 '" + wav.string() +
                                "' synth 10 sine 440 sine 660 vol 0.25 2>&1";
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

    // Reads land before the frame goes on, as a steady disc delivers them.
    void settleReads()
    {
        for (int i = 0; i < 3000; ++i)
        {
            bool inFlight = m_manager->getPrefetchManager().isBusy();
            for (u32 id : m_ids)
                if (MusicTrackInstance* instance = m_manager->getInstance(id))
                    inFlight = inFlight || instance->getDataProvider().getStreamer().hasReadInFlight();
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
