/*
 * Compares the engine's vector and map with the standard ones on appending, inserting, finding and
 * walking. Each benchmark prepares its input before the loop, then times one lambda per container
 * in every iteration and adds the nanoseconds to two running totals. Those totals go to a shared
 * report step, which turns them into time per item and a ratio. The map benchmarks draw their keys
 * from one fixed generator, so both maps and every run see the same sequence.
 */
#include "core/container/map.h"
#include "core/container/vector.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

// Each benchmark times the engine container and its standard counterpart on
// the same work inside one iteration and reports qan_over_std, the ratio of
// their times (below 1: the engine container is faster).
namespace
{

struct Record32
{
    u32 id;
    f32 x, y, z;
    u64 tag;
    u64 extra;
};
// 4 + 3 * 4 + 8 + 8 bytes leave no padding; a changed field that alters the size stops the build.
static_assert(sizeof(Record32) == 32);

template <typename F>
double timeNs(F&& f)
{
    return 1e9 * qkbench::secondsOf(f);
}

// Both times are totals over all iterations, so `items` must be a total too: 10 iterations of 1000
// elements need 10000.
void report(benchmark::State& state, double qanNs, double stdNs, double items)
{
    state.counters["qan_ns_per_item"] = qanNs / items;
    state.counters["std_ns_per_item"] = stdNs / items;
    state.counters["qan_over_std"] = stdNs > 0 ? qanNs / stdNs : 0;
}

// The container is created, grown without a reserve and destroyed within the call, so reallocation
// and freeing are all timed.
template <typename V, typename T>
void pushBack(u32 count, const T& value)
{
    V v;
    for (u32 i = 0; i < count; ++i)
        v.push_back(value);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
}

template <typename T>
void BM_VectorPushBack(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    const T value{};
    double qanNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        qanNs += timeNs([&] { pushBack<QAN::vector<T>>(count, value); });
        stdNs += timeNs([&] { pushBack<std::vector<T>>(count, value); });
    }
    report(state, qanNs, stdNs, double(state.iterations()) * count);
}
BENCHMARK_TEMPLATE(BM_VectorPushBack, int)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_VectorPushBack, Record32)->Arg(1000)->Arg(100000);

// The sum is 64 bits wide because 0 to 99999 already add up to 4999950000, more than a u32 holds.
template <typename V>
u64 sumAll(const V& v)
{
    u64 sum = 0;
    for (const auto& e : v)
        sum += u64(e);
    return sum;
}

void BM_VectorIterate(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    QAN::vector<int> qan;
    std::vector<int> ref;
    for (u32 i = 0; i < count; ++i)
    {
        qan.push_back(int(i));
        ref.push_back(int(i));
    }
    double qanNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        // Handing the sum to DoNotOptimize keeps the compiler from dropping the walk as unused
        // work.
        qanNs += timeNs([&] { benchmark::DoNotOptimize(sumAll(qan)); });
        stdNs += timeNs([&] { benchmark::DoNotOptimize(sumAll(ref)); });
    }
    report(state, qanNs, stdNs, double(state.iterations()) * count);
}
BENCHMARK(BM_VectorIterate)->Arg(100000);

// Keys in a scrambled order so that inserts rebalance like real data does.
std::vector<u32> scrambledKeys(u32 count)
{
    std::vector<u32> keys(count);
    u32 x = 12345;
    for (u32 i = 0; i < count; ++i)
    {
        // Wraps modulo 2^32; the first key is 87628868. With this multiplier and increment the
        // sequence visits every u32 before repeating, so the keys are distinct and each insert
        // adds a new node.
        x = x * 1664525u + 1013904223u;
        keys[i] = x;
    }
    return keys;
}

void BM_MapInsert(benchmark::State& state)
{
    const std::vector<u32> keys = scrambledKeys(u32(state.range(0)));
    double qanNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        // The map lives inside the lambda, so destroying its nodes is timed along with the
        // inserts.
        qanNs += timeNs([&] {
            QAN::map<u32, u32> m;
            for (u32 k : keys)
                m.insert(k, k);
            benchmark::DoNotOptimize(m.size());
        });
        stdNs += timeNs([&] {
            std::map<u32, u32> m;
            for (u32 k : keys)
                m.insert({k, k});
            benchmark::DoNotOptimize(m.size());
        });
    }
    report(state, qanNs, stdNs, double(state.iterations()) * double(keys.size()));
}
BENCHMARK(BM_MapInsert)->Arg(1000)->Arg(50000);

// The same keys in both maps, for the lookup and walk comparisons.
void fillBoth(const std::vector<u32>& keys, QAN::map<u32, u32>& qan, std::map<u32, u32>& ref)
{
    for (u32 k : keys)
    {
        qan.insert(k, k);
        ref.insert({k, k});
    }
}

void BM_MapFind(benchmark::State& state)
{
    const std::vector<u32> keys = scrambledKeys(u32(state.range(0)));
    QAN::map<u32, u32> qan;
    std::map<u32, u32> ref;
    fillBoth(keys, qan, ref);
    double qanNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        qanNs += timeNs([&] {
            u64 sum = 0;
            // The result of find is dereferenced unchecked, which holds because fillBoth inserted
            // every one of these keys. Lookups follow the scrambled order, not the sorted one.
            for (u32 k : keys)
                sum += qan.find(k)->second;
            benchmark::DoNotOptimize(sum);
        });
        stdNs += timeNs([&] {
            u64 sum = 0;
            for (u32 k : keys)
                sum += ref.find(k)->second;
            benchmark::DoNotOptimize(sum);
        });
    }
    report(state, qanNs, stdNs, double(state.iterations()) * double(keys.size()));
}
BENCHMARK(BM_MapFind)->Arg(1000)->Arg(50000);

void BM_MapIterate(benchmark::State& state)
{
    const std::vector<u32> keys = scrambledKeys(u32(state.range(0)));
    QAN::map<u32, u32> qan;
    std::map<u32, u32> ref;
    // Filled once, ahead of the loop, so the timings below contain only the walk.
    fillBoth(keys, qan, ref);
    double qanNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        qanNs += timeNs([&] {
            // Each value equals its key, so the sum does not depend on the order of the walk, and
            // 50000 values below 2^32 fit easily in a u64.
            u64 sum = 0;
            for (const auto& e : qan)
                sum += e.second;
            benchmark::DoNotOptimize(sum);
        });
        stdNs += timeNs([&] {
            u64 sum = 0;
            for (const auto& e : ref)
                sum += e.second;
            benchmark::DoNotOptimize(sum);
        });
    }
    report(state, qanNs, stdNs, double(state.iterations()) * double(keys.size()));
}
BENCHMARK(BM_MapIterate)->Arg(50000);

} // namespace
