// Fuzz entry point of the baked-mesh reader: the input is read as a cooked
// baked mesh and every animation's frames walked as drawing walks them.
// Whatever the bytes, the reader stays inside them and gives either a mesh
// whose frame ranges lie in the patch list, no larger than one drawing chunk,
// and whose drawable patches have their four coordinates in the UV list, or
// an empty mesh.
//
// Seed in corpus/anim_mesh_vertex, written by the animation cooker from the
// default data's demo character:
//   animcook cook amv tools/defaultdata/demo/character.amv.txt character.amv

#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/SingleAnimDataRuntime.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::AnimMeshVertex mesh;
    if (!mesh.readFromMemory(data, uint32_t(size), 0))
    {
        if (mesh.getAnimCount() != 0 || mesh.m_patchList.size() != 0)
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    float sum = 0.f;
    for (const QAN::vector<QAN::FrameMeshInfo>& frames : mesh.m_frameIndexToMeshDataByAnim)
    {
        for (const QAN::FrameMeshInfo& frame : frames)
        {
            if (uint64_t(frame.m_patchIndex) + frame.m_nbPatchs > mesh.m_patchList.size()
                || frame.m_nbPatchs > QAN::AnimMeshVertex::MaxFramePatches)
                abort();
            for (uint32_t p = frame.m_patchIndex; p < frame.m_patchIndex + frame.m_nbPatchs; ++p)
            {
                if (!mesh.isPatchDrawable(p))
                    continue;
                const QAN::PatchData& patch = mesh.m_patchList[p];
                for (uint32_t corner = 0; corner < 4; ++corner)
                    sum += mesh.m_uvList[patch.m_uvIndex + corner].m_x + patch.getCornerAlpha(corner);
            }
        }
    }
    QAN::SingleAnimDataRuntime runtime;
    runtime.setAnimByName(&mesh, QAN::StringID(0u));
    if (mesh.getAnimCount() != 0 && runtime.m_anim >= mesh.getAnimCount())
        abort();
    (void)sum;
    return 0;
}
