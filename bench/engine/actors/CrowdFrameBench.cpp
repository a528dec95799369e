// A crowd of 10,000 baked-mesh instances: one frame advance of the
// vertex-animated mesh component (engine frames gone, modulo each
// animation's frame count) and its depth partitioning, against a plain loop
// stepping the same frames; the ratios print.

#include "common/BenchTiming.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/singleton/Singletons.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kInstances = 10000;
constexpr u32 kFrames = 40;

double s_loopSeconds = 0.0;

void BM_PlainFrameLoop(benchmark::State& state)
{
    std::vector<u32> frames(kInstances);
    for (u32 i = 0; i < kInstances; ++i)
        frames[i] = i % kFrames;
    s_loopSeconds = qkbench::timed(state, [&] {
        for (u32& f : frames)
            f = (f + 1) % kFrames;
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_PlainFrameLoop);

// A component on a two-animation mesh set, its instances at 50 depths.
struct Crowd
{
    Crowd()
    {
        mesh.m_frameIndexToMeshDataByAnim.resize(2);
        mesh.m_frameIndexToMeshDataByAnim[0].resize(kFrames);
        mesh.m_frameIndexToMeshDataByAnim[1].resize(kFrames / 2);
        mesh.m_animAABB.resize(2);
        resource.m_pOwnerData = &mesh;
        t.m_amvResourceID = ResourceID(&resource);
        component.setTemplate(&t);
        component.resizeAMVList(kInstances, false);
        for (u32 i = 0; i < kInstances; ++i)
        {
            component.setAMVAnim(i, i % 2);
            component.getAMV(i)->m_transform.m_z = f32(i / (kInstances / 50)) * 2.0f;
        }
    }
    ~Crowd()
    {
        component.setTemplate(nullptr);
        resource.m_pOwnerData = nullptr;
    }
    AnimMeshVertex mesh;
    AnimMeshVertexResource resource{Path("bench/crowd.amv")};
    AnimMeshVertexComponent_Template t;
    AnimMeshVertexComponent component;
};

void BM_CrowdAdvance(benchmark::State& state)
{
    Crowd crowd;
    const double seconds = qkbench::timed(state, [&] {
        ++Singletons::get()->m_currentFrame;
        crowd.component.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(crowd.component.getAMV(0));
    });
    if (s_loopSeconds > 0.0)
        std::printf("crowd advance of %u instances: %.2fx a plain frame loop\n", kInstances, seconds / s_loopSeconds);
}
BENCHMARK(BM_CrowdAdvance);

void BM_CrowdPartition(benchmark::State& state)
{
    Crowd crowd;
    const double seconds = qkbench::timed(state, [&] {
        crowd.component.computePartition(false);
        benchmark::DoNotOptimize(crowd.component.m_amvPartitionList.size());
    });
    if (s_loopSeconds > 0.0)
        std::printf("crowd partitioning of %u instances: %.2fx a plain frame loop\n", kInstances,
                    seconds / s_loopSeconds);
}
BENCHMARK(BM_CrowdPartition);

} // namespace
