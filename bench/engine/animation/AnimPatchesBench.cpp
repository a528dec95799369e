// The depth sort and the baked-mesh vertex writing.
//  - BM_AnimPatchesHeapsort: 20 characters of 60 patches whose depths come
//    in runs of equal values (patches on one bone), sorted by the patch
//    order's heapsort; ratio_to_std_sort is the time over std::sort of the
//    same keys.
//  - BM_AnimMeshVertexFill: 20,000 one-quad instances written as vertices
//    (4 x 24 bytes each, 1.92 MB); ratio_to_memcpy is the time over a memcpy
//    of those bytes.

#include "common/BenchTiming.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimPatches.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/display/VertexFormats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

using namespace QAN;

// Both sides of the sort comparison go through all 20 lists of 60 entries, 1,200 in a pass, so the
// ratio needs no scaling by list count.
constexpr u32 Characters = 20;
constexpr u32 PatchesPerCharacter = 60;
constexpr u32 Instances = 20000;

void BM_AnimPatchesHeapsort(benchmark::State& state)
{
    std::vector<AnimPatch> patches(PatchesPerCharacter);
    std::vector<f32> depths(PatchesPerCharacter);
    // The division by 3 is done on integers before the cast, so only the whole depths 0 to 4
    // occur: i = 1 gives 7 / 3 = 2, i = 2 gives 14 % 13 = 1 and then 0. That is what makes the
    // equal runs.
    for (u32 i = 0; i < PatchesPerCharacter; ++i)
        depths[i] = f32((i * 7) % 13 / 3);
    std::vector<SafeArray<AnimPatchZTexture>> lists(Characters);
    // Sorting happens in place, so each pass has to rebuild the lists or it would time input that
    // is already in order. Entries point into `patches`, which must not be resized while the lists
    // are in use.
    auto refill = [&] {
        for (SafeArray<AnimPatchZTexture>& list : lists)
        {
            list.clear();
            for (u32 i = 0; i < PatchesPerCharacter; ++i)
                list.push_back(AnimPatchZTexture{&patches[i], nullptr, depths[i]});
        }
    };
    const double sorted = qkbench::timed(state, [&] {
        refill();
        for (SafeArray<AnimPatchZTexture>& list : lists)
            AnimPatches::sortByDepth(list);
        benchmark::ClobberMemory();
    });
    std::vector<std::vector<AnimPatchZTexture>> plain(Characters);
    // The refill stays inside this timing because the heapsort's timing includes it too. Dividing
    // by 200 leaves the seconds of one pass over all lists, the same unit as `sorted`.
    const double reference = qkbench::secondsOf([&] {
                                 for (int round = 0; round < 200; ++round)
                                 {
                                     for (auto& list : plain)
                                     {
                                         list.clear();
                                         for (u32 i = 0; i < PatchesPerCharacter; ++i)
                                             list.push_back(AnimPatchZTexture{&patches[i], nullptr, depths[i]});
                                         std::sort(list.begin(), list.end(),
                                                   [](const AnimPatchZTexture& a, const AnimPatchZTexture& b) {
                                                       return a.m_z < b.m_z;
                                                   });
                                     }
                                     benchmark::ClobberMemory();
                                 }
                             }) /
                             200.0;
    state.counters["ratio_to_std_sort"] = reference > 0 ? sorted / reference : 0.0;
}
BENCHMARK(BM_AnimPatchesHeapsort)->Unit(benchmark::kMicrosecond);

void BM_AnimMeshVertexFill(benchmark::State& state)
{
    AnimMeshVertex mesh;
    // One animation with one frame entry serves every instance, hence `m_anim` is 0 for all of
    // them below.
    mesh.m_frameIndexToMeshDataByAnim.resize(1);
    mesh.m_frameIndexToMeshDataByAnim[0].push_back(FrameMeshInfo{0, 1});
    PatchData patch;
    patch.m_alphaBeginEnd = 0xFF80;
    for (u32 k = 0; k < 4; ++k)
    {
        // The low bit of k gives x and the high bit y, so the corners run (0,0), (1,0), (0,1),
        // (1,1), and the UVs follow the same order.
        patch.m_points[k] = Vec2d(f32(k & 1), f32(k >> 1));
        mesh.m_uvList.push_back(Vec2d(f32(k & 1), f32(k >> 1)));
    }
    mesh.m_patchList.push_back(patch);
    std::vector<SingleAnimDataRuntime> instances(Instances);
    for (u32 i = 0; i < Instances; ++i)
    {
        instances[i].m_anim = 0;
        // Instances stand in rows of 200: i = 405 lands at x = 5, y = 2, with 405 % 7 = 6 giving
        // 0.6 as the second argument.
        instances[i].m_transform.setFrom(Vec3d(f32(i % 200), f32(i / 200), 0.f), 0.1f * f32(i % 7));
    }
    std::vector<VertexPCT> out(4 * Instances);
    const Transform3d place(Vec3d(10.f, 20.f, 1.f), 0.f);
    const SIMDSoftware::simd::Float4 factor = SIMDSoftware::simd::loadXYZW(1.f, 1.f, 1.f, 1.f);
    const double filled = qkbench::timed(state, [&] {
        // Instance i starts at vertex 4 * i, so `out` must already hold four vertices per
        // instance; the fill gets a bare pointer and cannot grow it.
        for (u32 i = 0; i < Instances; ++i)
            mesh.fillVertexPCT(&out[4 * i], instances[i], place, factor);
        benchmark::ClobberMemory();
    });
    const std::vector<unsigned char> bytes(out.size() * sizeof(VertexPCT), 1);
    // The helper returns nanoseconds while `filled` is in seconds, hence the 1e-9.
    const double reference = qkbench::memcpyNanoseconds(bytes, 200) * 1e-9;
    state.counters["ratio_to_memcpy"] = reference > 0 ? filled / reference : 0.0;
}
BENCHMARK(BM_AnimMeshVertexFill)->Unit(benchmark::kMicrosecond);

} // namespace
