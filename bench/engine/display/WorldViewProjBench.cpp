// The matrix stack's per-object cost: a world change followed by a read of
// world x view, against one plain 4x4 product. Objects change the world once
// each, so this pair must stay close to the single multiply it needs; the
// ratio (stack / plain multiply) is printed.

#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/WorldViewProj.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace
{

using namespace QAN;
using Matrix44 = WorldViewProj::Matrix44;

constexpr int kObjects = 1024;

double s_plainSeconds = 0.0;

Matrix44 objectMatrix(int i)
{
    Matrix44 m;
    m.setRotationZ(0.01f * f32(i));
    m.setTranslation(Vec3d(f32(i), 2.0f, -3.0f));
    return m;
}

struct WvpBenchData
{
    Matrix44 worlds[kObjects];
    Matrix44 view;
    WvpBenchData()
    {
        for (int i = 0; i < kObjects; ++i)
            worlds[i] = objectMatrix(i);
        view = objectMatrix(77);
    }
};

void BM_PlainMul44(benchmark::State& state)
{
    static const WvpBenchData data;
    Matrix44 out;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kObjects; ++i)
        {
            out.mul44(data.worlds[i], data.view);
            benchmark::DoNotOptimize(out);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_plainSeconds = total / double(state.iterations());
    state.SetItemsProcessed(s64(state.iterations()) * kObjects);
}
BENCHMARK(BM_PlainMul44);

void BM_SetWorldThenGetWorldView(benchmark::State& state)
{
    static const WvpBenchData data;
    WorldViewProj wvp;
    wvp.setView(data.view);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kObjects; ++i)
        {
            wvp.setWorld(data.worlds[i]);
            benchmark::DoNotOptimize(wvp.getWorldView());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(s64(state.iterations()) * kObjects);
    const double stackSeconds = total / double(state.iterations());
    if (s_plainSeconds > 0.0)
    {
        state.counters["ratio"] = stackSeconds / s_plainSeconds;
        std::printf("setWorld + getWorldView / plain mul44: %.3f\n", stackSeconds / s_plainSeconds);
    }
}
BENCHMARK(BM_SetWorldThenGetWorldView);

} // namespace
