// Resampling a second of decoded video sound into the play ring, against the
// second of real time it lasts: the decoder thread must stay far ahead.
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/WebMAudioSource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using namespace QAN;

void BM_WebMAudioSource_WriteOneSecond(benchmark::State& state)
{
    const u32 rate = static_cast<u32>(state.range(0));
    std::vector<f32> left(rate), right(rate);
    for (u32 i = 0; i < rate; ++i)
    {
        left[i] = 0.7f * f32(std::sin(f64(i) * 0.02));
        right[i] = -left[i];
    }
    PCMSourceManager none;
    WebMAudioSource source;
    source.create(rate, &none);
    const u32 block = 1024;
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        // A fresh ring each pass so that every frame is written, not dropped.
        state.PauseTiming();
        source.create(rate, &none);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        u32 written = 0;
        for (u32 at = 0; at < rate; at += block)
        {
            const f32* channels[2] = {left.data() + at, right.data() + at};
            written += source.writeAudioData(channels, std::min(block, rate - at));
        }
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(written);
    }
    // How many times faster than the sound plays.
    state.counters["realtime_ratio"] = f64(state.iterations()) / (seconds > 0.0 ? seconds : 1e-12);
}
BENCHMARK(BM_WebMAudioSource_WriteOneSecond)->Arg(48000)->Arg(44100)->Arg(22050);

} // namespace
