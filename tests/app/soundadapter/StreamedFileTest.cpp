// Sound files streamed from the disc stand-in through the engine's file
// streams, the read-ahead streamer and the streamed-sound provider, on the
// sound adapter's own streaming thread; the sound files are made by the
// project's cooker.

#include "AdpcmCodec.h"
#include "AuloWriter.h"
#include "MemoryStream.h"
#include "SoundDisc.h"
#include "WavReader.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"
#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/sound/AuloInterface.h"
#include "engine/sound/ReadFileStream.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"
#include "engine/sound/SimpleDataProvider.h"
#include "platform/ax/AxDsp.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace QAN;
using QANTest::SoundDisc;

namespace
{

// 1048576 bytes are 56 stream buffers of 18432 bytes and a rest of 16384, so the end of the file
// falls inside a buffer and the last piece is a short one.
constexpr u32 kSongSize = 1u << 20;

std::vector<u8> streamedSongBytes()
{
    std::vector<u8> bytes(kSongSize);
    // The fixed seed gives the same bytes in each run. The byte taken is bits 16 to 23 of the
    // state, since the lowest bits of such a generator repeat after a few steps. The sequence of
    // these bytes repeats only after 2^24 steps, so a block streamed from the wrong offset of the
    // 2^20 byte file shows up in the comparison.
    u32 x = 12345;
    for (u8& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<u8>(x >> 16);
    }
    return bytes;
}

// Stands in for a voice and only counts the streamer's calls, so a test can tell one pause from a
// pause repeated at each update.
struct PauseCount : aulo::AsyncReadStreamer::SoundToPauseIfStreamIsSlow
{
    void pauseBecauseStreamIsSlow() override { ++pauses; }
    void resumeAfterStreamIsSlow() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

// One second of a sine per channel: 440 Hz left, 1000 Hz right.
aulocook::PcmWave providerSine(u16 channels)
{
    // The samples are interleaved, left before right. At i = 8 the 1000 Hz sine is at its top,
    // 12000, well inside s16. Both tones end the second on a whole cycle, so copies of it can be
    // joined without a jump.
    aulocook::PcmWave wave;
    wave.channels = channels;
    wave.sampleRate = 32000;
    for (u32 i = 0; i < 32000; ++i)
        for (u16 c = 0; c < channels; ++c)
            wave.samples.push_back(static_cast<s16>(
                std::lround(12000.0 * std::sin(2.0 * 3.14159265358979 * (c ? 1000.0 : 440.0) * i / 32000.0))));
    return wave;
}

// One 1 MB file opened as an engine file stream.
class StreamedFile : public SoundDisc
{
protected:
    void SetUp() override
    {
        SoundDisc::SetUp();
        m_bytes = streamedSongBytes();
        writeSound("song.bin", m_bytes);
        m_file = AuloInterface::newReadFileStream();
        ASSERT_NE(m_file, nullptr);
        ASSERT_TRUE(m_file->open(Path("sound/song.bin")));
        ASSERT_EQ(m_file->getSize(), kSongSize);
    }

    void TearDown() override
    {
        // The stream goes before the base fixture, which supplies the disc and the streaming
        // thread it was used with.
        AuloInterface::destroyReadFileStream(m_file);
        SoundDisc::TearDown();
    }

    std::vector<u8> drain(aulo::AsyncReadStreamer& streamer, u64 size)
    {
        // The base fixture's loop does the work; it gets one callable that keeps the reads going
        // and one that takes out what has arrived.
        return SoundDisc::drain(size, [&] { streamer.update(true); },
                                [&](void* buffer, u64 bytes) { return streamer.stream(buffer, bytes); });
    }

