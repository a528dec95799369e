// The builds of a 200-point pipe and a 200-point water frieze against the
// generic build of the same points (edge list, U runs and one strip). The
// ratios print.

#include "common/BenchTiming.h"

#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Keeps the configuration it was built with as its template, even while buildOnce runs it with
// another one.
class PipeBenchFrieze : public Frise
{
public:
    explicit PipeBenchFrieze(const FriseConfig* config) { m_templatePickable = config; }
};

// Makes configurations that differ only in their method number, so that the ratio compares methods
// and not settings. The result is already finalized when it is returned.
FriseConfig benchConfig(u32 methode)
{
    FriseConfig c;
    c.m_methode = methode;
    c.m_height = 1.f;
    c.m_width = 1.f;
    c.m_collisionFrieze.m_build = 1;
    c.m_textureConfigs.resize(1);
    c.m_textureConfigs[0].m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("bench/pipe.tga"));
    c.finalizeData();
    return c;
}

struct PipeServices
{
    PipeServices()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {64};
        ids = std::make_unique<IdServer>(table);
        // A staircase with slopes: floors, walls and bends in every zone.
        for (u32 i = 0; i < 200; ++i)
        {
            const f32 t = f32(i);
            // Every eighth point, starting at i = 3, is pulled back by 1. Around it x goes 3.0,
            // 3.5, 6.0 instead of 3.0, 4.5, 6.0, which makes one short, steep step followed by a
            // long one.
            points.push_back(Vec2d(t * 1.5f + ((i % 8) == 3 ? -1.f : 0.f), 4.f * std::sin(t * 0.45f)));
        }
    }
    std::unique_ptr<IdServer> ids;
    std::vector<Vec2d> points;
};

PipeServices& pipeServices()
{
    static PipeServices s;
    return s;
}

// One build of the method's strips and quads over the points.
void buildOnce(PipeBenchFrieze& f, const FriseConfig& config)
{
    // The working data is set up anew on each call because the same frieze is built first with the
    // generic configuration and then with the method's.
    f.initDatas(&config, int(config.m_textureConfigs.size()), 0);
    f.checkDataConsistency(&config);
    f.m_meshBuildData.m_staticIndexList.resize(config.m_textureConfigs.size());
    // These vectors are local, so their allocation counts in the generic time and in the method's
    // time alike.
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    // 5 selects the pipe and 4 the water; any other number, such as the 1 used for the reference,
    // takes the generic build.
    switch (config.m_methode)
    {
    case 5:
        f.buildFrieze_InPipe(edges, runs);
        break;
    case 4:
        f.buildFrieze_InFluid(edges, runs);
        break;
    default:
        f.buildFrieze_InGeneric(edges, runs);
        break;
    }
    benchmark::DoNotOptimize(f.m_meshBuildData.m_staticVertexList.data());
}

// Times both builds on one frieze and one set of points. The generic rounds finish before the
// method is timed, and their mean is the divisor.
void benchAgainstGeneric(benchmark::State& state, u32 methode, const char* what)
{
    PipeServices& s = pipeServices();
    // Both configurations are declared before the frieze, so they are destroyed after it and its
    // pointer to one of them stays valid.
    const FriseConfig generic = benchConfig(1);
    const FriseConfig method = benchConfig(methode);
    PipeBenchFrieze f(&method);
    for (const Vec2d& p : s.points)
        f.m_pointsList.addPoint(p, -1);
    f.m_pointsList.executeRecomputeData();
    constexpr int kRounds = 100;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] { buildOnce(f, generic); });
    plain /= kRounds;
    const double seconds = qkbench::timed(state, [&] { buildOnce(f, method); });
    if (plain > 0.0)
    {
        state.counters["ratio_to_generic"] = seconds / plain;
        std::printf("%s of 200 points: %.2f times the generic build\n", what, seconds / plain);
    }
}

void BM_FriezePipeBuild200(benchmark::State& state)
{
    benchAgainstGeneric(state, 5, "pipe build");
}
BENCHMARK(BM_FriezePipeBuild200)->Unit(benchmark::kMicrosecond);

void BM_FriezeFluidBuild200(benchmark::State& state)
{
    benchAgainstGeneric(state, 4, "water build");
}
BENCHMARK(BM_FriezeFluidBuild200)->Unit(benchmark::kMicrosecond);

} // namespace
