// One engine-like allocation mix replayed through a MEM_Heap laid directly on
// an arena (bare, and under the manager's lock), through a two-heap manager,
// and through the host's malloc/free. The last benchmark prints the ratios.

#include "core/memory/HostAllocator.h"
#include "core/memory/WII/MEM_Heap.h"
#include "core/memory/WII/MEM_Manager.h"
#include "platform/os/os.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

namespace
{

using QAN::MEM_Heap;
using QAN::MEM_Manager;

// One step of the mix: allocate `size` bytes into `slot`, or free it (size 0).
struct Op
{
    u32 slot;
    u32 size;
};

// Many small short-lived blocks (strings, nodes, events), some medium ones
// (arrays, buffers) living longer, a few large long-lived ones (resources).
// Everything is freed by the end, so each replay starts from an empty heap.
struct Trace
{
    std::vector<Op> ops;
    u32 slots = 0;
    u32 allocations = 0;

    Trace()
    {
        constexpr u32 ALLOCATIONS = 100000;
        std::mt19937 rng(1234567u);
        using Death = std::pair<u64, u32>; // (time, slot), earliest first
        std::priority_queue<Death, std::vector<Death>, std::greater<Death>> deaths;
        std::vector<u32> freeSlots;
        for (u64 now = 0; allocations < ALLOCATIONS; ++now)
        {
            while (!deaths.empty() && deaths.top().first <= now)
            {
                ops.push_back({deaths.top().second, 0});
                freeSlots.push_back(deaths.top().second);
                deaths.pop();
            }
            const u32 kind = rng() % 100;
            u32 size;
            u64 life;
            if (kind < 75)
            {
                size = 8 + rng() % 121; // up to 128
                life = 1 + rng() % 100;
            }
            else if (kind < 97)
            {
                size = 129 + rng() % (4096 - 128);
                life = 100 + rng() % 2000;
            }
            else
            {
                size = 4096 + rng() % (256 * 1024);
                life = 2000 + rng() % 20000;
            }
            u32 slot;
            if (freeSlots.empty())
                slot = slots++;
            else
            {
                slot = freeSlots.back();
                freeSlots.pop_back();
            }
            ops.push_back({slot, size});
            deaths.push({now + life, slot});
            ++allocations;
        }
        while (!deaths.empty())
        {
            ops.push_back({deaths.top().second, 0});
            deaths.pop();
        }
    }
};

const Trace& trace()
{
    static const Trace t;
    return t;
}

constexpr size_t ARENA_SIZE = 64u << 20;

class Arena
{
public:
    Arena()
        : m_memory(mmap(nullptr, ARENA_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
    }
    ~Arena() { munmap(m_memory, ARENA_SIZE); }
    void* data() const { return m_memory; }

private:
    void* m_memory;
};

// Replays the trace; touches the first byte of every block as a user would.
// Answers the number of refused allocations (0 when the arena is big enough).
template <typename Alloc, typename Free>
u32 replay(std::vector<void*>& live, Alloc alloc, Free release)
{
    u32 refused = 0;
    for (const Op& op : trace().ops)
    {
        if (op.size)
        {
            void* p = alloc(op.size);
            if (p)
                *static_cast<volatile u8*>(p) = 1;
            else
                ++refused;
            live[op.slot] = p;
        }
        else
        {
            release(live[op.slot]);
            live[op.slot] = nullptr;
        }
    }
    return refused;
}

enum Variant
{
    Variant_Heap,
    Variant_HeapLocked,
    Variant_Manager,
    Variant_Malloc,
    Variant_Count
};
double s_nsPerOp[Variant_Count] = {};

template <typename Body>
void run(benchmark::State& state, Variant variant, Body body)
{
    std::vector<void*> live(trace().slots, nullptr);
    double seconds = 0;
    u64 rounds = 0;
    u32 refused = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        refused += body(live);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++rounds;
    }
    const double ops = static_cast<double>(trace().ops.size());
    state.SetItemsProcessed(static_cast<s64>(rounds * trace().ops.size()));
    s_nsPerOp[variant] = rounds ? seconds * 1e9 / (ops * rounds) : 0;
    state.counters["ns_per_op"] = s_nsPerOp[variant];
    if (refused)
        state.SkipWithError("the arena is too small for the mix");
}

void BM_HeapMix_MEM_Heap(benchmark::State& state)
{
    Arena arena;
    MEM_Heap heap;
    heap.Create(ARENA_SIZE, arena.data());
    run(state, Variant_Heap, [&](std::vector<void*>& live) {
        return replay(live, [&](u32 size) { return heap.p_AllocAlign(size, QAN::MEM_HOST_ALIGNMENT); },
               [&](void* p) { heap.Free(p); });
    });
}
BENCHMARK(BM_HeapMix_MEM_Heap)->Unit(benchmark::kMillisecond);

void BM_HeapMix_MEM_HeapLocked(benchmark::State& state)
{
    Arena arena;
    MEM_Heap heap;
    heap.Create(ARENA_SIZE, arena.data());
    os::Mutex mutex{};
    os::initMutex(mutex);
    run(state, Variant_HeapLocked, [&](std::vector<void*>& live) {
        return replay(
            live,
            [&](u32 size) {
                os::lockMutex(mutex);
                void* p = heap.p_AllocAlign(size, QAN::MEM_HOST_ALIGNMENT);
                os::unlockMutex(mutex);
                return p;
            },
            [&](void* p) {
                os::lockMutex(mutex);
                heap.Free(p);
                os::unlockMutex(mutex);
            });
    });
    os::destroyMutex(mutex);
}
BENCHMARK(BM_HeapMix_MEM_HeapLocked)->Unit(benchmark::kMillisecond);

void BM_HeapMix_MEM_Manager(benchmark::State& state)
{
    Arena mem1;
    Arena mem2;
    MEM_Manager manager;
    manager.CreateOnMemory(mem1.data(), ARENA_SIZE / 2, mem2.data(), ARENA_SIZE);
    run(state, Variant_Manager, [&](std::vector<void*>& live) {
        return replay(live, [&](u32 size) { return manager.p_AllocAlignExt(size, QAN::MEM_HOST_ALIGNMENT, 0); },
               [&](void* p) { manager.Free(p); });
    });
}
BENCHMARK(BM_HeapMix_MEM_Manager)->Unit(benchmark::kMillisecond);

void BM_HeapMix_HostMalloc(benchmark::State& state)
{
    run(state, Variant_Malloc, [&](std::vector<void*>& live) {
        return replay(live, [](u32 size) { return std::malloc(size); }, [](void* p) { std::free(p); });
    });
}
BENCHMARK(BM_HeapMix_HostMalloc)->Unit(benchmark::kMillisecond);

void BM_HeapMix_Ratio(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    const double host = s_nsPerOp[Variant_Malloc];
    if (host <= 0 || s_nsPerOp[Variant_Heap] <= 0 || s_nsPerOp[Variant_HeapLocked] <= 0)
    {
        state.SkipWithError("run the heap, locked heap and malloc benchmarks first");
        return;
    }
    const double bare = s_nsPerOp[Variant_Heap] / host;
    const double locked = s_nsPerOp[Variant_HeapLocked] / host;
    state.counters["heap_over_malloc"] = bare;
    state.counters["locked_over_malloc"] = locked;
    if (s_nsPerOp[Variant_Manager] > 0)
        state.counters["manager_over_malloc"] = s_nsPerOp[Variant_Manager] / host;
    std::printf("MEM_Heap / malloc = %.2f, MEM_Heap under the lock / malloc = %.2f (time per operation; "
                "below 1 is faster than the host)\n",
                bare, locked);
}
BENCHMARK(BM_HeapMix_Ratio)->Iterations(1);

} // namespace