    std::vector<u8> m_bytes;
    ReadFileStream* m_file = nullptr;
};

TEST_F(StreamedFile, AMegabyteReadThroughTheStreamerEqualsTheFileWithAndWithoutPrefetch)
{
    // Twice the 9216 bytes that the slow-read test below allocates.
    const u64 normal = aulo::Engine::singleton()->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, 2);
    ASSERT_EQ(normal, 18432u);
    // 40000 bytes are two buffers of 18432 and 3136 more, so the change from prefetched memory to
    // the disc comes in the middle of a buffer, where a wrong offset would repeat or skip bytes.
    for (u64 prefetch : {u64(0), u64(40000)})
    {
        SCOPED_TRACE(testing::Message() << "prefetch " << prefetch);
        // As the providers do: a window over the data that follows a header.
        const u64 begin = prefetch ? 4096 : 0;
        aulo::SeekableStreamPart data;
        // Offsets in the window count from its beginning: with prefetch, its byte 0 is byte 4096
        // of the file and its size is 1044480.
        data.set(m_file, begin, kSongSize - begin);
        // These are the first bytes of the window, not of the file. The vector and the window are
        // declared before the streamer that gets their addresses, so they are destroyed after it.
        std::vector<u8> prefetched(m_bytes.begin() + long(begin), m_bytes.begin() + long(begin + prefetch));
        aulo::AsyncReadStreamer streamer;
        ASSERT_TRUE(streamer.allocateBuffers(normal));
        streamer.setStreamingThread(m_thread);
        streamer.setStreamData(prefetch ? prefetched.data() : nullptr, prefetch, &data, nullptr);

        const std::vector<u8> got = drain(streamer, data.getSize());
        ASSERT_EQ(got.size(), data.getSize());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), m_bytes.begin() + long(begin)));
        streamer.update(true);
        EXPECT_TRUE(streamer.readReachedEndOfStream());

        streamer.reinit();
        EXPECT_FALSE(m_file->isOpen()) << "reinit closed the stream on the streaming thread";
        // The next round, and the teardown after the last one, find the file open as SetUp left
        // it.
        ASSERT_TRUE(m_file->open(Path("sound/song.bin")));
    }
}

TEST_F(StreamedFile, AReadTheDiscHoldsBackPausesTheSoundAfterHalfASecondOfEngineTime)
{
    // With the fixed step, engine time moves by the advanceClock calls below and not by the time
    // the test really takes, so the half second limit can be approached from both sides.
    os::setClockMode(os::ClockMode_FixedStep);
    aulo::AsyncReadStreamer streamer;
    ASSERT_TRUE(streamer.allocateBuffers(9216));
    streamer.setStreamingThread(m_thread);
    streamer.setStreamData(nullptr, 0, m_file, nullptr);
    PauseCount sound;
    streamer.setSoundToPauseIfStreamIsSlow(&sound);

    // The stall has to be set before the update that starts the read, or that read would go
    // through unhindered.
    dvd::stallNextReads(1, 1500);
    streamer.update(true);
    ASSERT_TRUE(streamer.hasReadInFlight());
    // 490 ms is just under the limit; the further 110 ms bring the read to 600 ms, past it. The
    // pause is noticed in an update, so one follows each step of the clock.
    os::advanceClock(os::millisecondsToTicks(490));
    streamer.update(true);
    EXPECT_EQ(sound.pauses, 0);
    os::advanceClock(os::millisecondsToTicks(110));
    streamer.update(true);
    EXPECT_EQ(sound.pauses, 1);
    EXPECT_EQ(sound.resumes, 0);

    // The disc lets the read go: the next update after it resumes the sound.
    for (int i = 0; i < 5000 && streamer.hasReadInFlight(); ++i)
    {
        // This sleep is real time, at most 5000 times 2 ms or ten seconds, and leaves the engine
        // clock where it is. The update with false takes in the finished read without starting
        // another, so the loop can end with none in flight.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        streamer.update(false);
    }
    EXPECT_FALSE(streamer.hasReadInFlight());
    EXPECT_EQ(sound.pauses, 1);
    EXPECT_EQ(sound.resumes, 1);
    // No update runs between the loop and this call, so all 36864 bytes must already be buffered,
    // and in file order: the pause may neither lose nor shift data.
    std::vector<u8> head(4 * 9216);
    EXPECT_EQ(streamer.stream(head.data(), head.size()), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), m_bytes.begin()));

    // The counter is declared after the streamer and so is destroyed first; it is detached here so
    // that the streamer does not keep a pointer to it.
    streamer.setSoundToPauseIfStreamIsSlow(nullptr);
    streamer.close();
    streamer.reinit();
    // The clock mode is shared by the whole process, so it is put back for the tests that follow.
    os::setClockMode(os::ClockMode_RealTime);
}

