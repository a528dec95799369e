// A frame of 16 skinned 3D meshes as the 3D character demo plays them: each
// a mesh component on its own actor, stepping in the root-motion mode that
// moves the actor, over the demo's walking skeleton and step clip, skinned
// in software. The files are the demo's sources cooked by the animation
// cooker.
//  - BM_Mesh3DFrameUpdate: the components' frame update (player, bones,
//    placement, events) and the skinning of their meshes; ratio_to_plain is
//    its time over a plain loop multiplying the same vertices by a palette of
//    one matrix per bone.

#include "AnimCook3D.h"
#include "common/BenchTiming.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation/AnimDemoBenchStage.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Matrix44 = Mesh3DComponent::Matrix44;

constexpr int Meshes = 16;

template <typename T>
bool readCooked(T& into, bool (*cook)(const std::string&, std::vector<u8>&, std::string&), const char* name)
{
    std::vector<u8> bytes;
    std::string error;
    return cook(qkbench::demoText(name), bytes, error) && into.readFromMemory(bytes.data(), u32(bytes.size()), 0);
}

struct Figure
{
    std::unique_ptr<Actor> actor;
    std::unique_ptr<Mesh3DComponent> component;
    QAN_Mesh graphics;
};

void BM_Mesh3DFrameUpdate(benchmark::State& state)
{
    Skeleton3D skeleton;
    Animation3D clip;
    Mesh3D mesh;
    if (!readCooked(skeleton, &QANTools::cookSkeleton3D, "character3d_walk.s3d.txt") ||
        !readCooked(clip, &QANTools::cookAnimation3D, "character3d_step.a3d.txt") ||
        !readCooked(mesh, &QANTools::cookMesh3D, "character3d.m3d.txt"))
    {
        state.SkipWithError("the demo 3D files do not cook");
        return;
    }
    mesh.m_DynamicVB = true;
    std::vector<Figure> figures(Meshes);
    for (int i = 0; i < Meshes; ++i)
    {
        Figure& f = figures[size_t(i)];
        f.actor = std::make_unique<Actor>();
        f.actor->setPos(Vec3d(f32(i % 4), f32(i / 4), 0.0f));
        f.component = std::make_unique<Mesh3DComponent>();
        f.component->setActor(f.actor.get());
        f.component->m_anim.m_Mode = Animation3DPlayer::modeExpandedAffectPos;
        f.component->m_anim.setSkeleton(&skeleton);
        f.component->m_anim.setAnimation(&clip, f32(i) / f32(Meshes), nullptr);
    }
    const f32 dt = 1.0f / 60.0f;
    // Every figure has its bones from the first frame on.
    for (Figure& f : figures)
    {
        f.component->Update(dt);
        if (!f.component->m_GizmoOk)
        {
            state.SkipWithError("the player gives no pose");
            return;
        }
    }

    // The same vertices, each by the matrix of the bone that skins most of
    // it, into a buffer per figure.
    const vector<Matrix44>& palette = figures[0].component->m_Gizmos;
    std::vector<u32> boneOf(mesh.m_ListVertex.size(), 0);
    for (const Mesh3D::SkinElement& skin : mesh.m_SkinElements)
        for (const Mesh3D::IndexWeight& point : skin.m_Point)
            if (point.m_Index < boneOf.size() && point.m_Weight >= 0.5f)
                boneOf[point.m_Index] = skin.m_MatrixIndex < palette.size() ? skin.m_MatrixIndex : 0;
    std::vector<std::vector<Vec3d>> plain(Meshes, std::vector<Vec3d>(mesh.m_ListVertex.size()));
    const double reference = qkbench::secondsOf([&] {
        for (int round = 0; round < 2000; ++round)
        {
            for (std::vector<Vec3d>& out : plain)
                for (u32 v = 0; v < mesh.m_ListVertex.size(); ++v)
                {
                    const Vec3d& p = mesh.m_ListVertex[v];
                    const Matrix44& m = palette[boneOf[v]];
                    out[v] = Vec3d(p.m_x * m.I().m_x + p.m_y * m.J().m_x + p.m_z * m.K().m_x + m.T().m_x,
                                   p.m_x * m.I().m_y + p.m_y * m.J().m_y + p.m_z * m.K().m_y + m.T().m_y,
                                   p.m_x * m.I().m_z + p.m_y * m.J().m_z + p.m_z * m.K().m_z + m.T().m_z);
                }
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
        }
    }) / 2000.0;
    const double frame = qkbench::timed(state, [&] {
        for (Figure& f : figures)
        {
            f.component->Update(dt);
            mesh.MeshUpdate(f.graphics, 0.0f, &f.component->m_Gizmos);
            benchmark::DoNotOptimize(mesh.m_ListVertexSkinned.data());
        }
        benchmark::ClobberMemory();
    });
    state.counters["meshes"] = Meshes;
    state.counters["vertices_per_mesh"] = double(mesh.m_ListVertex.size());
    state.counters["bones"] = double(palette.size());
    state.counters["ratio_to_plain"] = reference > 0 ? frame / reference : 0.0;
}
BENCHMARK(BM_Mesh3DFrameUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
