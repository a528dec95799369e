#include "core/strings/String8.h"
#include "core/system/ThreadInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using QAN::String8;
using QAN::ThreadInfo;

// A frame's typical temporaries: a few short strings built, edited and dropped.
__attribute__((noinline)) u32 shortTemporaries(u32 count)
{
    u32 total = 0;
    for (u32 i = 0; i < count; ++i)
    {
        String8 name("actor_");
        name += "walk";
        String8 copy(name);
        copy.toUpper();
        total += copy.getLen();
    }
    return total;
}

double timeBatch(u32 count)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(shortTemporaries(count));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Short local strings with reserve slots (engine thread 0) against the same
// strings on a thread without a reserve (every text a heap buffer). The
// reserve is meant to make the first clearly cheaper; the counter
// heap_over_slot gives the ratio.
void BM_String8ShortTemporaries(benchmark::State& state)
{
    constexpr u32 batch = 256;
    ThreadInfo::registerThreadEngineIndex(0);
    String8::createThreadsData();
    double slotNs = 0;
    double heapNs = 0;
    for (auto _ : state)
    {
        slotNs += timeBatch(batch);
        ThreadInfo::unregisterThreadEngineIndex();
        heapNs += timeBatch(batch);
        ThreadInfo::registerThreadEngineIndex(0);
    }
    String8::deleteThreadsData();
    ThreadInfo::unregisterThreadEngineIndex();
    const double strings = static_cast<double>(state.iterations()) * batch;
    state.counters["slot_ns_per_string"] = slotNs / strings;
    state.counters["heap_ns_per_string"] = heapNs / strings;
    state.counters["heap_over_slot"] = slotNs > 0 ? heapNs / slotNs : 0;
}
BENCHMARK(BM_String8ShortTemporaries);

} // namespace
