// Speed of the software voices: a full table of 96 ADPCM voices with
// resampling and biquads, reported as a multiple of real time (aim: 20x),
// and the ADPCM decoder's throughput against memcpy of the same bytes.

#include "platform/ax/AudioOutput.h"
#include "platform/ax/AxDsp.h"
#include "platform/ax/ax.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

constexpr s16 BENCH_COEFFICIENTS[16] = {1900, -900, 3000, -1500, 1024, 1024, 2048, 0,
                                        3500, -1800, 512, 0, 2600, -1200, 4000, -2000};

// Pseudo-random frames with moderate scales, so the decoder never idles on silence.
std::vector<u8> benchFrames(u32 frameCount)
{
    std::vector<u8> data(size_t(frameCount) * 8);
    u32 seed = 0x1234567u;
    for (size_t i = 0; i < data.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        data[i] = i % 8 == 0 ? u8(((seed >> 12) & 0x70) | (2 + (seed >> 20) % 8)) : u8(seed >> 24);
    }
    return data;
}

void BM_Mix96AdpcmVoices(benchmark::State& state)
{
    ax::arenaInit(8u << 20);
    ax::init(ax::MAX_VOICES, nullptr);
    ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual});
    const std::vector<u8> data = benchFrames(4096);
    void* block = ax::arenaAlloc(u32(data.size()));
    std::memcpy(block, data.data(), data.size());
    const u32 start = ax::arenaOffset(block) * 2;
    for (u32 i = 0; i < ax::MAX_VOICES; ++i)
    {
        ax::Voice* v = ax::acquireVoice(15, nullptr, nullptr);
        ax::Addresses a;
        a.looping = true;
        a.format = ax::SampleFormat_Adpcm;
        a.current = start + 2 + (i % 14);
        a.loop = start + 2;
        a.end = start + u32(data.size()) * 2 - 1;
        ax::setVoiceAddresses(v, a);
        ax::Adpcm adpcm;
        std::memcpy(adpcm.coefficients, BENCH_COEFFICIENTS, sizeof(BENCH_COEFFICIENTS));
        adpcm.predictorScale = data[0];
        ax::setVoiceAdpcm(v, adpcm);
        ax::setVoiceAdpcmLoop(v, {data[0], 0, 0});
        ax::setVoiceResampling(v, ax::Resampling_Linear, 0.7f + 0.01f * f32(i));
        ax::setVoiceEnvelope(v, {0x2000, 0});
        ax::Mix mix;
        mix.left = 0x6000;
        mix.right = 0x3000;
        mix.remote[i % ax::REMOTE_COUNT] = 0x4000;
        mix.remoteOn = i % 3 == 0;
        ax::setVoiceMix(v, mix);
        ax::Biquad bq;
        bq.on = true;
        bq.b0 = 1200;
        bq.b1 = 2400;
        bq.b2 = 1200;
        bq.a1 = 25000;
        bq.a2 = -11000;
        ax::setVoiceBiquad(v, bq);
        ax::setVoiceState(v, ax::VoiceState_Running);
    }
    constexpr u32 FRAMES_PER_STEP = 64;
    for (auto _ : state)
        ax::runFrames(FRAMES_PER_STEP);
    // Seconds of sound made per second: the multiple of real time.
    state.counters["x_realtime"] = benchmark::Counter(
        f64(state.iterations()) * FRAMES_PER_STEP * ax::FRAME_SAMPLES / ax::SAMPLE_RATE, benchmark::Counter::kIsRate);
    state.counters["voices"] = f64(ax::getCounters().voicesLastFrame);
    ax::closeOutput();
    ax::quit();
    ax::arenaShutdown();
}
// The mixing runs on the audio thread: the process's CPU time counts it
// whatever else the machine runs (the wall time is printed beside).
BENCHMARK(BM_Mix96AdpcmVoices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AdpcmDecodeVersusMemcpy(benchmark::State& state)
{
    const std::vector<u8> data = benchFrames(u32(state.range(0)) / 8);
    std::vector<s16> out(data.size() / 8 * 14);
    const f64 reference = qkbench::memcpyRate(data);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        s16 h1 = 0, h2 = 0;
        for (size_t f = 0; f < data.size() / 8; ++f)
            ax::dsp::decodeAdpcmFrame(&data[f * 8], BENCH_COEFFICIENTS, h1, h2, &out[f * 14]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const f64 seconds = std::chrono::duration<f64>(std::chrono::steady_clock::now() - begin).count();
    const f64 rate = f64(state.iterations()) * f64(data.size()) / seconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // Decoded bytes per second as a share of memcpy's speed on the same bytes.
    state.counters["vs_memcpy"] = rate / reference;
}
BENCHMARK(BM_AdpcmDecodeVersusMemcpy)->Arg(64 * 1024);

} // namespace
