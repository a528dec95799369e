// Walking a sampled Bezier edge by growing distances: continuing the search
// from the last sample against restarting at sample 0 for every query. The
// ratio benchmark reports how many times slower the restart is.
//
// A vine's curve: 20 nodes at 10 samples an edge, asked for 1,000 scattered
// distances through the linear scans of the curve, against a binary search
// over the same samples (the ratio is how many times slower the scans are).

#include "gameplay/AI/Utils/Bezier.h"

#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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

constexpr u32 kVineNodes = 20;
constexpr u32 kVineSamples = 10;
constexpr u32 kVineLookups = 1000;

using Curve = QAN::BezierCurve4<QAN::Vec3d>;

// A wavy vine through 20 nodes, each edge sampled 10 times.
Curve vineCurve()
{
    Curve c;
    c.m_edges.resize(kVineNodes - 1);
    for (u32 i = 0; i + 1 < kVineNodes; ++i)
    {
        const f32 x = f32(i) * 10.f;
        const f32 y = (i % 2) ? 6.f : -6.f;
        c.m_edges[i].m_bezier = QAN::Bezier4<QAN::Vec3d>(QAN::Vec3d(x, y, 0.f), QAN::Vec3d(x + 4.f, y * 2.f, 0.f),
                                                         QAN::Vec3d(x + 6.f, -y * 2.f, 0.f),
                                                         QAN::Vec3d(x + 10.f, -y, 0.f));
    }
    c.buildEdges(kVineSamples);
    return c;
}

// Distances spread over the curve in a scattered order, as particles ask.
std::vector<f32> vineDistances(const Curve& c)
{
    std::vector<f32> d(kVineLookups);
    for (u32 i = 0; i < kVineLookups; ++i)
        d[i] = c.m_totalLength * f32((i * 617u) % kVineLookups) / f32(kVineLookups);
    return d;
}

f32 lookupLinear(const Curve& c, const std::vector<f32>& distances)
{
    f32 sum = 0.f;
    for (f32 d : distances)
        sum += c.getTAtDistance(c.getEdgeIndexAtDistance(d), d);
    return sum;
}

// The same answers from one binary search over every sample of the curve.
f32 lookupBinary(const Curve& c, const std::vector<f32>& samples, const std::vector<f32>& distances)
{
    f32 sum = 0.f;
    for (f32 d : distances)
    {
        const u32 k = u32(std::lower_bound(samples.begin(), samples.end(), d) - samples.begin());
        if (k >= samples.size())
        {
            sum += 1.f;
            continue;
        }
        const QAN::BezierEdge4<QAN::Vec3d>& e = c.m_edges[k / kVineSamples];
        const u32 i = k % kVineSamples;
        const f32 prev = i == 0 ? e.m_start : e.m_samples[i - 1];
        const f32 chord = e.m_samples[i] - prev;
        sum += e.m_sampleT * (f32(i) + (chord != 0.f ? (d - prev) / chord : 1.f));
    }
    return sum;
}

void BM_BezierVineLookupRatio(benchmark::State& state)
{
    const Curve c = vineCurve();
    const std::vector<f32> distances = vineDistances(c);
    std::vector<f32> samples;
    for (u32 e = 0; e < c.m_edges.size(); ++e)
        samples.insert(samples.end(), c.m_edges[e].m_samples.begin(), c.m_edges[e].m_samples.end());
    double linear = 0.0;
    double binary = 0.0;
    for (auto _ : state)
    {
        linear += qkbench::secondsOf([&] { benchmark::DoNotOptimize(lookupLinear(c, distances)); });
        binary += qkbench::secondsOf([&] { benchmark::DoNotOptimize(lookupBinary(c, samples, distances)); });
    }
    state.counters["lookups"] = kVineLookups;
    state.counters["linear_over_binary"] = binary > 0.0 ? linear / binary : 0.0;
}
BENCHMARK(BM_BezierVineLookupRatio);

} // namespace
