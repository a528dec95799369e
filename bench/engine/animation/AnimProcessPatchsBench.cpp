// The demo character's patches for one frame: AnimPatches' processPatchs
// (placing the bank's points on the evaluated bones, the depths and the
// heapsort of the kept list) on a pose SetFrame made from the wave track,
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
                AnimMeshScene scene;
                AnimInfo& info = scene.m_AnimInfo;
                info.m_subAnimSet = &set;
                info.m_frameInfo.clear();
                AnimFrameInfo play;
                play.m_subAnimIdx = 0;
                info.m_frameInfo.push_back(play);
                // The arm half raised; the pose stays, the patches are
                // placed and sorted again each time.
                info.m_frameInfo[0].m_fFrame = 15.f;
                info.m_globalData.reset();
                info.SetFrame();
                const double seconds = qkbench::timed(state, [&] {
                    scene.m_pAnimPatches.processPatchs(&scene, 1);
                    benchmark::DoNotOptimize(scene.m_pAnimPatches.m_allPatchs.size());
                });
                const SafeArray<AnimPatchZTexture>& list = scene.m_pAnimPatches.m_allPatchs;
                size_t bytes = list.size() * sizeof(AnimPatchZTexture);
                for (u32 i = 0; i < list.size(); ++i)
                    bytes += list[i].m_patch->m_nbPatchPoints * sizeof(AnimPatchPointDyn);
                if (list.size() == 0)
                    state.SkipWithError("no patches listed");
                const double reference = qkbench::memcpyNanoseconds(std::vector<unsigned char>(bytes, 0x5A)) * 1e-9;
                state.counters["ratio_to_memcpy"] = reference > 0 ? seconds / reference : 0.0;
                state.counters["patches"] = double(list.size());
            }
        }
    }
}
BENCHMARK(BM_AnimProcessPatchs)->Unit(benchmark::kMicrosecond);

} // namespace
