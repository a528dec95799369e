// Walking a sampled Bezier edge by growing distances: continuing the search
// from the last sample against restarting at sample 0 for every query. The
// ratio benchmark reports how many times slower the restart is.

#include "gameplay/AI/Utils/Bezier.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

constexpr u32 kWalkSamples = 256;
constexpr int kWalkSteps = 1024;

using Edge = QAN::BezierEdge4<QAN::Vec3d>;

Edge walkEdge()
{
    Edge edge;
    edge.m_bezier = QAN::Bezier4<QAN::Vec3d>(QAN::Vec3d(0.f, 0.f, 0.f), QAN::Vec3d(30.f, 80.f, 0.f),
                                             QAN::Vec3d(70.f, -40.f, 0.f), QAN::Vec3d(100.f, 20.f, 0.f));
    edge.sample(0.f, kWalkSamples, 1.f / kWalkSamples);
    return edge;
}

f32 walkContinuing(const Edge& edge)
{
    u32 index = 0;
    f32 cursor = 0.f;
    f32 sum = 0.f;
    const f32 step = edge.m_length / kWalkSteps;
    for (int i = 1; i <= kWalkSteps; ++i)
        sum += edge.getTAtDistance(step * static_cast<f32>(i), index, cursor);
    return sum;
}

f32 walkRestarting(const Edge& edge)
{
    f32 sum = 0.f;
    const f32 step = edge.m_length / kWalkSteps;
    for (int i = 1; i <= kWalkSteps; ++i)
        sum += edge.getTAtDistance(step * static_cast<f32>(i));
    return sum;
}

void BM_BezierWalkContinuing(benchmark::State& state)
{
    const Edge edge = walkEdge();
    for (auto _ : state)
        benchmark::DoNotOptimize(walkContinuing(edge));
}
BENCHMARK(BM_BezierWalkContinuing);

void BM_BezierWalkRestarting(benchmark::State& state)
{
    const Edge edge = walkEdge();
    for (auto _ : state)
        benchmark::DoNotOptimize(walkRestarting(edge));
}
BENCHMARK(BM_BezierWalkRestarting);

void BM_BezierWalkRatio(benchmark::State& state)
{
    const Edge edge = walkEdge();
    using Clock = std::chrono::steady_clock;
    Clock::duration continuing{};
    Clock::duration restarting{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(walkContinuing(edge));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(walkRestarting(edge));
        const auto t2 = Clock::now();
        continuing += t1 - t0;
        restarting += t2 - t1;
    }
    state.counters["restart_over_continue"] =
        continuing.count() > 0 ? static_cast<double>(restarting.count()) / static_cast<double>(continuing.count())
                               : 0.0;
}
BENCHMARK(BM_BezierWalkRatio);

} // namespace
