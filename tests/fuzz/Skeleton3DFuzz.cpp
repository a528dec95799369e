// Fuzz entry point of the 3D skeleton reader: the input is read as a cooked
// skeleton and its global matrices computed from the bind pose. Whatever the
// bytes, the reader stays inside them and gives either a skeleton whose
// fathers form a forest (so the computation ends) or an empty one.
//
// Seed in corpus/skeleton3d, written by the animation cooker from the
// default data's demo 3D character:
//   animcook cook s3d tools/defaultdata/demo/character3d.s3d.txt character3d.s3d
// and cycle.s3d, two bones each the other's father (refused): "bone a 1",
// "bone b 0".

#include "engine/animation3D/Skeleton3D.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::Skeleton3D skeleton;
    if (!skeleton.readFromMemory(data, uint32_t(size), 0))
    {
        if (!skeleton.m_ListBones.empty() || !skeleton.m_edgeSkeleton.empty())
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    if (!skeleton.fathersFormForest())
        abort();
    (void)skeleton.getMaxBones();
    QAN::vector<QAN::Skeleton3D::Matrix44> locals, globals;
    locals.resize(skeleton.m_ListBones.size());
    globals.resize(skeleton.m_ListBones.size());
    skeleton.InitLocal(locals);
    skeleton.ComputeGlobal(globals);
    skeleton.ComputeGlobal(locals, globals);
    for (const QAN::Skeleton3D::Bone& bone : skeleton.m_ListBones)
        if (!bone.b_Computed)
            abort();
    return 0;
}
