// A frame of 200 wobbling atlas meshes: each material graphic component
// moves its nine points with a sine, uploads them, places its mesh and hands
// it to one view. Measured against the least such a frame could do: a plain
// sinf over as many points and a memcpy of their vertices; the ratio prints.

#include "common/BenchTiming.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/View.h"
#include "engine/scene/WorldManager.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// With nine points a mesh this makes 1800 points a frame, the number the reference also works on.
constexpr int kMeshes = 200;
constexpr f32 kDt = 1.0f / 60.0f;

// A 3 x 3 grid of points over the sheet, its upper row weighted.
UVAtlas gridAtlas()
{
    UVAtlas atlas;
    atlas.m_width = 2.0f;
    atlas.m_height = 1.0f;
    UVparameters& p = atlas.m_uvMapParameters[0];
    p.m_hasWeight = 1;
    // Starts from an empty list so that the triangle indices 0 to 8 below refer to exactly the
    // points pushed here.
    atlas.m_uvMap[0].m_UV.clear();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Points are pushed row by row, so point (x, y) has index y * 3 + x. Its parameters
            // are pushed in the same pass and must keep the same order.
            atlas.m_uvMap[0].m_UV.push_back(Vec2d(0.5f * f32(x), 0.5f * f32(y)));
            UVparameters::Parameters param;
            // The weight falls by row: 1, 0.5, then 0. The sine offset grows by column instead: 0,
            // 0.25, 0.5.
            param.m_Weight = 1.0f - 0.5f * f32(y);
            param.m_offsetSinus = 0.25f * f32(x);
            p.m_Params.push_back(param);
        }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Lowest index of the cell's four corners; a + 3 is the point one row on. Cell (1, 1)
            // has a = 4 and gives triangles 4, 5, 8 and 4, 8, 7, which share the diagonal 4 to 8.
            // The four cells make eight triangles.
            const s32 a = y * 3 + x;
            UVparameters::Triangle t1, t2;
            t1.m_index[0] = a, t1.m_index[1] = a + 1, t1.m_index[2] = a + 4;
            t2.m_index[0] = a, t2.m_index[1] = a + 4, t2.m_index[2] = a + 3;
            p.m_triangles.push_back(t1);
            p.m_triangles.push_back(t2);
        }
    return atlas;
}

// Set by the reference benchmark and read by BM_WobbleMeshFrame, which is registered after it; at
// 0.0 neither the ratio counter nor the printed line is produced.
double s_referenceSeconds = 0.0;

void BM_SinfAndCopyOfTheSamePoints(benchmark::State& state)
{
    // The 9 is the 3 x 3 grid of gridAtlas() and has to change with it.
    const size_t points = size_t(kMeshes) * 9;
    std::vector<VertexPCT> rest(points), moved(points), uploaded(points);
    // A weight of 0.5 is the mean of the grid's row weights 1, 0.5 and 0. The phases differ from
    // point to point, so each point needs its own sine.
    std::vector<f32> phase(points), weight(points, 0.5f);
    for (size_t i = 0; i < points; ++i)
        phase[i] = 0.01f * f32(i);
    f32 t = 0.0f;
    s_referenceSeconds = qkbench::timed(state, [&] {
        // Time moves on with each iteration, so the sines differ from one to the next and cannot
        // be computed once and reused.
        t += kDt;
        for (size_t i = 0; i < points; ++i)
        {
            // Scaled by 0.25 on the next line, the same height as the meshes' m_sinusAmplitude;
            // with the weight of 0.5 a point moves at most 0.125.
            const f32 k = std::sin(t + phase[i]) * weight[i];
            moved[i].m_pos = Vec3d(rest[i].m_pos.m_x, rest[i].m_pos.m_y + 0.25f * k, rest[i].m_pos.m_z);
        }
        // Copies whole vertices, not just the moved positions, in place of the mesh upload.
        std::memcpy(uploaded.data(), moved.data(), points * sizeof(VertexPCT));
        benchmark::DoNotOptimize(uploaded.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_SinfAndCopyOfTheSamePoints);

void BM_WobbleMeshFrame(benchmark::State& state)
{
    ThreadInfo::registerThreadEngineIndex(0);
    u32 table[IdServer::ThreadsWithTable] = {4096};
    auto ids = std::make_unique<IdServer>(table);
    auto worlds = std::make_unique<WorldManager>();
    {
        DisplayTest::MeshGFXAdapter gfx;
        View* view = View::createView("bench", 0, 1);
        view->createCamera();
        view->m_isActive = 1;
        view->setZlistID(gfx.m_ZlistManager.createZListView());
        vector<View*> views;
        views.push_back(view);
        // Declared before the components, so the atlas whose address rebuildMesh receives outlives
        // them.
        const UVAtlas atlas = gridAtlas();
        std::vector<std::unique_ptr<Actor>> actors;
        std::vector<std::unique_ptr<MaterialGraphicComponent>> components;
        for (int i = 0; i < kMeshes; ++i)
        {
            actors.push_back(std::make_unique<Actor>());
            // Twenty meshes to a row over ten rows: mesh 45 stands at (5, 2).
            actors.back()->setPos(Vec3d(f32(i % 20), f32(i / 20), 0.0f));
            auto c = std::make_unique<MaterialGraphicComponent>();
            c->setActor(actors.back().get());
            c->m_sinusAmplitude = Vec3d(0.0f, 0.25f, 0.0f);
            // Built once per component, after its amplitude is set and outside the timed part, so
            // the measured frame pays only for Update and batchPrimitives.
            c->rebuildMesh(&atlas);
            components.push_back(std::move(c));
        }
        // Looked up once before the timing; a null result is tolerated by the test in the loop.
        ZListViewNode* node = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID);
        const double seconds = qkbench::timed(state, [&] {
            for (auto& c : components)
            {
                c->Update(kDt);
                c->batchPrimitives(views);
            }
            if (node)
                node->m_renderZlist.reset();
            benchmark::ClobberMemory();
        });
        // The components are configured alike, so the first stands for the rest. A counter of 0
        // warns that there was no sine vertex data and the ratio does not describe wobbling
        // meshes.
        const bool wobbling = components.front()->getSoftSinusVertex() != nullptr;
        state.counters["wobbling"] = wobbling ? 1.0 : 0.0;
        if (s_referenceSeconds > 0.0)
        {
            state.counters["ratio"] = seconds / s_referenceSeconds;
            std::printf("frame of %d wobbling meshes / sinf and memcpy of their points: %.3f\n", kMeshes,
                        seconds / s_referenceSeconds);
        }
        // Components hold raw pointers to their actors, so they are destroyed before them.
        components.clear();
        actors.clear();
        View::deleteAll();
    }
    worlds.reset();
    ids.reset();
    ThreadInfo::unregisterThreadEngineIndex();
}
BENCHMARK(BM_WobbleMeshFrame);

} // namespace
