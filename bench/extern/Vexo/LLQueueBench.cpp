// Items passed from one thread to another through the video library's
// lock-less ring and through a mutex-guarded deque. The program prints the
// ratio of the two after the benchmark table.

#include "vexo/LLQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// One iteration moves the numbers 0 to 199999 through a queue, and both benchmarks use this count,
// so their times per iteration compare directly.
constexpr uint64_t kItems = 200000;
// Mean wall seconds per iteration, left by the two benchmarks for main to divide. A benchmark that
// did not run leaves its value at 0.
double s_benchLockless = 0.0;
double s_benchLocked = 0.0;

class LockedQueue
{
public:
    bool tryPush(uint64_t item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The limit matches the 64 given to LLQueue, so both producers are held back by a bounded
        // queue. With 63 items held a push is accepted, and with 64 it returns false and stores
        // nothing.
        if (m_items.size() >= 64)
            return false;
        m_items.push_back(item);
        return true;
    }
    bool tryPop(uint64_t& item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_items.empty())
            return false;
        item = m_items.front();
        m_items.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::deque<uint64_t> m_items;
};

void BM_LLQueueTwoThreads(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        vexo::LLQueue<uint64_t, 64> queue;
        uint64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread consumer([&] {
            for (uint64_t received = 0; received < kItems;)
            {
                // Testing first and popping afterwards works because this thread is the sole
                // consumer: no one else can empty the queue between the two calls. The producer's
                // full() and push() pair rests on the same rule.
                if (queue.empty())
                    continue;
                sum += queue.pop();
                ++received;
            }
        });
        for (uint64_t item = 0; item < kItems;)
            if (!queue.full())
                queue.push(item++);
        // The consumer alone writes sum, so it may be read here only after the join. The join also
        // keeps the measured span open until the last item has arrived.
        consumer.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
    s_benchLockless = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LLQueueTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutexDequeTwoThreads(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        LockedQueue queue;
        uint64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread consumer([&] {
            uint64_t item = 0;
            for (uint64_t received = 0; received < kItems;)
                if (queue.tryPop(item))
                {
                    sum += item;
                    ++received;
                }
        });
        for (uint64_t item = 0; item < kItems;)
            if (queue.tryPush(item))
                ++item;
        consumer.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
    s_benchLocked = seconds / static_cast<double>(state.iterations());
}
// Wall time is needed because the default CPU time covers the main thread and would miss the
// consumer's work.
BENCHMARK(BM_MutexDequeTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave out either benchmark, and the test then avoids a division by
    // zero. With 30 ms for the deque and 10 ms for the ring, the line prints 3.00.
    if (s_benchLockless > 0.0 && s_benchLocked > 0.0)
        std::printf("mutex deque / LLQueue time ratio: %.2f\n", s_benchLocked / s_benchLockless);
    return 0;
}
