// Sound files streamed from the disc stand-in through the engine's file
// streams and the read-ahead streamer, on the sound adapter's own streaming
// thread.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"
#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/sound/AuloInterface.h"
#include "engine/sound/ReadFileStream.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

constexpr u32 kSongSize = 1u << 20;

std::vector<u8> streamedSongBytes()
{
    std::vector<u8> bytes(kSongSize);
    u32 x = 12345;
    for (u8& b : bytes)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<u8>(x >> 16);
    }
    return bytes;
}

struct PauseCount : aulo::AsyncReadStreamer::SoundToPauseIfStreamIsSlow
{
    void pauseBecauseStreamIsSlow() override { ++pauses; }
    void resumeAfterStreamIsSlow() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

// A disc holding one 1 MB file, the file manager over it and the sound stack
// as start-up builds it, with its streaming thread running.
class StreamedFile : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qk_streamed_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "data" / "sound");
        m_bytes = streamedSongBytes();
        std::ofstream(m_root / "data" / "sound" / "song.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()), std::streamsize(m_bytes.size()));
        ASSERT_TRUE(dvd::init((m_root / "data").c_str()));
        m_server.setDataRoot("/");
        m_threads = std::make_unique<QAN_ThreadManager>();
        m_audio = std::make_unique<AuloInterface>();
        m_adapter = std::make_unique<SoundAdapter_WII>();
        ASSERT_TRUE(m_adapter->init(0));
        m_thread = m_adapter->getStreamingThread();
        ASSERT_NE(m_thread, nullptr);
        m_file = AuloInterface::createReadFileStream();
        ASSERT_NE(m_file, nullptr);
        ASSERT_TRUE(m_file->open(Path("sound/song.bin")));
        ASSERT_EQ(m_file->getSize(), kSongSize);
    }

    void TearDown() override
    {
        AuloInterface::destroyReadFileStream(m_file);
        m_adapter.reset();
        m_audio.reset();
        m_threads.reset();
        dvd::clearFaults();
        dvd::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Updates and consumes until `size` bytes came or `seconds` of real time passed.
    std::vector<u8> drain(aulo::AsyncReadStreamer& streamer, u64 size, int seconds)
    {
        std::vector<u8> got;
        std::vector<u8> piece(5000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (got.size() < size && std::chrono::steady_clock::now() < deadline)
        {
            streamer.update(true);
            const u64 n = streamer.stream(piece.data(), piece.size());
            got.insert(got.end(), piece.begin(), piece.begin() + long(n));
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

    std::filesystem::path m_root;
    std::vector<u8> m_bytes;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    std::unique_ptr<QAN_ThreadManager> m_threads;
    std::unique_ptr<AuloInterface> m_audio;
    std::unique_ptr<SoundAdapter_WII> m_adapter;
    QANStreamingThread* m_thread = nullptr;
    ReadFileStream* m_file = nullptr;
};

TEST_F(StreamedFile, AMegabyteReadThroughTheStreamerEqualsTheFileWithAndWithoutPrefetch)
{
    const u64 normal = aulo::Engine::singleton()->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, 2);
    ASSERT_EQ(normal, 18432u);
    for (u64 prefetch : {u64(0), u64(40000)})
    {
        SCOPED_TRACE(testing::Message() << "prefetch " << prefetch);
        // As the providers do: a window over the data that follows a header.
        const u64 begin = prefetch ? 4096 : 0;
        aulo::SeekableStreamPart data;
        data.set(m_file, begin, kSongSize - begin);
        std::vector<u8> prefetched(m_bytes.begin() + long(begin), m_bytes.begin() + long(begin + prefetch));
        aulo::AsyncReadStreamer streamer;
        ASSERT_TRUE(streamer.allocateBuffers(normal));
        streamer.setStreamingThread(m_thread);
        streamer.setStreamData(prefetch ? prefetched.data() : nullptr, prefetch, &data, nullptr);

        const std::vector<u8> got = drain(streamer, data.getSize(), 60);
        ASSERT_EQ(got.size(), data.getSize());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), m_bytes.begin() + long(begin)));
        streamer.update(true);
        EXPECT_TRUE(streamer.readReachedEndOfStream());

        streamer.reinit();
        EXPECT_FALSE(m_file->isOpen()) << "reinit closed the stream on the streaming thread";
        ASSERT_TRUE(m_file->open(Path("sound/song.bin")));
    }
}

TEST_F(StreamedFile, AReadTheDiscHoldsBackPausesTheSoundAfterHalfASecondOfEngineTime)
{
    os::setClockMode(os::ClockMode_FixedStep);
    aulo::AsyncReadStreamer streamer;
    ASSERT_TRUE(streamer.allocateBuffers(9216));
    streamer.setStreamingThread(m_thread);
    streamer.setStreamData(nullptr, 0, m_file, nullptr);
    PauseCount sound;
    streamer.setSoundToPauseIfStreamIsSlow(&sound);

    dvd::stallNextReads(1, 1500);
    streamer.update(true);
    ASSERT_TRUE(streamer.hasReadInFlight());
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
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        streamer.update(false);
    }
    EXPECT_FALSE(streamer.hasReadInFlight());
    EXPECT_EQ(sound.pauses, 1);
    EXPECT_EQ(sound.resumes, 1);
    std::vector<u8> head(4 * 9216);
    EXPECT_EQ(streamer.stream(head.data(), head.size()), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), m_bytes.begin()));

    streamer.setSoundToPauseIfStreamIsSlow(nullptr);
    streamer.close();
    streamer.reinit();
    os::setClockMode(os::ClockMode_RealTime);
}

} // namespace
