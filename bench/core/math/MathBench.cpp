// Speed of the hot math against the C library it replaces. Each comparing
// benchmark reports a counter named "vs_<other>": its own time over the
// other's time for the same inputs (below 1 means faster).

#include "core/math/BezierCurve.h"
#include "core/math/Mathf32.h"
#include "core/math/Ngon2d.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace QAN;
using namespace QAN::SIMDSoftware::simd;

namespace
{

constexpr u32 Count = 4096;

std::vector<f32> angles()
{
    std::vector<f32> a(Count);
    for (u32 i = 0; i < Count; ++i)
        a[i] = -20.0f + 40.0f * static_cast<f32>(i) / Count;
    return a;
}

double libmCosSin(const std::vector<f32>& a)
{
    return qkbench::secondsOf([&] {
        f32 sum = 0.0f;
        for (f32 x : a)
            sum += std::cos(x) + std::sin(x);
        benchmark::DoNotOptimize(sum);
    });
}

double accurateCosSin(const std::vector<f32>& a)
{
    return qkbench::secondsOf([&] {
        f32 sum = 0.0f;
        for (f32 x : a)
        {
            f32 c, s;
            CosSin_0_2pi_a(x, &c, &s);
            sum += c + s;
        }
        benchmark::DoNotOptimize(sum);
    });
}

void CosSinAccurate(benchmark::State& state)
{
    const std::vector<f32> a = angles();
    double own = 0, other = 0;
    for (auto _ : state)
    {
        own += accurateCosSin(a);
        other += libmCosSin(a);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    state.counters["vs_libm"] = other > 0 ? own / other : 0;
}
BENCHMARK(CosSinAccurate);

void CosSinFast(benchmark::State& state)
{
    const std::vector<f32> a = angles();
    double own = 0, other = 0;
    for (auto _ : state)
    {
        own += qkbench::secondsOf([&] {
            f32 sum = 0.0f;
            for (f32 x : a)
            {
                f32 c, s;
                CosSin_0_2pi_f(x, &c, &s);
                sum += c + s;
            }
            benchmark::DoNotOptimize(sum);
        });
        other += accurateCosSin(a);
    }
    state.SetItemsProcessed(state.iterations() * Count);
    state.counters["vs_accurate"] = other > 0 ? own / other : 0;
}
BENCHMARK(CosSinFast);

void Sqrt(benchmark::State& state)
{
    std::vector<f32> v(Count);
    for (u32 i = 0; i < Count; ++i)
        v[i] = 0.01f + static_cast<f32>(i);
    double own = 0, other = 0;
    for (auto _ : state)
    {
        own += qkbench::secondsOf([&] {
            f32 sum = 0.0f;
            for (f32 x : v)
                sum += f32_Sqrt(x);
            benchmark::DoNotOptimize(sum);
        });
        other += qkbench::secondsOf([&] {
            f32 sum = 0.0f;
            for (f32 x : v)
                sum += std::sqrt(x);
            benchmark::DoNotOptimize(sum);
        });
    }
    state.SetItemsProcessed(state.iterations() * Count);
    state.counters["vs_libm"] = other > 0 ? own / other : 0;
}
BENCHMARK(Sqrt);

void Vec2dNormalize(benchmark::State& state)
{
    std::vector<Vec2d> v(Count);
    for (u32 i = 0; i < Count; ++i)
        v[i] = Vec2d(static_cast<f32>(i) + 0.5f, 3.0f);
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (Vec2d p : v)
            sum += p.normalize().m_x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(Vec2dNormalize);

void Matrix44Inverse(benchmark::State& state)
{
    Matrix44 x, y, m;
    x.setRotationX(0.3f);
    y.setRotationY(1.2f);
    m.mul44(x, y);
    m.m_lines[3] = loadXYZW(1.0f, 2.0f, 3.0f, 1.0f);
    for (auto _ : state)
    {
        Matrix44 inv;
        inv.inverse44(m);
        benchmark::DoNotOptimize(inv);
        Matrix44 affine;
        affine.inverse(m);
        benchmark::DoNotOptimize(affine);
    }
}
BENCHMARK(Matrix44Inverse);

void FillNgonStar(benchmark::State& state)
{
    const u32 count = static_cast<u32>(state.range(0));
    std::vector<Vec2d> poly;
    for (u32 i = 0; i < count; ++i)
    {
        const f32 a = MTH_2PI * static_cast<f32>(i) / static_cast<f32>(count);
        const f32 r = 100.0f * (1.0f + 0.3f * std::sin(7.0f * a));
        poly.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    std::vector<u16> indices(3 * count);
    for (auto _ : state)
        benchmark::DoNotOptimize(FillNgon(poly.data(), count, indices.data()));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FillNgonStar)->Arg(16)->Arg(128)->Arg(600);

void BezierWalk(benchmark::State& state)
{
    BezierCurve c;
    for (u32 i = 0; i < 16; ++i)
    {
        BezierCurve::Point p;
        const f32 x = static_cast<f32>(i) * 10.0f;
        p.m_pos = Vec3d(x, (i & 1) ? 5.0f : -5.0f, 0.0f);
        p.m_tanA = p.m_pos - Vec3d(3.0f, 0.0f, 0.0f);
        p.m_tanB = p.m_pos + Vec3d(3.0f, 0.0f, 0.0f);
        c.m_points.push_back(p);
    }
    c.buildEdges(16);
    for (auto _ : state)
    {
        u32 edge = 0, sample = 0;
        f32 sum = 0.0f;
        for (f32 d = 0.0f; d < c.getTotalLength(); d += 0.25f)
        {
            c.getEdgeIndexAtDistance(edge, sample, d);
            f32 fraction;
            sum += c.getEdgeAt(edge).getPosAtT(c.getEdgeAt(edge).getTAtDistance(d, sample, fraction)).m_y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BezierWalk);

} // namespace
