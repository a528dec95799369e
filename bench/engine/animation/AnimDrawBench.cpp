// Batching and drawing the sorted patches of 20 characters of 40 quads each
// (two textures, 2 x 2 cells a patch) through a device whose buffers are host
// memory: BM_AnimDrawComputeShaderBuffer builds the constant-buffer batches,
// BM_AnimDrawDraw tessellates and submits every character's pass.
// ratio_to_memcpy is the time over a memcpy of the bytes each produces.

#include "AnimCook.h"
#include "common/BenchTiming.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Together with Patches this gives 800 patches an iteration, the figure both memcpy references are
// sized from.
constexpr u32 Characters = 20;
constexpr u32 Patches = 40;

// Builds the scenes by hand, with no file loaded: one template of four points shared by all
// patches, and per character its own placed points and patch list. Each benchmark makes its own,
// outside the timed part.
struct Crowd
{
    Crowd()
    {
        // Must come before the getPatchGridIndexBuffer calls below, which take their index buffers
        // from these grids.
        gfx.createPatchGridInternalBuffers();
        for (u32 t = 0; t < 2; ++t)
            materials[t].m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(&textures[t]));
        AnimTemplate* animTemplate = new (MemoryId::mId_Animation) AnimTemplate();
        bank.m_templateList.push_back(animTemplate);
        animTemplate->m_computeBonesOK = 1;
        // Sized once before the patches take pointers to its elements; growing it later could
        // leave them dangling.
        animTemplate->m_PatchPoints.resize(4);
        for (u32 i = 0; i < 4; ++i)
        {
            animTemplate->m_PatchPoints[i].m_Index = i;
            // Bit 0 of i gives the column and bit 1 the row, so the corners run (0, 0), (1, 0),
            // (0, 1), (1, 1). The normals point to -1 for the first two and to 1 for the others.
            animTemplate->m_PatchPoints[i].m_PosUV = Vec2d(f32(i & 1), f32(i >> 1));
            animTemplate->m_PatchPoints[i].m_NormaleUV = Vec2d(0.f, i < 2 ? -1.f : 1.f);
        }
        // The scenes keep addresses of these elements, so the vector must not be resized after
        // this.
        patches.resize(Patches);
        for (AnimPatch& patch : patches)
        {
            patch.m_PatchBankPtr = &bank;
            patch.m_nbPatchPoints = 4;
            for (u32 k = 0; k < 4; ++k)
                patch.m_AnimPatchPoints[k] = &animTemplate->m_PatchPoints[k];
        }
        // Two cells each way need 3 x 3 vertices, the 9 in BM_AnimDrawDraw's reference size.
        u32 columns = 2, rows = 2;
        for (u32 c = 0; c < Characters; ++c)
        {
            AnimMeshScene* scene = AnimMeshScene::AllocNewMesh(0x4005, gfx.getPatchGridIndexBuffer(columns, rows), 0);
            // The placed points follow the template's order, index for index. Each character is a
            // square of side 10 moved one unit along x from the one before: character 3 spans x
            // from 3 to 13.
            AnimPatchPointDyn* placed = scene->m_AnimInfo.addTemplatePatchPointBuffer(animTemplate);
            for (u32 i = 0; i < 4; ++i)
            {
                placed[i].m_Pos = Vec2d(f32(c) + 10.f * f32(i & 1), 10.f * f32(i >> 1));
                placed[i].m_Normale = Vec2d(0.f, i < 2 ? -1.f : 1.f);
            }
            // Patches 0 to 19 use the first material and 20 to 39 the second, so the texture
            // changes once. p / 4 is an integer division, so four patches in a row share a depth,
            // rising from 0 to 9; the list is thus already in ascending depth.
            for (u32 p = 0; p < Patches; ++p)
                scene->m_pAnimPatches.m_allPatchs.push_back(
                    AnimPatchZTexture{&patches[p], &materials[p < Patches / 2 ? 0 : 1], f32(p / 4)});
            scenes.push_back(scene);
        }
    }
    ~Crowd()
    {
        // The scenes were given index buffers from the adapter's grids, so they are deleted before
        // those grids are removed.
        for (AnimMeshScene* scene : scenes)
            deleteCategory(scene);
        gfx.removePatchGridInternalBuffers();
    }

    // First member, so it is destroyed last, after the manager, textures, materials and bank
    // declared below it.
    DisplayTest::MeshGFXAdapter gfx{8u << 20};
    QANTools::ScopedAnimManager manager;
    Texture textures[2] = {Texture(URI(Path("bench/a.tga"))), Texture(URI(Path("bench/b.tga")))};
    GFX_MATERIAL materials[2];
    AnimPatchBank bank;
    std::vector<AnimPatch> patches;
    std::vector<AnimMeshScene*> scenes;
    RenderPassContext context;
};

void BM_AnimDrawComputeShaderBuffer(benchmark::State& state)
{
    Crowd crowd;
    const double seconds = qkbench::timed(state, [&] {
        // The same scenes are batched again on each iteration; only the building of the batches is
        // timed, with no drawing.
        for (AnimMeshScene* scene : crowd.scenes)
            scene->m_pAnimDraw.computeShaderBuffer(scene);
        benchmark::ClobberMemory();
    });
    // Per patch: 32 floats of control vertices and 4 of colour.
    const std::vector<unsigned char> bytes(Characters * Patches * 36 * sizeof(f32), 1);
    // memcpyNanoseconds gives nanoseconds while timed gives seconds, hence the factor. The buffer
    // is 20 * 40 * 36 * 4 = 115200 bytes.
    const double reference = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    state.counters["ratio_to_memcpy"] = reference > 0 ? seconds / reference : 0.0;
}
BENCHMARK(BM_AnimDrawComputeShaderBuffer)->Unit(benchmark::kMicrosecond);

void BM_AnimDrawDraw(benchmark::State& state)
{
    Crowd crowd;
    const double seconds = qkbench::timed(state, [&] {
        for (AnimMeshScene* scene : crowd.scenes)
            scene->directDraw(crowd.context, &crowd.gfx);
        // Drops what the adapter logged during the iteration so the log does not grow with the
        // iteration count; the clearing itself is part of the measured time.
        crowd.gfx.m_log.clear();
        benchmark::ClobberMemory();
    });
    // Per patch: 3 x 3 position-UV vertices of 20 bytes.
    const std::vector<unsigned char> bytes(Characters * Patches * 9 * 20, 1);
    // Here the copy is 20 * 40 * 9 * 20 = 144000 bytes. A reference of zero reports a ratio of 0
    // instead of dividing by it.
    const double reference = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    state.counters["ratio_to_memcpy"] = reference > 0 ? seconds / reference : 0.0;
}
BENCHMARK(BM_AnimDrawDraw)->Unit(benchmark::kMicrosecond);

} // namespace
