// Decoding an 854x480 VP8 + Vorbis clip through the whole video library
// (input stream, read cache, parser, VP8, Vorbis, consumer queues, decoder
// thread) against libvpx alone decoding the same frames in a loop. The
// "ratio" counter of the library run is its time over libvpx's. ffmpeg's
// single-threaded decode of the clip is timed as the outside reference
// (its process start included). The clip is made with ffmpeg.

#include "VexoPlay.h"
#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "private/system/Memory.h"
#include "vexo/InStream.h"

#include <benchmark/benchmark.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Serves the clip from a byte vector it owns, so no file access takes place while the parser looks
// for frames.
class DecodeBenchBytes : public vexo::InStream
{
public:
    explicit DecodeBenchBytes(std::vector<unsigned char> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    bool Destroy() override { return true; }
    // Opening a stream that is already open returns false and leaves it open; otherwise the
    // assignment sets the flag and its value, true, is the result.
    bool Open() override { return !m_open && (m_open = true); }
    // The assignment yields false, so the negation makes every call return true, including one on
    // a closed stream.
    bool Close() override { return !(m_open = false); }
    bool IsOpened() const override { return m_open; }
    long long GetSize() const override { return static_cast<long long>(m_bytes.size()); }
    bool Seek(long long position) override
    {
        m_pos = position;
        // A position equal to the size is accepted, as it is the end of the data, from which Read
        // delivers 0 bytes.
        return position >= 0 && position <= GetSize();
    }
    bool Read(void* buffer, long long size, long long* read) override
    {
        // A request that runs past the end is shortened and not refused: asking for 100 bytes with
        // 30 left copies 30, reports 30 and still returns true. Callers therefore have to look at
        // the reported count.
        const long long n = std::min(size, GetSize() - m_pos);
        std::copy(m_bytes.begin() + m_pos, m_bytes.begin() + m_pos + n, static_cast<unsigned char*>(buffer));
        m_pos += n;
        *read = n;
        return true;
    }
    const char* GetName() const override { return "bench.webm"; }
    bool IsInMemory() const override { return true; }

private:
    std::vector<unsigned char> m_bytes;
    long long m_pos = 0;
    bool m_open = false;
};

const std::string& decodeBenchClip()
{
    // The static initializer runs ffmpeg once per process, and later callers get the stored path.
    // The process id in the name keeps simultaneous runs from writing the same file. Four seconds
    // at 25 frames a second give 100 source pictures.
    static const std::string path = [] {
        const std::string out = "/tmp/qk_webm_decode_bench_" + std::to_string(::getpid()) + ".webm";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=854x480:rate=25 -f lavfi -i "
                                    "sine=frequency=440:sample_rate=48000 -t 4 -c:v libvpx -b:v 1M -g 50 "
                                    "-c:a libvorbis " + out;
        // An empty path stands for failure, and each benchmark tests for it before doing any work.
        return std::system(command.c_str()) == 0 ? out : std::string();
    }();
    return path;
}

// The clip's VP8 frames, as the parser layer finds them.
const std::vector<std::vector<unsigned char>>& decodeBenchFrames()
{
    // Parsed once and kept, so the timed libvpx loop touches neither the file nor the parser. The
    // list stays empty when there is no clip or the parser could not be initialized.
    static const std::vector<std::vector<unsigned char>> frames = [] {
        std::vector<std::vector<unsigned char>> out;
        if (decodeBenchClip().empty())
            return out;
        // Static, so the allocator itself lives on after this lambda returns. It has to be
        // installed before the parser is created below.
        static vexoplay::HostAllocator allocator;
        vexo::MemoryInterface::m_allocator = &allocator;
        std::ifstream in(decodeBenchClip(), std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        DecodeBenchBytes stream(std::move(bytes));
        vexo::CodecConfig config;
        config.m_loadBuffering.m_bufferSize = 0x40000;
        config.m_loadBuffering.m_bufferCount = 8;
        {
            vexo::Decoder_WebM_Parser parser;
            int owner = 0;
            if (parser.Init(&stream, config) && parser.InitVideo(&owner))
            {
                parser.m_reader.StartStream();
                long label = 0;
                // The step limit bounds the loop should the parser never reach the end of the
                // file. Steps that yield no frame count towards it too.
                for (int step = 0; step < 100000 && !parser.m_state.m_eof; ++step)
                {
                    if (!parser.AdvanceToNextFrame())
                    {
                        // No frame was ready, so the reader gets a chance to bring in more data
                        // before the next attempt.
                        parser.m_reader.Update();
                        continue;
                    }
                    const unsigned char* data = nullptr;
                    unsigned long size = 0;
                    if (parser.AcquireFrame(vexo::Decoder_WebM_Parser::TT_Video, label, data, size))
                    {
                        // The bytes are copied before the frame is discarded, because the pointer
                        // refers to memory the parser lends out only until then.
                        out.emplace_back(data, data + size);
                        // The same label is used to acquire and discard a frame and then goes up
                        // by one, so the frames carry 0, 1, 2 and so on. A failed acquire leaves
                        // the label unchanged.
                        parser.DiscardFrame(vexo::Decoder_WebM_Parser::TT_Video, label++);
                    }
                }
            }
            parser.Shutdown();
        }
        vexo::MemoryInterface::m_allocator = nullptr;
        return out;
    }();
    return frames;
}

// Mean seconds for one pass over the clip with libvpx alone. BM_WholeLibrary divides by it, so
// BM_Vp8AloneLoop has to run first, which the order of registration provides.
double s_vpxAloneSeconds = 0.0;

void BM_Vp8AloneLoop(benchmark::State& state)
{
    const auto& frames = decodeBenchFrames();
    if (frames.empty())
    {
        state.SkipWithError("no clip (ffmpeg missing?)");
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        vpx_codec_ctx_t context;
        // One thread, with width and height left at 0 so that the decoder takes them from the
        // stream.
        vpx_codec_dec_cfg_t config = {1, 0, 0};
        vpx_codec_dec_init(&context, vpx_codec_vp8_dx(), &config, 0);
        for (const auto& frame : frames)
        {
            vpx_codec_decode(&context, frame.data(), static_cast<unsigned int>(frame.size()), nullptr, 0);
            // A null iterator starts a new walk over the decoded pictures. One call is enough, as
            // a VP8 frame yields at most one picture.
            vpx_codec_iter_t iter = nullptr;
            benchmark::DoNotOptimize(vpx_codec_get_frame(&context, &iter));
        }
        vpx_codec_destroy(&context);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The benchmark library may call this function several times with growing iteration counts.
    // Each call overwrites the value, so the last and longest run is the one that stays.
    s_vpxAloneSeconds = total / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames.size());
}
BENCHMARK(BM_Vp8AloneLoop)->Unit(benchmark::kMillisecond);

void BM_WholeLibrary(benchmark::State& state)
{
    if (decodeBenchClip().empty())
    {
        state.SkipWithError("no clip (ffmpeg missing?)");
        return;
    }
    vexoplay::Options options;
    options.input = decodeBenchClip();
    options.keepPlanes = false;
    double total = 0.0;
    size_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const vexoplay::Result result = vexoplay::play(options);
        // The clock is read before result is destroyed at the end of the iteration, so freeing the
        // received frames does not count towards the ratio.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.ok)
        {
            state.SkipWithError("the library did not play the clip");
            // Leaving the loop early is allowed once SkipWithError has been called.
            return;
        }
        frames = result.received.frames.size();
    }
    const double seconds = total / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
    // Without a libvpx time, for example when a filter left that benchmark out, no ratio is
    // reported. Passes of 60 ms here and 50 ms there would give 1.2.
    if (s_vpxAloneSeconds > 0.0)
        state.counters["ratio"] = seconds / s_vpxAloneSeconds;
}
BENCHMARK(BM_WholeLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegReference(benchmark::State& state)
{
    if (decodeBenchClip().empty())
    {
        state.SkipWithError("no clip (ffmpeg missing?)");
        return;
    }
    // Naming libvpx ahead of the input selects it as the decoder in place of ffmpeg's own VP8
    // decoder. The audio is dropped and the pictures go to the null output, so neither Vorbis
    // decoding nor encoding is part of this time.
    const std::string command =
        "ffmpeg -v error -threads 1 -c:v libvpx -i " + decodeBenchClip() + " -an -f null - >/dev/null 2>&1";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}
// The decoding happens in a child process, whose CPU time is not charged to this one, so wall time
// is the usable measure.
BENCHMARK(BM_FfmpegReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
