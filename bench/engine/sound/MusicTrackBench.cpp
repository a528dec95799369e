// The music track's hot paths. Beat-map conversions on a 600-beat map (a
// long song), as the conductor, the video clock and the audio callback call
// them, against a binary-search conversion of the same map; and the
// lock-free exchange between the audio callback and the main thread (the
// latest-position mailbox and the sync player's command ring) against a
// mutex-guarded queue. Both ratios print.

#include "AuloEngine/System/AuloMemory.h"
#include "AuloEngine/Utils/CircularCommandList.h"
#include "engine/sound/AuloAllocator.h"
#include "engine/sound/musictrack/CircularStateList.h"
#include "engine/sound/musictrack/MusicTrackStructure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace
{

using namespace QAN;

// Times beat-map conversions and small message exchanges, each against a plain counterpart. The
// binary search and the mutex-guarded queue run first and leave their mean times in
// s_binarySeconds and s_mutexSeconds; the later benchmarks divide by these and skip the ratio
// while the value is still 0. The conversions share one generated map and one list of sample
// positions. The exchanges pass the same small struct back and forth on a single thread, so they
// show the cost without contention.
constexpr u32 kMarkers = 600;
constexpr u32 kLookups = 256;
double s_binarySeconds = 0.0;
double s_mutexSeconds = 0.0;

// Slightly uneven beats around 120 per minute, as a marked song has.
MusicTrackStructure benchBeatMap()
{
    MusicTrackStructure map;
    u32 at = 0;
    for (u32 i = 0; i < kMarkers; ++i)
    {
        map.m_markers.push_back(at);
        // Gaps run from 24,000 to 24,199 samples, giving markers 0, 24000, 48037, 72111 and so on.
        // They rise strictly, so no division by a gap can meet zero.
        at += 24000 + (i * 37) % 200;
    }
    map.m_signatures.push_back({0, 4});
    return map;
}

std::vector<s32> benchSamples(const MusicTrackStructure& map)
{
    std::vector<s32> samples;
    // 64 bits are needed: the last marker, about 14.4 million, times 255 passes the s32 limit
    // before the division brings it back.
    const s64 last = map.m_markers.back();
    // 97 and 256 share no factor, so i * 97 % 256 takes each value from 0 to 255 once, in the
    // scattered order 0, 97, 194, 35. Lookups thus jump around the song, and all fall before the
    // last marker.
    for (u32 i = 0; i < kLookups; ++i)
        samples.push_back(s32(last * (i * 97 % kLookups) / kLookups));
    return samples;
}

// The same conversion inside the map by binary search.
f32 binarySampleToBeat(const std::vector<u32>& markers, s32 sample)
{
    // Finds the first marker after the sample; the one before it starts the beat. The sample must
    // be at least 0 and below the last marker, or an index leaves the array. Sample 36,018 lies
    // between 24,000 and 48,037, so i is 1 and the result is 1 + 12,018 / 24,037, about 1.5.
    const auto next = std::upper_bound(markers.begin(), markers.end(), u32(sample));
    const size_t i = size_t(next - markers.begin()) - 1;
    return f32(i) + f32(sample - s32(markers[i])) / f32(markers[i + 1] - markers[i]);
}

void BM_BinarySearchSampleToBeat(benchmark::State& state)
{
    const MusicTrackStructure map = benchBeatMap();
    // Copied before the timing, so the search runs on a plain std::vector.
    const std::vector<u32> markers(map.m_markers.begin(), map.m_markers.end());
    const std::vector<s32> samples = benchSamples(map);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (s32 sample : samples)
            benchmark::DoNotOptimize(binarySampleToBeat(markers, sample));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_binarySeconds = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_BinarySearchSampleToBeat);

void BM_BeatMapConversions(benchmark::State& state)
{
    const MusicTrackStructure map = benchBeatMap();
    const std::vector<s32> samples = benchSamples(map);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (s32 sample : samples)
            benchmark::DoNotOptimize(map.convertSampleToBeat(sample));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double seconds = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kLookups);
    if (s_binarySeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_binarySeconds;
        std::printf("sample to beat on %u markers, linear scan / binary search: %.3f\n", kMarkers, seconds / s_binarySeconds);
    }
}
BENCHMARK(BM_BeatMapConversions);

void BM_BeatToSamplesAndTime(benchmark::State& state)
{
    const MusicTrackStructure map = benchBeatMap();
    for (auto _ : state)
        for (u32 i = 0; i < kLookups; ++i)
        {
            // Visits 256 different beats, each a quarter past its marker. At i = 167 the beat is
            // 599.25, beyond the last marker, so the conversion past the end of the map is
            // exercised as well.
            const f32 beat = f32(i * 97 % kMarkers) + 0.25f;
            benchmark::DoNotOptimize(map.convertBeatToSamples(beat));
            benchmark::DoNotOptimize(map.findBarAtBeat(u32(beat)));
        }
    // Counts one item per beat, though each covers two calls.
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_BeatToSamplesAndTime);

struct BenchSync
{
    s32 m_samplePosition;
    f32 m_measurementTime;
};

constexpr u32 kExchanges = 1024;

void BM_MutexQueueExchange(benchmark::State& state)
{
    std::mutex lock;
    std::deque<BenchSync> queue;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (u32 i = 0; i < kExchanges; ++i)
        {
            {
                // The inner block releases the lock before the second guard takes it; std::mutex
                // is not recursive, so holding both would deadlock. Each exchange therefore pays
                // for two lock and unlock pairs, as a separate writer and reader would.
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back({s32(i), f32(i)});
            }
            std::lock_guard<std::mutex> guard(lock);
            benchmark::DoNotOptimize(queue.front());
            queue.pop_front();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_mutexSeconds = total / double(state.iterations());
}
BENCHMARK(BM_MutexQueueExchange);

void BM_StateListExchange(benchmark::State& state)
{
    // The mailbox starts with a value, so a read has something to return even before the first
    // write.
    CircularStateList<BenchSync, 16> list(BenchSync{0, 0.0f});
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (u32 i = 0; i < kExchanges; ++i)
        {
            list.write({s32(i), f32(i)});
            // Each write is read back at once, so this measures the round trip and not how the
            // list behaves when the writer runs ahead.
            benchmark::DoNotOptimize(list.read());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double seconds = total / double(state.iterations());
    if (s_mutexSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_mutexSeconds;
        std::printf("position mailbox / mutex-guarded queue: %.3f\n", seconds / s_mutexSeconds);
    }
}
BENCHMARK(BM_StateListExchange);

void BM_CommandListExchange(benchmark::State& state)
{
    AuloAllocator allocator;
    // Has to come before the list is built, as the list belongs to the library that takes its
    // memory from this allocator.
    aulo::Memory::init(&allocator);
    {
        // The enclosing block destroys the list before uninit is called below, while the allocator
        // is still installed.
        aulo::CircularCommandList<BenchSync> list(16);
        double total = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            for (u32 i = 0; i < kExchanges; ++i)
            {
                // One element goes in and one is asked for, so the 16 places do not fill up.
                list.addElement({s32(i), f32(i)});
                benchmark::DoNotOptimize(list.getElementIfAvailable());
            }
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const double seconds = total / double(state.iterations());
        if (s_mutexSeconds > 0.0)
        {
            state.counters["ratio"] = seconds / s_mutexSeconds;
            std::printf("command ring / mutex-guarded queue: %.3f\n", seconds / s_mutexSeconds);
        }
    }
    aulo::Memory::uninit();
}
BENCHMARK(BM_CommandListExchange);

} // namespace