TEST_F(SoundDisc, StreamsTheCookersDataAndItsHeadersSoTheSamplesDecodeAsTheToolDecodesThem)
{
    for (u16 channels : {u16(2), u16(1)})
    {
        const aulocook::PcmWave source = providerSine(channels);
        // The second argument puts stereo into one interleaved chunk and the last marks the file
        // as streamed; the refused files in the next test have one or both of them off.
        const std::vector<u8> cooked = aulocook::cookAdpcm(source, true, {}, 1);
        writeSound("music.aulo", cooked);
        // What the tool itself reads back from the whole file.
        aulo::BinWaveData reference(aulo::MemoryBlock::standard);
        aulocook::PcmWave expected;
        ASSERT_NO_FATAL_FAILURE(decodeCooked(cooked, reference, expected));
        const char* dataName = channels == 2 ? "datS" : "datL";

        for (u64 prefetch : {u64(0), u64(9216)})
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, prefetch " << prefetch);
            SimpleDataProvider provider;
            ASSERT_TRUE(provider.open(Path("sound/music.aulo"), m_thread, prefetch));
            EXPECT_EQ(provider.getNbChannels(), channels);
            EXPECT_EQ(provider.getEntireByteSize(), reference.getChunkSize(dataName));
            // An ADPCM frame is 8 bytes for 14 samples. 32000 samples need 2286 frames, or 18288
            // bytes per channel, which have room for 32004 samples; this size counts whole frames,
            // while num_samples in the header stays at 32000.
            EXPECT_EQ(provider.getEntireSampleSize(), u64(reference.getChunkSize(dataName)) * 14 / (8 * channels));
            EXPECT_EQ(provider.getWaveData().getChunkData(dataName), nullptr) << "only the header is in memory";
            for (u32 c = 0; c < 2; ++c)
            {
                const aulo::DSPADPCM* dsp = provider.getDspadpcm(c);
                // Both channels are asked for even when the file is mono, whose right channel must
                // give no header.
                if (c >= channels)
                {
                    EXPECT_EQ(dsp, nullptr);
                    continue;
                }
                ASSERT_NE(dsp, nullptr);
                EXPECT_EQ(dsp->num_samples, 32000u);
                EXPECT_EQ(dsp->sample_rate, 32000u);
                // In the raw big-endian header ps takes bytes 62 and 63, so byte 63 is its low
                // byte, and the provider must hand it out in the machine's own order.
                EXPECT_EQ(dsp->ps, reference.getChunkData(c ? "dspR" : "dspL")[63]);
            }

            const std::vector<u8> bytes =
                drain(provider.getEntireByteSize(), [&] { provider.update(true); },
                      [&](void* buffer, u64 size) { return provider.pullData(buffer, size); });
            ASSERT_EQ(bytes.size(), provider.getEntireByteSize());
            EXPECT_EQ(0, std::memcmp(bytes.data(), reference.getChunkData(dataName), bytes.size()));
            EXPECT_EQ(provider.getRemainingByteSize(), 0u);
            EXPECT_EQ(provider.getCurrentSamplePosition(), provider.getEntireSampleSize());

            // A voice decodes each channel with its own header.
            for (u32 c = 0; c < channels; ++c)
            {
                const aulo::DSPADPCM* dsp = provider.getDspadpcm(c);
                s16 coefs[16];
                for (u32 i = 0; i < 16; ++i)
                    coefs[i] = static_cast<s16>(dsp->coef[i]);
                // Each sample is predicted from the two before it. The history starts from the
                // header's values and lives outside the frame loop, since a fresh start in each
                // frame would spoil the decode.
                s16 h1 = static_cast<s16>(dsp->yn1), h2 = static_cast<s16>(dsp->yn2);
                size_t mismatches = 0;
                // The last frame is f = 2285, which begins at sample 31990, so only 10 of its 14
                // samples are compared.
                for (u32 f = 0; f * 14 < dsp->num_samples; ++f)
                {
                    s16 pcm[14];
                    // Stereo frames alternate left and right in 8-byte blocks: frame 3 of the
                    // right channel is at (3 * 2 + 1) * 8 = 56. In mono the frames simply follow
                    // each other.
                    ax::dsp::decodeAdpcmFrame(bytes.data() + (f * channels + c) * 8, coefs, h1, h2, pcm);
                    for (u32 i = 0; i < 14 && f * 14 + i < dsp->num_samples; ++i)
                        mismatches += pcm[i] != expected.samples[(f * 14 + i) * channels + c];
                }
                EXPECT_EQ(mismatches, 0u) << "channel " << c;
            }
        }
    }
}

