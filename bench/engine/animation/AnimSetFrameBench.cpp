// The pose of the demo character (six bones) for one frame: AnimInfo's
// SetFrame over the idle track, its skeleton and track loaded through the
// resource manager from loose cooked files, the set resolved as an actor's
// loading does.
//  - BM_AnimSetFrame: rest pose, sampling, composition, world placement and
//    the polyline, at an advancing frame.
// ratio_to_affine is the time over a plain loop that composes the same bones
// with std::cos and std::sin (parent position plus the rotated local offset)
// and moves them to the object's position.

#include "AnimCook.h"
#include "AnimCookModels.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "common/BenchTiming.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"
#include "tools/common/ToolFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

std::string demoSource(const char* name)
{
    std::string text;
    QANTools::readWholeFile((std::string(QK_SOURCE_DIR) + "/tools/defaultdata/demo/" + name).c_str(), text);
    return text;
}

void BM_AnimSetFrame(benchmark::State& state)
{
    char pattern[] = "/tmp/qk_setframe_XXXXXX";
    if (!mkdtemp(pattern))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = pattern;
    QAN_ThreadManager threads;
    FileServer server;
    server.setDataRoot(String8((root + "/").c_str()));
    server.rebuildCookDepot(Platform::current());
    BundleManager bundles;
    FileManager_QAN_WII files;
    QANTools::ScopedAnimManager animations;
    AnimManager::registerResourceClasses();
    std::vector<u8> skeletonBytes, trackBytes;
    std::string error;
    const bool cooked = QANTools::cookSkeleton(demoSource("character.skl.txt"), skeletonBytes, error) &&
                        QANTools::cookTrack(demoSource("idle.anm.txt"), false, trackBytes, error);
    const auto write = [&](const char* path, const std::vector<u8>& bytes) {
        const std::string target = root + "/" + server.getCookedNamePlatform(Path(path), Platform::current(), 1).toString8().cStr();
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        return QANTools::writeWholeFile(target.c_str(), bytes);
    };
    if (!cooked || !write("world/demo/character.skl", skeletonBytes) || !write("world/demo/idle.anm", trackBytes))
    {
        state.SkipWithError("demo files not written");
        return;
    }
    unCompressManager inflater;
    inflater.init();
    {
        ResourceManager manager;
        manager.launchAsyncLoad();
        ResourceContainer container;
        manager.registerResourceContainer(&container, "bench");
        SubAnimSet_Template tpl;
        tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
        AnimPathAABB listed;
        listed.m_name = StringID("idle");
        listed.m_path = Path("world/demo/idle.anm");
        tpl.m_animResourcePackage.m_animPathAABB.push_back(listed);
        tpl.m_subAnimList.resize(1);
        tpl.m_subAnimList[0].m_friendlyName = listed.m_name;
        tpl.m_subAnimList[0].m_animPath = listed.m_path;
        tpl.postSerialize(&container);
        {
            SubAnimSet set;
            set.setTemplate(&tpl);
            set.linkSubAnimToTrack(&container);
            container.loadResources();
            for (int i = 0; i < 3; ++i)
            {
                manager.synchronize(0.1f);
                manager.waitUntilIdle(10000);
            }
            String8 unused;
            AnimSkeleton* skeleton = set.getSkeleton();
            if (!set.resolveMarkers(unused, &container, nullptr) || !skeleton)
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
        container.clear();
        manager.unregisterResourceContainer(&container);
        manager.stopAsyncLoad(0);
    }
    inflater.destroy(0);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_AnimSetFrame)->Unit(benchmark::kMicrosecond);

} // namespace
