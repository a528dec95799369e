// The game interface's factories: a class lookup by CRC over every registered
// class, against a binary search of the same CRCs in a sorted std::vector; and
// the start-up fill of every factory as a share of one 60 Hz frame.

#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "common/BenchTiming.h"

#include <algorithm>
#include <vector>

namespace
{

using namespace QAN;

struct Lookup
{
    u32 crc;
    const ObjectFactory* factory;
};

void BM_GetClassInfoOverEveryClass(benchmark::State& state)
{
    QK_GameInterface game;
    game.initFactories();
    std::vector<Lookup> lookups;
    for (const ObjectFactory* factory : game.getFactories())
        for (const ObjectFactory::ClassInfo& info : factory->m_objectsRegistered)
            lookups.push_back({info.m_crc, factory});
    const double mapSeconds = qkbench::timed(state, [&] {
        for (const Lookup& l : lookups)
            benchmark::DoNotOptimize(l.factory->GetClassInfo(l.crc));
    });

    // The same keys, one sorted vector per factory.
    std::vector<std::vector<u32>> sorted;
    for (const ObjectFactory* factory : game.getFactories())
    {
        std::vector<u32> keys;
        for (const ObjectFactory::ClassInfo& info : factory->m_objectsRegistered)
            keys.push_back(info.m_crc);
        std::sort(keys.begin(), keys.end());
        sorted.push_back(std::move(keys));
    }
    const double searchSeconds = qkbench::secondsOf([&] {
        for (int round = 0; round < 1000; ++round)
            for (const std::vector<u32>& keys : sorted)
                for (u32 crc : keys)
                    benchmark::DoNotOptimize(std::lower_bound(keys.begin(), keys.end(), crc));
    }) / 1000.0;
    state.counters["classes"] = double(lookups.size());
    state.counters["map_over_sorted_vector"] = searchSeconds > 0.0 ? mapSeconds / searchSeconds : 0.0;
}
BENCHMARK(BM_GetClassInfoOverEveryClass);

void BM_InitFactoriesShareOfAFrame(benchmark::State& state)
{
    const double seconds = qkbench::timed(state, [] {
        QK_GameInterface game;
        game.initFactories();
        benchmark::DoNotOptimize(game.m_ActorComponentsFactory.getRegisteredCount());
    });
    state.counters["share_of_60Hz_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_InitFactoriesShareOfAFrame);

} // namespace
