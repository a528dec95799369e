// The frame's two hot paths. A view's main list takes and sorts thousands of
// primitives a frame: adding and sorting them is measured against a plain
// std::sort of (depth, pointer) pairs, the least any depth sort does. Dynamic
// geometry takes ring ranges instead of allocating: a ring lock and unlock is
// measured against a malloc and free of the same size. Both ratios print.

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/GFX_Zlist.h"
#include "engine/display/Primitives/GFXPrimitive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

using namespace QAN;

// Items per round in both sort benchmarks. The two ratios mean something only because the baseline
// and the list work on the same count and the same depths.
constexpr u32 kPrims = 5000;

class BenchPrimitive : public GFXPrimitive
{
public:
    // Empty on purpose: the primitives are added and sorted here but never drawn.
    void directDraw(const RenderPassContext&, GFXAdapter*) override {}
};

// Depths spread like a scene's: many layers, few exact ties.
std::vector<f32> benchDepths()
{
    std::vector<f32> depths(kPrims);
    u32 seed = 12345;
    for (f32& d : depths)
    {
        // A linear congruential step whose unsigned arithmetic wraps modulo 2^32, so the fixed
        // seed gives the same depths on every run. From 12345 the first new seed is 87628868.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low eight bits leaves 24, which an f32 holds exactly, so every depth lies
        // from 0 to just under 100. The first seed gives 342300 / 16777216 * 100, about 2.04.
        d = f32(seed >> 8) / f32(1u << 24) * 100.0f;
    }
    return depths;
}

// Written by the two baseline benchmarks and read by the ones registered after them. Zero means
// that the baseline has not run, for instance because a filter left it out, and then no ratio is
// given.
double s_pairSortSeconds = 0.0;
double s_mallocSeconds = 0.0;

void BM_StdSortPairs(benchmark::State& state)
{
    // Static, so that when the library calls this function again with another iteration count the
    // data is not built anew.
    static const std::vector<f32> depths = benchDepths();
    static std::vector<BenchPrimitive> prims(kPrims);
    std::vector<std::pair<f32, const void*>> pairs;
    // Room is taken once, outside the timed span. clear() keeps the capacity, so no round pays for
    // an allocation.
    pairs.reserve(kPrims);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        pairs.clear();
        for (u32 i = 0; i < kPrims; ++i)
            pairs.emplace_back(depths[i], &prims[i]);
        // Pairs compare by depth first and by address only on equal depths, so ties still have a
        // definite order.
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds per round. If the library calls the function several times, the last call's figure
    // is the one that stays.
    s_pairSortSeconds = total / double(state.iterations());
}
BENCHMARK(BM_StdSortPairs);

void BM_ZlistAddAndSort(benchmark::State& state)
{
    static const std::vector<f32> depths = benchDepths();
    static std::vector<BenchPrimitive> prims(kPrims);
    GFX_Zlist<GFXPrimitive> list;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Emptying the list is timed as well, to match the clear() in the pair sort.
        list.reset();
        for (u32 i = 0; i < kPrims; ++i)
            list.add(&prims[i], depths[i], prims[i].m_filterFlag);
        list.sort();
        benchmark::DoNotOptimize(list.getNodeAt(0));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double seconds = total / double(state.iterations());
    if (s_pairSortSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_pairSortSeconds;
        std::printf("z-list add + sort of %u / std::sort of pairs: %.3f\n", kPrims, seconds / s_pairSortSeconds);
    }
}
BENCHMARK(BM_ZlistAddAndSort);

// A device whose buffers are host memory.
class BenchGFXAdapter : public GFXAdapter
{
public:
    const char* getRenderName() override { return "bench"; }
    void createVertexBuffer(QAN_VertexBuffer* vb) override
    {
        // The pointer is taken after assign(), which may move the block to a new address.
        m_memory.assign(vb->m_size, 0);
        vb->mp_VertexBuffer = m_memory.data();
    }
    void LockVertexBuffer(QAN_VertexBuffer* vb, void** data, u32 offset, u32, u32) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
    }
    std::vector<u8> m_memory;
};

constexpr u32 kRangeBytes = 480;
constexpr int kLocks = 256;

void BM_MallocFree(benchmark::State& state)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLocks; ++i)
        {
            // Showing the pointer to the optimiser keeps it from removing the malloc and free as a
            // pair without effect.
            void* const p = std::malloc(kRangeBytes);
            benchmark::DoNotOptimize(p);
            std::free(p);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_mallocSeconds = total / double(state.iterations());
}
BENCHMARK(BM_MallocFree);

void BM_RingLockUnlock(benchmark::State& state)
{
    BenchGFXAdapter gfx;
    GFXAdapter_VertexBufferManager& mgr = gfx.m_VertexBufferManager;
    mgr.createDynamicRingVB(0x17D000, 32);
    // 480 / 24 = 20 vertices of 24 bytes, so a lock covers as many bytes as one malloc in the
    // baseline.
    QAN_VertexBuffer* vb = mgr.createVertexBuffer(kRangeBytes / 24, 0, 24, 1, VB_T_PARTICLE);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLocks; ++i)
        {
            void* data = nullptr;
            mgr.LockVertexBuffer(vb, &data);
            void* const locked = data;
            benchmark::DoNotOptimize(locked);
            mgr.UnlockVertexBuffer(vb);
        }
        // One frame's worth: the device is never behind in this measure.
        mgr.DynamicRingVBendFrame();
        // Both end-of-frame calls are inside the timed span, so their cost is spread over the
        // round's 256 locks.
        mgr.DynamicRingVBendDraw();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The manager is a member of gfx, so the buffer has to go back before gfx is destroyed at the
    // end of the function.
    mgr.removeVertexBuffer(vb);
    const double seconds = total / double(state.iterations());
    if (s_mallocSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_mallocSeconds;
        std::printf("ring lock + unlock / malloc + free: %.3f\n", seconds / s_mallocSeconds);
    }
}
BENCHMARK(BM_RingLockUnlock);

} // namespace
