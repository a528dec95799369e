// Reading a clip's frames through the WebM read cache (copying reads and
// in-place locked reads, lines filled by the streamer thread from the file)
// against pread of the same ranges. The clip is made with ffmpeg; the
// ranges are its frames as the parser layer finds them. Each run reports
// bytes per second; the "ratio" counter of the cache runs is cache time over
// pread time.

#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"
#include "private/system/Thread.h"
#include "vexo/InStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Gives the library plain heap memory; the tags passed along with each request are ignored.
class BenchAllocator : public vexo::MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal) override
    {
        // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded
        // up: 100 bytes at alignment 64 become 128.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Reallocate(void*, size_t, size_t, const char*, uint32_t) override { return nullptr; }
    void Free(void* pointer, const char*, uint32_t) override { std::free(pointer); }
    size_t GetDefaultAlignment() const override { return 8; }
};

// Runs each library thread as a std::thread on the heap and hands out its address as the handle.
// Affinity and priority requests have no effect.
class BenchThreadPool : public vexo::ThreadPool
{
public:
    Handle Create(EntryPoint entry, void* argument, const Settings&) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The entry point and argument are captured by value because Create can return before the
        // new thread has started to run.
        auto* thread = new std::thread([entry, argument] { entry(argument); });
        return reinterpret_cast<Handle>(thread);
    }
    // Join has to come before Destroy: deleting a std::thread that is still joinable ends the
    // program.
    void Destroy(Handle handle) override { delete reinterpret_cast<std::thread*>(handle); }
    void Join(Handle handle) override { reinterpret_cast<std::thread*>(handle)->join(); }
    void Sleep(uint32_t milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    Affinity GetAffinity(Handle) const override { return Aff_HwThread0; }
    void SetAffinity(Handle, Affinity) override {}
    Priority GetPriority(Handle) const override { return Prio_Normal; }
    void SetPriority(Handle, Priority) override {}

private:
    std::mutex m_lock;
};

// Reads the clip from disk with the same system call as BM_Pread, so the ratio shows what the
// cache adds on top of it.
class BenchFileStream : public vexo::InStream
{
public:
    explicit BenchFileStream(std::string path)
        : m_path(std::move(path))
    {
    }
    bool Destroy() override { return true; }
    bool Open() override
    {
        m_fd = ::open(m_path.c_str(), O_RDONLY);
        // Zeroed so that a failed open leaves the size at 0.
        struct stat info = {};
        if (m_fd >= 0)
            ::fstat(m_fd, &info);
        m_size = info.st_size;
        return m_fd >= 0;
    }
    bool Close() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return true;
    }
    bool IsOpened() const override { return m_fd >= 0; }
    long long GetSize() const override { return m_size; }
    bool Seek(long long position) override
    {
        // Only the position is stored. Read passes it to pread, which leaves the descriptor's own
        // offset alone, so no system call is needed here.
        m_pos = position;
        return true;
    }
    bool Read(void* buffer, long long size, long long* read) override
    {
        // A read at the end of the file gets 0 bytes and still succeeds with a count of 0; a
        // negative result alone is reported as failure. The position moves by what was actually
        // read, which can be less than requested.
        const ssize_t got = ::pread(m_fd, buffer, static_cast<size_t>(size), m_pos);
        if (got < 0)
            return false;
        m_pos += got;
        *read = got;
        return true;
    }
    const char* GetName() const override { return m_path.c_str(); }

private:
    std::string m_path;
    int m_fd = -1;
    long long m_size = 0;
    long long m_pos = 0;
};

// Where one frame's payload lies, as an absolute file offset and a length in bytes; the offset
// goes to pread unchanged.
struct BenchRange
{
    long long pos;
    long len;
};

struct BenchClip
{
    std::string path;
    std::vector<BenchRange> frames;
    // Sum of all the frame lengths, which is what one timed pass reads. It leaves out the
    // container's own headers.
    long long bytes = 0;
};

// The library keeps raw pointers to these two objects, hence the statics. Calling it again just
// installs the same pointers. It must run before a parser or reader is created.
void benchServices()
{
    static BenchAllocator allocator;
    static BenchThreadPool pool;
    vexo::MemoryInterface::m_allocator = &allocator;
    vexo::Thread::m_threadPool = &pool;
}

// Used both to find the ranges and in the timed cache runs, so changing it alters the cache being
// measured.
vexo::CodecConfig benchConfig()
{
    vexo::CodecConfig config;
    config.m_loadBuffering.m_bufferSize = 0x20000;
    config.m_loadBuffering.m_bufferCount = 6;
    return config;
}

