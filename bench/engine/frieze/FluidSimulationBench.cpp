// One frame of the water simulation over 20 quads of 128 segments in three
// layers against a plain spring-chain loop over the same samples, and the
// filling of one drawing record against a memcpy of one. The ratios print.

#include "common/BenchTiming.h"

#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Gives the frieze its config directly through m_templatePickable. Only the pointer is kept, so
// the config must outlive the frieze.
class FluidBenchFrieze : public Frise
{
public:
    explicit FluidBenchFrieze(const FriseConfig* config) { m_templatePickable = config; }
};

FriseConfig fluidBenchConfig()
{
    FriseConfig c;
    c.m_methode = 4;
    c.m_height = 1.f;
    c.m_width = 1.f;
    c.m_textureConfigs.resize(1);
    c.m_textureConfigs[0].m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("bench/water.tga"));
    // Sets the sample spacing: an edge of 12.8 units at 0.1 a segment gives 128 segments and so
    // 129 samples.
    c.m_fluid.m_unityWidth = 0.1f;
    c.m_fluid.m_layers.resize(3);
    c.m_fluid.m_layerCount = 3;
    c.finalizeData();
    return c;
}

// A water frieze of 20 edges of 12.8 units (128 segments each), built and
// stirred by one random splash.
struct FluidBench
{
    // Members are initialised in declaration order: ids first, then config, then the frieze that
    // points at config. That pointer aims inside this object, so a FluidBench must stay where it
    // was built.
    FluidBench() : config(fluidBenchConfig()), frieze(&config)
    {
        // Twenty-one points make twenty edges. Odd points are raised by 0.3, so neighbouring edges
        // meet at a slight angle and not in one straight line.
        for (u32 i = 0; i <= 20; ++i)
            frieze.m_pointsList.addPoint(Vec2d(12.8f * f32(i), (i % 2) ? 0.3f : 0.f), -1);
        frieze.m_pointsList.executeRecomputeData();
        frieze.initDatas(&config, 1, 0);
        frieze.checkDataConsistency(&config);
        frieze.m_meshBuildData.m_staticIndexList.resize(1);
        vector<Frise::edgeFrieze> edges;
        vector<Frise::edgeRun> runs;
        frieze.buildFrieze_InFluid(edges, runs);
        DataFluid& data = frieze.m_pMeshFluidData->m_data;
        data.ProcessEdgeFluidList_InFluid(0.f);
        data.sendPerturbation(data.m_edgeFluidList[3].m_pos[0], 4.f, 5.f, true, 1.f);
    }
    // Registers the calling thread under index 0 before the id server is made. Only the first
    // table gets 64 entries; the rest of the array is zero.
    static std::unique_ptr<IdServer> makeIds()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {64};
        return std::make_unique<IdServer>(table);
    }
    std::unique_ptr<IdServer> ids = makeIds();
    FriseConfig config;
    FluidBenchFrieze frieze;
};

// Shared by both benchmarks and built on first use. The water keeps moving between them, so a
// later caller sees it as the earlier one left it.
FluidBench& fluidBench()
{
    static FluidBench s;
    return s;
}

// The same samples as a bare chain: each sample pulled by its neighbour and
// toward rest, both ways, with no joins, layers or lines.
void plainChains(std::vector<std::vector<Vec2d>>& chains)
{
    for (std::vector<Vec2d>& s : chains)
    {
        // The last index, so a chain must not be empty: size() - 1 would wrap to a huge value.
        const size_t n = s.size() - 1;
        for (size_t j = 0; j < n; ++j)
        {
            // m_x acts as speed and m_y as height. From speed 0 and height 0.5 with a neighbour at
            // 0.6, speed becomes 0.1, height 0.504, and the neighbour's speed gains 0.001. Updates
            // are in place, so a disturbance travels along the chain within one pass.
            s[j].m_x = 0.98f * s[j].m_x + (s[j + 1].m_y - s[j].m_y) + 0.05f * (0.5f - s[j].m_y);
            s[j].m_y += 0.04f * s[j].m_x;
            s[j + 1].m_x += 0.01f * s[j].m_x;
        }
        // Runs back so that motion also spreads the other way. Stopping at 1 keeps j - 1 valid and
        // the unsigned index from passing below zero.
        for (size_t j = n; j >= 1; --j)
        {
            s[j].m_x = 0.98f * s[j].m_x + (s[j - 1].m_y - s[j].m_y) + 0.05f * (0.5f - s[j].m_y);
            s[j].m_y += 0.04f * s[j].m_x;
            s[j - 1].m_x += 0.01f * s[j].m_x;
        }
    }
    benchmark::DoNotOptimize(chains.data());
}

void BM_FluidSimulationFrame(benchmark::State& state)
{
    FluidBench& b = fluidBench();
    DataFluid& data = b.frieze.m_pMeshFluidData->m_data;
    // The chains are copies of the current height samples, so running the baseline does not
    // disturb the simulation.
    std::vector<std::vector<Vec2d>> chains;
    for (const EdgeFluid& e : data.m_edgeFluidList)
        for (u32 l = 0; l < EdgeFluid::LayerMax; ++l)
            chains.emplace_back(e.m_heightLevelSet[l].begin(), e.m_heightLevelSet[l].end());
    // The baseline is averaged here and not taken from another benchmark, so the ratio does not
    // depend on which benchmarks were run.
    constexpr int kRounds = 200;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] { plainChains(chains); });
    plain /= kRounds;
    // Each round advances the same water by a sixtieth of a second and continues from the round
    // before.
    const double seconds = qkbench::timed(state, [&] { data.ProcessEdgeFluidList_InFluid(1.f / 60.f); });
    if (plain > 0.0)
    {
        state.counters["ratio_to_chain"] = seconds / plain;
        std::printf("water frame of %u quads x 3 layers x 129 samples: %.2f times a plain spring chain\n",
                    data.m_edgeFluidList.size(), seconds / plain);
    }
}
BENCHMARK(BM_FluidSimulationFrame)->Unit(benchmark::kMicrosecond);

void BM_FillFluidToDraw(benchmark::State& state)
{
    FluidBench& b = fluidBench();
    DataFluid& data = b.frieze.m_pMeshFluidData->m_data;
    const EdgeFluidLevel& level = data.m_edgeFluidListLevels[0];
    // Taken by reference into the simulation's own data, which must not be rebuilt while filling
    // is timed.
    const EdgeFluid& quad = *data.getLevelEdge(level);
    FluidToDraw record, copy;
    constexpr int kRounds = 2000;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] {
            // The cast to void* lets the raw copy write over a class object without a compiler
            // warning. Only the time matters here, not the contents.
            std::memcpy(static_cast<void*>(&copy), &record, sizeof record);
            benchmark::DoNotOptimize(&copy);
        });
    plain /= kRounds;
    const double seconds = qkbench::timed(state, [&] {
        quad.FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record);
        benchmark::DoNotOptimize(&record);
    });
    if (plain > 0.0)
    {
        state.counters["ratio_to_memcpy"] = seconds / plain;
        std::printf("drawing record of 129 samples: %.2f times a memcpy of one (%zu bytes)\n", seconds / plain,
                    sizeof record);
    }
}
BENCHMARK(BM_FillFluidToDraw)->Unit(benchmark::kNanosecond);

} // namespace
