/*
 * Measures what sending an event through a broadcaster costs compared with calling the same
 * listeners directly. Listeners are registered under the event's class CRC and also kept as plain
 * pointers, so both routes end in the same onEvent. The library's loop gives the throughput, and
 * two fixed loops afterwards give the ratio.
 */
#include "engine/events/EventBroadcaster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using QAN::Event;
using QAN::IEventListener;

class BenchEvent : public Event
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BenchEvent, Event)
};

struct CountingListener : IEventListener
{
    void onEvent(Event* event) override
    {
        ++count;
        benchmark::DoNotOptimize(event);
    }
    QAN::String8 getListenerName() const override { return QAN::String8("counter"); }
    u64 count = 0;
};

// Broadcasts one event to N listeners; the counter "ratio" is the cost of a
// broadcast over the cost of calling the same N listeners directly.
void BM_BroadcastVersusDirectCalls(benchmark::State& state)
{
    const u32 n = static_cast<u32>(state.range(0));
    // Created at full size, because the broadcaster and direct both keep the listeners' addresses
    // and growing the vector would move them.
    std::vector<CountingListener> listeners(n);
    std::vector<IEventListener*> direct;
    QAN::EventBroadcaster broadcaster(QAN::String8("bench"));
    for (CountingListener& listener : listeners)
    {
        broadcaster.registerEvent(BenchEvent::GetClassCRCStatic(), &listener);
        direct.push_back(&listener);
    }
    BenchEvent event;
    for (auto _ : state)
        broadcaster.broadcastEvent(&event);

    // Timed apart from the library's loop, so both sides of the ratio run the same number of
    // rounds.
    constexpr int kRounds = 20000;
    using Clock = std::chrono::steady_clock;
    const auto b0 = Clock::now();
    for (int i = 0; i < kRounds; ++i)
        broadcaster.broadcastEvent(&event);
    const auto b1 = Clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (IEventListener* listener : direct)
        {
            // Hides the pointer's target from the compiler, so the virtual call is not resolved or
            // inlined away.
            benchmark::DoNotOptimize(listener);
            listener->onEvent(&event);
        }
    const auto b2 = Clock::now();
    const double broadcastNs = std::chrono::duration<double, std::nano>(b1 - b0).count();
    const double directNs = std::chrono::duration<double, std::nano>(b2 - b1).count();
    state.counters["ratio"] = directNs > 0 ? broadcastNs / directNs : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_BroadcastVersusDirectCalls)->Arg(1)->Arg(8)->Arg(64);

} // namespace
