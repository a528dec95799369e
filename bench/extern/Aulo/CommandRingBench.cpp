// Three writers post commands to one reader through the callback's 2048-slot
// ring, against the same traffic through a mutex-guarded std::deque. The
// counter "ring_vs_deque" is the ring's throughput over the deque's.

#include "AuloEngine/System/AuloMemory.h"
#include "AuloEngine/Utils/CircularCommandList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Pushes the same number of commands through a lock-free-style call interface and a locked queue,
// timing each from before the writers start until they are joined. This allocator backs the
// library's memory with the C heap and must be installed with Memory::init before a ring is built.
// Both paths count what the reader receives and stop at the exact total, so a lost command would
// keep the reader looping. Thread start-up and joining are inside both times.
class BenchAllocator : public aulo::Allocator
{
public:
    void* malloc(u64 size, aulo::Memory::Type) override { return std::malloc(size); }
    void free(void* p) override { std::free(p); }
    void* mallocAligned(u64 size, u64 alignment, aulo::Memory::Type) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
        // bytes at alignment 32 become 128.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void freeAligned(void* p) override { std::free(p); }
    void* mallocMem2Aligned32(u64 size, aulo::Memory::Type type) override { return mallocAligned(size, 32, type); }
    void freeMem2Aligned32(void* p) override { std::free(p); }
    u64 getUsedSize() override { return 0; }
    void memcpy(void* dst, const void* src, u64 size) override { std::memcpy(dst, src, size); }
    void memZero(void* dst, u64 size) override { std::memset(dst, 0, size); }
    int memcmp(const void* a, const void* b, u64 size) override { return std::memcmp(a, b, size); }
};

// Writers fill in only the id; the other members give each copy a payload to carry.
struct Command
{
    void* object = nullptr;
    u32 id = 0;
    void* params[4] = {};
};

constexpr u32 WRITERS = 3;
constexpr u32 PER_WRITER = 100000;

double secondsThroughRing()
{
    aulo::CircularCommandList<Command> ring(2048);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> writers;
    for (u32 w = 0; w < WRITERS; ++w)
        writers.emplace_back([&ring] {
            Command c;
            for (u32 i = 0; i < PER_WRITER; ++i)
            {
                c.id = i;
                // A false return means the command was not taken, so the writer yields and tries
                // the same one again. Dropping it would leave the reader short of its total.
                while (!ring.addElement(c))
                    std::this_thread::yield();
            }
        });
    u64 sum = 0;
    // The count advances only when a command arrives; a null result just polls again without
    // sleeping.
    for (u32 received = 0; received < WRITERS * PER_WRITER;)
        if (Command* c = ring.getElementIfAvailable())
        {
            sum += c->id;
            ++received;
        }
    for (std::thread& t : writers)
        t.join();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double secondsThroughDeque()
{
    std::deque<Command> queue;
    std::mutex lock;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> writers;
    for (u32 w = 0; w < WRITERS; ++w)
        writers.emplace_back([&] {
            Command c;
            for (u32 i = 0; i < PER_WRITER; ++i)
            {
                c.id = i;
                std::lock_guard<std::mutex> guard(lock);
                queue.push_back(c);
            }
        });
    // The ids add up to 14 999 850 000 over three writers, which does not fit in 32 bits.
    u64 sum = 0;
    for (u32 received = 0; received < WRITERS * PER_WRITER;)
    {
        // The reader holds the lock while it empties the queue, taking a whole batch per
        // acquisition, and releases it between passes so writers can add more. Unlike the ring,
        // the deque has no fixed capacity, so writers wait only for the lock.
        std::lock_guard<std::mutex> guard(lock);
        while (!queue.empty())
        {
            sum += queue.front().id;
            queue.pop_front();
            ++received;
        }
    }
    for (std::thread& t : writers)
        t.join();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CommandRingThreeWritersOneReader(benchmark::State& state)
{
    BenchAllocator allocator;
    aulo::Memory::init(&allocator);
    double ring = 0.0;
    double deque = 0.0;
    for (auto _ : state)
    {
        ring += secondsThroughRing();
        deque += secondsThroughDeque();
    }
    // Runs once the last ring has been destroyed, while the allocator is still alive.
    aulo::Memory::uninit();
    const double commands = double(WRITERS) * PER_WRITER * double(state.iterations());
    state.counters["ring_commands_per_s"] = commands / ring;
    state.counters["deque_commands_per_s"] = commands / deque;
    // Both paths carry the same number of commands, so the throughput ratio reduces to deque time
    // over ring time: 0.4 s against 0.1 s gives 4, and above 1 the ring is faster.
    state.counters["ring_vs_deque"] = deque / ring;
}
// Wall-clock time is used because much of the work runs on the writer threads, which the main
// thread's CPU time would not include.
BENCHMARK(BM_CommandRingThreeWritersOneReader)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