TEST_F(SoundDisc, RefusesFilesItCannotStream)
{
    const aulocook::PcmWave stereo = providerSine(2);
    std::vector<u8> streamed = aulocook::cookAdpcm(stereo, true, {}, 1);
    // The header still announces the full size of the data, so the file must be refused at open
    // and not when a read runs short.
    std::vector<u8> cut(streamed.begin(), streamed.end() - 100);
    const struct
    {
        const char* name;
        std::vector<u8> bytes;
    } files[] = {
        {"memory.aulo", aulocook::cookAdpcm(stereo, false, {}, 0)},       // not marked streamed
        {"memory_flagged.aulo", aulocook::cookAdpcm(stereo, false, {}, 1)}, // stereo without "datS"
        {"pcm.aulo", aulocook::cookPcm16(stereo.samples, 2, 32000, {}, 1)},
        {"cut.aulo", cut},                                                  // data past the file's end
        {"empty.aulo", {}},
    };
    for (const auto& f : files)
        writeSound(f.name, f.bytes);
    // The last name has no entry in the table above and is never written, which covers a missing
    // file.
    for (const char* name : {"memory.aulo", "memory_flagged.aulo", "pcm.aulo", "cut.aulo", "empty.aulo", "absent.aulo"})
    {
        SCOPED_TRACE(name);
        SimpleDataProvider provider;
        EXPECT_FALSE(provider.open(Path((std::string("sound/") + name).c_str()), m_thread, 0));
        EXPECT_FALSE(provider.isOpen());
        EXPECT_EQ(provider.getDspadpcm(0), nullptr);
        // The vector only serves as a scratch buffer here: its file is already written and the
        // table holds its own copy.
        EXPECT_EQ(provider.pullData(cut.data(), 16), 0u);
    }
    SimpleDataProvider provider;
    EXPECT_FALSE(provider.open(Path("sound/memory.aulo"), nullptr, 0)) << "no streaming thread";
}

} // namespace

