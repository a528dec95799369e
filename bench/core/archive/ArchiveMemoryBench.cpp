// Cost of the archive's bounded, byte-by-byte big-endian transfers against a
// plain big-endian loop over a raw buffer (what a reader without checks would
// do). The "vs_raw" counter is the archive's time over the raw loop's.

#include "core/archive/ArchiveMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace QAN;

namespace
{

// 65536 values of four bytes each, so a pass covers 262144 bytes.
constexpr u32 Values = 1 << 16;

// Reads without a bounds check, so `bytes` must hold at least Values * 4 bytes. The bytes 00 01 00
// 02, for instance, add 65538 to the sum.
double rawReadSeconds(const std::vector<u8>& bytes)
{
    const auto t0 = std::chrono::steady_clock::now();
    u32 sum = 0;
    for (u32 i = 0; i < Values; ++i)
    {
        const u8* p = bytes.data() + i * 4;
        sum += (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void ArchiveWriteU32(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A fresh archive for each iteration, so the cost of growing its buffer from empty is part
        // of the measured time.
        ArchiveMemory a(false);
        for (u32 i = 0; i < Values; ++i)
            a.serialize(i);
        benchmark::DoNotOptimize(a.getData());
    }
    state.SetItemsProcessed(state.iterations() * Values);
}
BENCHMARK(ArchiveWriteU32);

void ArchiveReadU32(benchmark::State& state)
{
    ArchiveMemory w(false);
    for (u32 i = 0; i < Values; ++i)
        w.serialize(i);
    const std::vector<u8> bytes(w.getData(), w.getData() + w.getSize());
    ArchiveMemory a(bytes.data(), static_cast<u32>(bytes.size()));
    double archiveSeconds = 0, rawSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        // The previous pass left the archive at its end, so each pass has to rewind first; the
        // rewind is counted in the archive's time.
        a.rewindForReading();
        u32 sum = 0;
        for (u32 i = 0; i < Values; ++i)
        {
            u32 v;
            a.serialize(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
        archiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The raw loop runs inside the same iteration, so the benchmark's own time and item rate
        // cover both reads. Only vs_raw compares them separately.
        rawSeconds += rawReadSeconds(bytes);
    }
    state.SetItemsProcessed(state.iterations() * Values);
    state.counters["vs_raw"] = rawSeconds > 0 ? archiveSeconds / rawSeconds : 0;
}
BENCHMARK(ArchiveReadU32);

} // namespace
