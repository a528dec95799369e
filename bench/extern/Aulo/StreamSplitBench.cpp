// The refill of a stereo stream: splitting interleaved ADPCM into the two
// channels' play buffers, as the streamed voice does on every refill, against
// memcpy of the same bytes (the split should stay within a small factor).

#include "AuloEngine/Specific/_Wii/StreamSoundNative_Wii.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

void BM_StereoAdpcmSplitVersusMemcpy(benchmark::State& state)
{
    // One refill: half of an interleaved buffer of the engine's 0.5 s size.
    std::vector<u8> interleaved(size_t(state.range(0)));
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = u8(i * 37 + 11);
    std::vector<u8> left(interleaved.size() / 2), right(interleaved.size() / 2);
    const f64 reference = qkbench::memcpyRate(interleaved);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        aulo::StreamSoundNative::splitInterleaved(interleaved.data(), interleaved.size(), left.data(), right.data(),
                                                  true);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const f64 seconds = std::chrono::duration<f64>(std::chrono::steady_clock::now() - begin).count();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(interleaved.size()));
    // Split bytes a second as a share of memcpy's rate on the same bytes.
    state.counters["vs_memcpy"] = f64(state.iterations()) * f64(interleaved.size()) / seconds / reference;
}
BENCHMARK(BM_StereoAdpcmSplitVersusMemcpy)->Arg(9216)->Arg(64 * 1024);

} // namespace