const BenchClip& benchClip()
{
    // Made once and shared by all the benchmarks. Every failure returns the clip with no frames,
    // and callers test that list, not the path, which is filled in even when ffmpeg fails.
    static const BenchClip clip = [] {
        BenchClip made;
        made.path = "/tmp/qk_webm_bench_" + std::to_string(::getpid()) + ".webm";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x192:rate=25 -f lavfi -i "
                                    "sine=frequency=440:sample_rate=48000 -t 20 -c:v libvpx -b:v 1M -g 10 -c:a "
                                    "libvorbis " +
                                    made.path;
        if (std::system(command.c_str()) != 0)
            return made;
        benchServices();
        BenchFileStream stream(made.path);
        vexo::Decoder_WebM_Parser parser;
        int consumer = 0;
        // Both tracks are initialized, so the ranges mix video and audio frames in the order in
        // which the parser meets them.
        if (!parser.Init(&stream, benchConfig()) || !parser.InitVideo(&consumer) || !parser.InitAudio(&consumer))
            return made;
        parser.m_reader.StartStream();
        for (int step = 0; step < 1000000 && !parser.m_state.m_eof; ++step)
        {
            if (!parser.AdvanceToNextFrame())
            {
                parser.m_reader.Update();
                continue;
            }
            // The current frame's type picks the track whose frame was just found. Its position
            // and size are recorded and its payload is never acquired.
            const auto& frame = parser.m_tracks[parser.m_state.m_currentFrame.m_type].m_frame;
            made.frames.push_back({frame.m_pos, static_cast<long>(frame.m_size)});
            made.bytes += frame.m_size;
        }
        parser.Shutdown();
        return made;
    }();
    return clip;
}

// Mean seconds for one pread pass over the ranges. It stays 0 until BM_Pread has run, and
// BM_CacheRead then reports no ratio.
double g_preadSeconds = 0.0;

void BM_Pread(benchmark::State& state)
{
    const BenchClip& clip = benchClip();
    if (clip.frames.empty())
    {
        state.SkipWithError("no clip (ffmpeg missing?)");
        return;
    }
    const int fd = ::open(clip.path.c_str(), O_RDONLY);
    // Reused for every range, so each frame must fit in 1 MiB. At the clip's target of 1 Mbit/s
    // that is more than eight seconds of video.
    std::vector<unsigned char> buffer(1 << 20);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (const BenchRange& r : clip.frames)
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), static_cast<size_t>(r.len), r.pos));
    }
    g_preadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * clip.bytes);
}
BENCHMARK(BM_Pread);

void BM_CacheRead(benchmark::State& state)
{
    const BenchClip& clip = benchClip();
    if (clip.frames.empty())
    {
        state.SkipWithError("no clip (ffmpeg missing?)");
        return;
    }
    // The clip may have been made by an earlier benchmark, so the services are set here again,
    // ahead of the reader.
    benchServices();
    const bool locked = state.range(0) != 0;
    std::vector<unsigned char> buffer(1 << 20);
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Each iteration builds a new stream and reader, so no pass profits from lines cached by
        // the one before. The set-up is kept out of both clocks: the benchmark's is paused, and
        // the local one starts later.
        state.PauseTiming();
        // Declared before the reader, which is given its address, so that the stream is destroyed
        // after it.
        BenchFileStream stream(clip.path);
        vexo::MkvReader reader;
        reader.Init(&stream, benchConfig());
        reader.StartStream();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const BenchRange& r : clip.frames)
        {
            if (locked)
            {
                const unsigned char* data = nullptr;
                // Zero means success, and data then points into the cache's own memory. The
                // matching EndLockRead takes that same pointer, so that the locked bytes are
                // released before the next range.
                if (reader.BeginLockRead(r.pos, r.len, data) == 0)
                {
                    // Touching a single byte keeps the read from being optimized away without
                    // adding a copy, which is the difference this variant is meant to show.
                    benchmark::DoNotOptimize(data[0]);
                    reader.EndLockRead(data);
                }
            }
            else
            {
                benchmark::DoNotOptimize(reader.Read(r.pos, r.len, buffer.data()));
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        vexo::Error::m_handler = nullptr;
        reader.Shutdown();
        // The timer has to be running again when the loop goes on to its next iteration or ends.
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * clip.bytes);
    if (g_preadSeconds > 0.0)
        state.counters["ratio"] = seconds / static_cast<double>(state.iterations()) / g_preadSeconds;
}
// Registers two runs: 0 copies each range into the buffer, and 1 reads it in place under a lock.
// Both need the time BM_Pread stored before them.
BENCHMARK(BM_CacheRead)->Arg(0)->Arg(1)->ArgNames({"locked"});

} // namespace
