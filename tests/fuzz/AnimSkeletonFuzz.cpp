// Fuzz entry point of the skeleton reader: the input is read as a cooked
// skeleton, post-processed as a load does, and its rest pose evaluated and
// moved by every character transform, its polylines placed. Whatever the
// bytes, the reader stays inside them and gives either a skeleton whose
// orders and polyline bones name its own bones, or an empty skeleton.
//
// Seed in corpus/anim_skeleton, written by the animation cooker from the
// default data's demo character:
//   animcook cook skl tools/defaultdata/demo/character.skl.txt character.skl

#include "core/container/SafeArray.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimPolylineBank.h"
#include "engine/animation/AnimSkeleton.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::AnimSkeleton skeleton;
    if (!skeleton.readFromMemory(data, uint32_t(size), 0))
    {
        if (skeleton.getBoneCount() != 0 || skeleton.m_PolylineBank)
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    if (uint64_t(skeleton.getBoneCount()) * 57 > size || skeleton.m_BonesTPauseDyn.size() != skeleton.getBoneCount())
        abort();
    skeleton.postProcess(QAN::Path(), QAN::Platform::current(), 1);
    if (skeleton.m_BonesOrdered.size() != skeleton.getBoneCount())
        abort();
    QAN::SafeArray<QAN::AnimBoneDyn> dyn;
    dyn.resize(skeleton.m_BonesTPauseDyn.size());
    skeleton.SetTPause(&dyn);
    QAN::AnimGlobalData global;
    global.reset();
    for (int minimal = 0; minimal < 2; ++minimal)
    {
        skeleton.ComputeBonesGlobalPos(&dyn, minimal);
        skeleton.ComputeBonesEnd(&dyn, 1, minimal);
        skeleton.Scale(&dyn, QAN::Vec2d(-2.f, 1.f), global, minimal);
        skeleton.Rotate(&dyn, 0.5f, global, minimal);
        skeleton.SwapHorizontal(&dyn, global, minimal);
        skeleton.Translate(&dyn, QAN::Vec2d(1.f, 1.f), global, minimal);
    }
    if (QAN::AnimPolylineBank* bank = skeleton.m_PolylineBank)
    {
        for (const QAN::AnimPolyline& polyline : bank->m_PolylineList)
        {
            QAN::SafeArray<QAN::Vec2d> points;
            points.resize(polyline.m_PolylinePointList.size());
            polyline.ComputeGlobalPos(&dyn, points.data(), global);
            for (const QAN::AnimPolylinePoint& point : polyline.m_PolylinePointList)
                if (skeleton.getBoneCount() != 0 && QAN::animElementIndex(skeleton.m_BonesCurFrame, point.m_BonePtr) < 0)
                    abort();
        }
    }
    return 0;
}
