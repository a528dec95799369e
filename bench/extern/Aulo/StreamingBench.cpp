// Streams through the one streaming thread, and the container reader.
//
// BM_StereoAdpcmStreamsWithoutUnderrun: N read-ahead streamers, each with the
// buffers the engine gives a stereo ADPCM stream (0.5 s, 18432 bytes), are
// consumed at the rate a stereo ADPCM song plays (32000 / 14 x 16 bytes per
// second, 36.6 KB/s) for a few seconds while the sound thread updates them;
// the streams read bytes in memory, so the bound is the thread's pass rate.
// The counter "streams_vs_song" is the largest N found without one short
// delivery, over the one stream a song needs.
//
// BM_ContainerReadVsPlainRead: reading a 1 MB cooked file with
// BinWaveData::read against allocating and copying the same bytes through
// the same stream; "read_vs_plain" is the first time over the second.

#include "AuloWriter.h"
#include "MemoryStream.h"

#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/System/AuloThread.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// The library's threads as plain host threads.
class BenchThreads : public aulo::ThreadClient
{
public:
    bool beginThread(aulo::ThreadBase& thread) override
    {
        auto* host = new std::thread([&thread] { thread.internalRun(); });
        thread.m_clientHandle = host;
        return true;
    }
    bool endThread(aulo::ThreadBase& thread, u32) override
    {
        auto* host = static_cast<std::thread*>(thread.m_clientHandle);
        host->join();
        delete host;
        thread.m_clientHandle = nullptr;
        return true;
    }
};

// Bytes shared by every stream, each with its own position.
class SharedBytesStream : public aulo::SeekableStream
{
public:
    explicit SharedBytesStream(const std::vector<u8>& bytes) : m_bytes(bytes) {}
    u64 stream(void* buffer, u64 size) override
    {
        const u64 n = m_position < m_bytes.size() ? std::min<u64>(size, m_bytes.size() - m_position) : 0;
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    u64 seek(u64 position, int type) override
    {
        u64 target = 0;
        if (clampedSeekTarget(position, type, m_position, m_bytes.size(), target))
            m_position = target;
        return m_position;
    }
    u64 getCurrentPos() const override { return m_position; }
    u64 getSize() const override { return m_bytes.size(); }

private:
    const std::vector<u8>& m_bytes;
    u64 m_position = 0;
};

constexpr double SONG_BYTES_PER_SECOND = 32000.0 / 14.0 * 16.0;
constexpr u64 STEREO_ADPCM_BUFFER = 18432;
constexpr double PLAY_SECONDS = 5.0;

// True when N streams played PLAY_SECONDS without a short delivery.
bool playsWithoutUnderrun(aulo::StreamingThread& thread, const std::vector<u8>& bytes, u32 count)
{
    std::vector<std::unique_ptr<SharedBytesStream>> files;
    std::vector<std::unique_ptr<aulo::AsyncReadStreamer>> streamers;
    for (u32 i = 0; i < count; ++i)
    {
        files.push_back(std::make_unique<SharedBytesStream>(bytes));
        auto streamer = std::make_unique<aulo::AsyncReadStreamer>();
        if (!streamer->allocateBuffers(STEREO_ADPCM_BUFFER))
            return false;
        streamer->setStreamingThread(&thread);
        streamer->setStreamData(nullptr, 0, files.back().get(), nullptr);
        streamers.push_back(std::move(streamer));
    }
    // Every stream fills before the song starts, as the voices wait for it.
    for (bool ready = false; !ready;)
    {
        ready = true;
        for (auto& s : streamers)
        {
            s->update(true);
            ready = ready && s->isReadyToStart();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<u8> sink(64 * 1024);
    std::vector<u64> consumed(count, 0);
    bool underrun = false;
    const auto start = std::chrono::steady_clock::now();
    for (double elapsed = 0.0; elapsed < PLAY_SECONDS && !underrun;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const u64 due = static_cast<u64>(elapsed * SONG_BYTES_PER_SECOND);
        for (u32 i = 0; i < count && !underrun; ++i)
        {
            streamers[i]->update(true);
            while (consumed[i] < due && !underrun)
            {
                const u64 want = std::min<u64>(due - consumed[i], sink.size());
                const u64 got = streamers[i]->stream(sink.data(), want);
                consumed[i] += got;
                underrun = got < want;
            }
        }
    }
    for (auto& s : streamers)
    {
        s->close();
        s->reinit();
    }
    return !underrun;
}

void BM_StereoAdpcmStreamsWithoutUnderrun(benchmark::State& state)
{
    aulocook::HostAllocator allocator;
    aulo::Memory::init(&allocator);
    BenchThreads threads;
    aulo::Thread::setClient(&threads);
    aulo::StreamingThread thread;
    thread.start();
    // Long enough that no stream reaches its end while playing.
    const std::vector<u8> bytes(static_cast<size_t>(SONG_BYTES_PER_SECOND * (PLAY_SECONDS + 4.0)), 0x5A);
    u32 best = 0;
    for (auto _ : state)
    {
        u32 low = 0;   // plays
        u32 high = 512; // assumed not to play
        while (high - low > 1)
        {
            const u32 mid = (low + high) / 2;
            if (playsWithoutUnderrun(thread, bytes, mid))
                low = mid;
            else
                high = mid;
        }
        best = low;
    }
    thread.stop();
    aulo::Thread::endThread(&thread, 2000);
    aulo::Thread::setClient(nullptr);
    aulo::Memory::uninit();
    state.counters["streams_vs_song"] = best;
    state.counters["song_bytes_per_s"] = SONG_BYTES_PER_SECOND;
}
BENCHMARK(BM_StereoAdpcmStreamsWithoutUnderrun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ContainerReadVsPlainRead(benchmark::State& state)
{
    aulocook::HostAllocator allocator;
    aulo::Memory::init(&allocator);
    // 8 s of stereo PCM: about 1 MB.
    std::vector<int16_t> samples(2 * 32000 * 8);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 37);
    aulocook::MemoryStream stream(aulocook::cookPcm16(samples, 2, 32000, {}, 0));
    const u64 size = stream.getSize();
    double containerSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        {
            aulo::BinWaveData wave(aulo::MemoryBlock::standard);
            const bool ok = wave.read(stream);
            benchmark::DoNotOptimize(ok);
        }
        auto middle = std::chrono::steady_clock::now();
        {
            void* plain = aulo::Memory::malloc(size, aulo::Memory::data);
            stream.seek(0, aulo::SeekableStream::SeekType_Begin);
            benchmark::DoNotOptimize(stream.stream(plain, size));
            aulo::Memory::free(plain);
        }
        auto end = std::chrono::steady_clock::now();
        containerSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    aulo::Memory::uninit();
    state.counters["file_bytes"] = static_cast<double>(size);
    state.counters["read_vs_plain"] = containerSeconds / plainSeconds;
}
BENCHMARK(BM_ContainerReadVsPlainRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
