// A 5,000-vertex mesh skinned by 30 bones, made in memory and written by the
// animation cooker's writer: each vertex takes two to four bones (the setup
// keeps three at most).
//  - BM_Mesh3DSkinning: one frame's skinning (MeshUpdate) into the skinned
//    positions; ratio_to_plain is its time over a plain loop transforming
//    every vertex by one matrix.
//  - BM_Mesh3DLoad: reading the file, inverse bind matrices and skinning
//    lists included; ratio_to_memcpy is its time over a memcpy of the bytes.

#include "AnimCook3D.h"
#include "common/BenchTiming.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using QAN::Mesh3D;
using Matrix44 = Mesh3D::Matrix44;

// Builds one synthetic skinned mesh in memory, serializes it once and lets both benchmarks read
// the same bytes. The skinning benchmark reads them a single time, poses the bones and times only
// the per-frame update against a loop that moves every vertex by one matrix. The load benchmark
// reads them again in each iteration and is set against a copy of the same bytes.
constexpr u32 VertexCount = 5000;
constexpr u32 BoneCount = 30;

std::vector<u8> meshBytes()
{
    Mesh3D mesh;
    // The vertices form a sheet of 50 columns by 100 rows, 0.1 apart, with z cycling through seven
    // depths: vertex 123 is column 23, row 2, depth 4, so (2.3, 0.2, 0.2).
    for (u32 v = 0; v < VertexCount; ++v)
        mesh.m_ListVertex.push_back(QAN::Vec3d(f32(v % 50) * 0.1f, f32(v / 50) * 0.1f, f32(v % 7) * 0.05f));
    mesh.m_ListUV1.push_back(QAN::Vec2d(0, 0));
    for (u32 v = 0; v < VertexCount; ++v)
    {
        Mesh3D::UniqueVertex u;
        u.m_Vertex = v;
        mesh.m_listUniqueVertex.push_back(u);
    }
    for (u32 b = 0; b < BoneCount; ++b)
    {
        Mesh3D::SkinElement skin;
        skin.m_MatrixIndex = b;
        skin.m_MatrixFlash.setTranslation(QAN::Vec3d(0, f32(b) * 0.2f, 0));
        mesh.m_SkinElements.push_back(skin);
    }
    for (u32 v = 0; v < VertexCount; ++v)
    {
        // Counts cycle 2, 3, 4 and the weights rise 0.1, 0.3, 0.5, 0.7, so the raw sums are 0.4,
        // 0.9 or 1.6, not 1.
        const u32 count = 2 + v % 3;
        for (u32 k = 0; k < count; ++k)
        {
            Mesh3D::IndexWeight point;
            point.m_Index = v;
            point.m_Weight = 0.1f + 0.2f * f32(k);
            // Each run of 170 vertices starts on its own bone and spills onto the following ones.
            // The modulo wraps the spill: vertex 4999 starts at bone 29 and goes on to bones 0 and
            // 1.
            mesh.m_SkinElements[(v / 170 + k) % BoneCount].m_Point.push_back(point);
        }
    }
    std::vector<u8> bytes;
    QANTools::writeMesh3D(mesh, bytes);
    return bytes;
}

const std::vector<u8>& bytes()
{
    // Built on the first call and kept until exit, so the returned reference stays valid and later
    // calls cost no rebuild.
    static const std::vector<u8> b = meshBytes();
    return b;
}

QAN::vector<Matrix44> bones()
{
    QAN::vector<Matrix44> globals;
    for (u32 b = 0; b < BoneCount; ++b)
    {
        Matrix44 m = Matrix44::identity();
        m.setRotationZ(0.01f * f32(b));
        // The 0.21 spacing differs from the 0.2 used when the mesh was built, so the pose is not
        // the one stored in the skin elements.
        m.setTranslation(QAN::Vec3d(0.1f, f32(b) * 0.21f, 0));
        globals.push_back(m);
    }
    return globals;
}

void BM_Mesh3DSkinning(benchmark::State& state)
{
    Mesh3D mesh;
    if (!mesh.readFromMemory(bytes().data(), u32(bytes().size()), 0))
    {
        state.SkipWithError("the mesh does not read");
        return;
    }
    mesh.m_DynamicVB = true;
    const QAN::vector<Matrix44> globals = bones();
    QAN::QAN_Mesh graphics;
    std::vector<QAN::Vec3d> plain(VertexCount);
    const Matrix44& m = globals[3];
    // The time of 200 passes is divided by 200, giving seconds per pass to set against one
    // MeshUpdate.
    const double reference = qkbench::secondsOf([&] {
        for (int round = 0; round < 200; ++round)
        {
            for (u32 v = 0; v < VertexCount; ++v)
            {
                const QAN::Vec3d& p = mesh.m_ListVertex[v];
                plain[v] = QAN::Vec3d(p.m_x * m.I().m_x + p.m_y * m.J().m_x + p.m_z * m.K().m_x + m.T().m_x,
                                      p.m_x * m.I().m_y + p.m_y * m.J().m_y + p.m_z * m.K().m_y + m.T().m_y,
                                      p.m_x * m.I().m_z + p.m_y * m.J().m_z + p.m_z * m.K().m_z + m.T().m_z);
            }
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
        }
    }) / 200.0;
    const double skin = qkbench::timed(state, [&] {
        mesh.MeshUpdate(graphics, 0.0f, &globals);
        benchmark::DoNotOptimize(mesh.m_ListVertexSkinned.data());
        benchmark::ClobberMemory();
    });
    state.counters["one_bone_vertices"] = double(mesh.m_SkinVertexOneMatrix.size());
    state.counters["multi_bone_vertices"] = double(mesh.m_SkinVertex.size());
    state.counters["ratio_to_plain"] = reference > 0 ? skin / reference : 0.0;
}
BENCHMARK(BM_Mesh3DSkinning)->Unit(benchmark::kMicrosecond);

void BM_Mesh3DLoad(benchmark::State& state)
{
    // This call also builds the shared bytes if nothing has yet, which keeps that work out of the
    // timed load.
    const double copy = qkbench::memcpyNanoseconds(bytes());
    const double load = qkbench::timed(state, [&] {
        // A fresh mesh per iteration means no read finds lists filled by the previous one; its
        // construction and destruction are part of the measured time.
        Mesh3D mesh;
        benchmark::DoNotOptimize(mesh.readFromMemory(bytes().data(), u32(bytes().size()), 0));
    });
    state.counters["bytes"] = double(bytes().size());
    state.counters["ratio_to_memcpy"] = copy > 0 ? load * 1e9 / copy : 0.0;
}
BENCHMARK(BM_Mesh3DLoad)->Unit(benchmark::kMicrosecond);

} // namespace