namespace
{

// A streamed file read from the disc on the adapter's streaming thread plays
// on a streamed voice exactly as the cooker decodes it, and stops by itself;
// a disc read held back past half a second of engine time pauses the voice
// and its completion resumes it where it stopped.
TEST_F(SoundDisc, StreamedVoicePlaysTheFileFromTheDiscAndWaitsForASlowRead)
{
    os::setClockMode(os::ClockMode_FixedStep);
    ax::setCapture(true);
    // With manual pacing the mix moves on only in runFrames, so the loop below decides how much is
    // heard in each engine frame.
    ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
    // Three seconds: more than the streamer holds ahead.
    aulocook::PcmWave source = providerSine(2);
    // A copy, because a vector must not be given iterators into itself as the range to insert.
    const std::vector<s16> second = source.samples;
    for (int i = 0; i < 2; ++i)
        source.samples.insert(source.samples.end(), second.begin(), second.end());
    const std::vector<u8> cooked = aulocook::cookAdpcm(source, true, {}, 1);
    writeSound("music.aulo", cooked);
    aulo::BinWaveData reference(aulo::MemoryBlock::standard);
    aulocook::PcmWave expected;
    ASSERT_NO_FATAL_FAILURE(decodeCooked(cooked, reference, expected));

    for (bool stall : {false, true})
    {
        SCOPED_TRACE(stall ? "a slow read" : "a steady disc");
        SimpleDataProvider provider;
        const u64 bufferSize = aulo::Engine::singleton()->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, 1);
        ASSERT_TRUE(provider.open(Path("sound/music.aulo"), m_thread, 0));
        aulo::ADPCMStreamSoundNative voice(2);
        provider.setSoundToPauseIfStreamIsSlow(&voice);
        ASSERT_TRUE(voice.allocateBuffers(bufferSize));
        ASSERT_TRUE(voice.createVoice(provider.getWaveData(), aulo::SoundParams(true, false)));
        voice.updateRouting(true);
        ASSERT_TRUE(voice.prepare(&provider));
        voice.start();
        // Drops what was captured so far, so that the capture taken after the loop holds this
        // round alone.
        ax::takeMainCapture();

        // One engine frame: the owner's updates, then the mix of 16.7 ms.
        u32 frame = 0;
        bool paused = false, resumed = false;
        // A limit in real time, so that a voice that never stops fails the test instead of hanging
        // it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (voice.isPlaying() && std::chrono::steady_clock::now() < deadline)
        {
            // Set before the provider's update, so that a read started in this very frame can
            // already be the slow one.
            if (stall && frame == 20)
                dvd::stallNextReads(1, 1500);
            provider.update(true);
            voice.update();
            paused = paused || provider.getStreamer().isPausedBecauseStreamIsSlow();
            // Counts only after a pause was seen; otherwise the first frame, not paused yet, would
            // pass for a resume.
            resumed = resumed || (paused && !provider.getStreamer().isPausedBecauseStreamIsSlow());
            // A read the disc does not hold back lands before the frame is mixed.
            for (int i = 0; i < 2000 && provider.getStreamer().hasReadInFlight() &&
                            !(stall && frame >= 20 && !resumed);
                 ++i)
            {
                // Waiting here keeps a busy host from starving the voice. In the stalled round the
                // wait is left out from frame 20 until the resume, so that engine time runs on
                // past the limit while the read is held.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                provider.update(false);
            }
            os::advanceClock(os::microsecondsToTicks(16667));
            // Mixer frames go 5, 5, 6 in turn, 16 for three engine frames.
            ASSERT_TRUE(ax::runFrames(frame % 3 == 2 ? 6 : 5));
            ++frame;
        }
        EXPECT_FALSE(voice.isPlaying()) << "stops by itself";
        EXPECT_EQ(paused, stall);
        EXPECT_EQ(resumed, stall);
        std::vector<s16> out = ax::takeMainCapture();
        // The start waits for the first data (the sines start at 0 too).
        for (std::vector<s16>* samples : {&out, &expected.samples})
        {
            // Both sides lose their silent start, in steps of a left and right pair so that the
            // channels stay in place.
            size_t lead = 0;
            while (lead + 1 < samples->size() && (*samples)[lead] == 0 && (*samples)[lead + 1] == 0)
                lead += 2;
            samples->erase(samples->begin(), samples->begin() + std::ptrdiff_t(lead));
        }
        // What was heard, without the silence of the pause, is the decode.
        if (stall)
        {
            // Finds the longest run of silent pairs. With silence in pairs 100 to 102, i = 204
            // gives run = 3 and at = 102 + 1 - 3 = 100, the first silent pair.
            size_t run = 0, longest = 0, at = 0;
            for (size_t i = 0; i < out.size(); i += 2)
            {
                run = out[i] == 0 && out[i + 1] == 0 ? run + 1 : 0;
                if (run > longest)
                {
                    longest = run;
                    at = i / 2 + 1 - run;
                }
            }
            EXPECT_GT(longest, 16000u) << "half a second at least of pause";
            out.erase(out.begin() + std::ptrdiff_t(at * 2), out.begin() + std::ptrdiff_t((at + longest) * 2));
        }
        // The capture may go on after the clip, so only the clip's length is compared; this check
        // keeps the comparison from reading past the capture.
        ASSERT_GE(out.size(), expected.samples.size());
        EXPECT_TRUE(std::equal(expected.samples.begin(), expected.samples.end(), out.begin()));
        voice.destroyVoice();
        // The voice is expected to be gone only once the mixer has run a frame after destroyVoice.
        ax::runFrames(1);
        EXPECT_TRUE(voice.isVoiceDestroyed());
        // The voice is declared after the provider and is destroyed first, so the provider must
        // let go of it here.
        provider.setSoundToPauseIfStreamIsSlow(nullptr);
        provider.close();
        ax::takeMainCapture();
    }
    ax::closeOutput();
    ax::setCapture(false);
    // Removes a stall that no read used up, which would otherwise hit a later test.
    dvd::clearFaults();
    os::setClockMode(os::ClockMode_RealTime);
}

} // namespace
