// The pose of the demo character (six bones) for one frame: AnimInfo's
// SetFrame over the idle track, its skeleton and track loaded through the
// resource manager from loose cooked files, the set resolved as an actor's
// loading does.
//  - BM_AnimSetFrame: rest pose, sampling, composition, world placement and
//    the polyline, at an advancing frame.
// ratio_to_affine is the time over a plain loop that composes the same bones
// with std::cos and std::sin (parent position plus the rotated local offset)
// and moves them to the object's position.

#include "AnimCookModels.h"
#include "AnimDemoBenchStage.h"
#include "common/BenchTiming.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/SubAnimSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

void BM_AnimSetFrame(benchmark::State& state)
{
    qkbench::AnimDemoStage stage;
    std::vector<u8> skeletonBytes, trackBytes;
    std::string error;
    const bool cooked = QANTools::cookSkeleton(qkbench::demoText("character.skl.txt"), skeletonBytes, error) &&
                        QANTools::cookTrack(qkbench::demoText("idle.anm.txt"), false, trackBytes, error);
    if (!cooked || !stage.write("world/demo/character.skl", skeletonBytes) ||
        !stage.write("world/demo/idle.anm", trackBytes))
    {
        state.SkipWithError("demo files not written");
        return;
    }
    ResourceContainer& container = stage.container();
    {
        SubAnimSet_Template tpl;
        qkbench::AnimDemoStage::listTrack(tpl, "idle");
        tpl.postSerialize(&container);
        {
            SubAnimSet set;
            const bool resolved = stage.loadSet(set, tpl);
            AnimSkeleton* skeleton = set.getSkeleton();
            if (!resolved || !skeleton)
                state.SkipWithError("demo character not loaded");
            else
            {
                AnimInfo info;
                info.m_subAnimSet = &set;
                info.m_Pos = Vec3d(10.f, 5.f, 0.f);
                info.m_frameInfo[0].m_subAnimIdx = 0;
                u32 frame = 0;
                const double evaluated = qkbench::timed(state, [&] {
                    info.m_frameInfo[0].m_fFrame = f32(frame++ % 60u);
                    info.m_globalData.reset();
                    info.SetFrame();
                    benchmark::DoNotOptimize(info.getCurrentBones()[0].m_Pos.m_x);
                });
                // The reference: the same bones composed from their rest
                // offsets with std::cos and std::sin.
                SafeArray<AnimBoneDyn> bones = info.getCurrentBones();
                const int rounds = 20000;
                const double affine = qkbench::secondsOf([&] {
                                          for (int r = 0; r < rounds; ++r)
                                          {
                                              for (const AnimBone* bone : skeleton->m_BonesOrdered)
                                              {
                                                  AnimBoneDyn& d = bones[u32(bone->m_index)];
                                                  if (const AnimBone* parent = bone->m_BoneParent)
                                                  {
                                                      const AnimBoneDyn& p = bones[u32(parent->m_index)];
                                                      const f32 c = std::cos(p.m_Angle), s = std::sin(p.m_Angle);
                                                      d.m_Pos = p.m_Pos + Vec2d(d.m_PosLocal.m_x * c + d.m_PosLocal.m_y * s,
                                                                                d.m_PosLocal.m_y * c - d.m_PosLocal.m_x * s);
                                                      d.m_Angle = p.m_Angle + d.m_AngleLocal + f32(r) * 1e-6f;
                                                  }
                                                  else
                                                      d.m_Pos = d.m_PosLocal;
                                              }
                                              for (AnimBoneDyn& d : bones)
                                                  d.m_Pos += Vec2d(10.f, 5.f);
                                              benchmark::DoNotOptimize(bones[0].m_Pos.m_x);
                                          }
                                      }) /
                                      rounds;
                state.counters["ratio_to_affine"] = affine > 0 ? evaluated / affine : 0.0;
            }
        }
    }
}
BENCHMARK(BM_AnimSetFrame)->Unit(benchmark::kMicrosecond);

} // namespace
