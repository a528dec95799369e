// Twenty demo characters' patches for one frame: AnimPatches' processPatchs
// (placing the bank's points on the evaluated bones, the depths and the
// heapsort of the kept list) on poses SetFrame made from the wave track,
// its skeleton, patch bank and track loaded through the resource manager
// from loose cooked files, the set resolved as an actor's loading does.
// ratio_to_memcpy is the time over a memcpy of the bytes it produces: the
// placed points of the drawn patches and the sorted list.

#include "AnimCookModels.h"
#include "AnimDemoBenchStage.h"
#include "common/BenchTiming.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/animation/SubAnimSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

void BM_AnimProcessPatchs(benchmark::State& state)
{
    qkbench::AnimDemoStage stage;
    std::vector<u8> skeletonBytes, bankBytes, trackBytes;
    std::string error;
    const bool cooked = QANTools::cookSkeleton(qkbench::demoText("character.skl.txt"), skeletonBytes, error) &&
                        QANTools::cookPatchBank(qkbench::demoText("character.pbk.txt"), bankBytes, error) &&
                        QANTools::cookTrack(qkbench::demoText("wave.anm.txt"), false, trackBytes, error);
    if (!cooked || !stage.write("world/demo/character.skl", skeletonBytes) ||
        !stage.write("world/demo/character.pbk", bankBytes) || !stage.write("world/demo/wave.anm", trackBytes))
    {
        state.SkipWithError("demo files not written");
        return;
    }
    ResourceContainer& container = stage.container();
    {
        SubAnimSet_Template tpl;
        qkbench::AnimDemoStage::listTrack(tpl, "wave");
        TextureBankPath bank;
        bank.m_id = StringID("character.pbk");
        bank.m_patchBank = Path("world/demo/character.pbk");
        tpl.m_animResourcePackage.m_textureBank.push_back(bank);
        tpl.postSerialize(&container);
        {
            SubAnimSet set;
            const bool resolved = stage.loadSet(set, tpl) && set.m_nameToBank.size() == 1;
            if (resolved)
                // Any loaded resource stands in for the bank's texture: the
                // patches need one to be listed, not its pixels.
                set.m_nameToBank.getAt(0).m_material->m_texSet.setTextureResID(
                    TEXSET_ID_DIFFUSE, tpl.m_animResourcePackage.m_skeletonResource);
            if (!resolved || !set.computePatchBankBoneInMainSkeleton())
                state.SkipWithError("demo character not loaded");
            else
            {
                // Twenty characters, each at its own frame of the wave; the
                // poses stay, their patches are placed and sorted again each
                // time.
                constexpr u32 kCharacters = 20;
                std::vector<std::unique_ptr<AnimMeshScene>> scenes;
                for (u32 c = 0; c < kCharacters; ++c)
                {
                    scenes.push_back(std::make_unique<AnimMeshScene>());
                    AnimInfo& info = scenes.back()->m_AnimInfo;
                    info.m_subAnimSet = &set;
                    info.m_frameInfo.clear();
                    AnimFrameInfo play;
                    play.m_subAnimIdx = 0;
                    play.m_fFrame = f32(c);
                    info.m_frameInfo.push_back(play);
                    info.m_Pos = Vec3d(f32(c), 0.f, 0.f);
                    info.m_globalData.reset();
                    info.SetFrame();
                }
                const double seconds = qkbench::timed(state, [&] {
                    for (const std::unique_ptr<AnimMeshScene>& scene : scenes)
                    {
                        scene->m_pAnimPatches.processPatchs(scene.get(), 1);
                        benchmark::DoNotOptimize(scene->m_pAnimPatches.m_allPatchs.size());
                    }
                });
                size_t bytes = 0;
                u32 patches = 0;
                for (const std::unique_ptr<AnimMeshScene>& scene : scenes)
                {
                    const SafeArray<AnimPatchZTexture>& list = scene->m_pAnimPatches.m_allPatchs;
                    bytes += list.size() * sizeof(AnimPatchZTexture);
                    patches += list.size();
                    for (u32 i = 0; i < list.size(); ++i)
                        bytes += list[i].m_patch->m_nbPatchPoints * sizeof(AnimPatchPointDyn);
                }
                if (patches == 0)
                    state.SkipWithError("no patches listed");
                const double reference = qkbench::memcpyNanoseconds(std::vector<unsigned char>(bytes, 0x5A)) * 1e-9;
                state.counters["ratio_to_memcpy"] = reference > 0 ? seconds / reference : 0.0;
                state.counters["characters"] = double(kCharacters);
                state.counters["patches"] = double(patches);
            }
        }
    }
}
BENCHMARK(BM_AnimProcessPatchs)->Unit(benchmark::kMicrosecond);

} // namespace
