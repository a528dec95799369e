// Fuzz entry point of the 3D mesh reader: the input is read as a cooked mesh,
// post-processed as a load does, and skinned with a few bone matrices (some
// skin elements pointing past them). Whatever the bytes, the reader stays
// inside them and gives either a mesh whose stored indices all lie inside
// their arrays or an empty one; the graphics buffers are left out (no device).
//
// Seed in corpus/mesh3d, written by the animation cooker from the default
// data's demo 3D character:
//   animcook cook m3d tools/defaultdata/demo/character3d.m3d.txt character3d.m3d
// and broken.m3d, a triangle past the one vertex (refused): "vertex 0 0 0",
// "element 0", "triangle 3 0 0 0 0 0 0 0 0 0 0 0".

#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::Mesh3D mesh;
    if (!mesh.readFromMemory(data, uint32_t(size), 0))
    {
        if (!mesh.m_ListVertex.empty() || !mesh.m_SkinElements.empty() || !mesh.m_listUniqueVertex.empty())
            abort(); // a failed read leaves nothing behind
        return 0;
    }
    if (mesh.m_listUniqueVertex.size() > QAN::Mesh3D::MaxUniqueVertices)
        abort();
    mesh.postProcess(QAN::Path(), QAN::Platform::current(), 0);
    for (const QAN::Mesh3D::SkinVertexFourMatrices& many : mesh.m_SkinVertex)
        if (many.Number < 2 || many.Number > 3 || many.Index >= mesh.m_ListVertex.size())
            abort();
    QAN::vector<QAN::Mesh3D::Matrix44> globals;
    globals.resize(2);
    for (QAN::Mesh3D::Matrix44& m : globals)
        m.setIdentity();
    QAN::QAN_Mesh graphics;
    mesh.MeshUpdate(graphics, 0.f, &globals);
    if (mesh.m_DynamicVB && !mesh.m_SkinElements.empty() && mesh.m_ListVertexSkinned.size() != mesh.m_ListVertex.size())
        abort();
    return 0;
}
