// The world update's frame: worlds of 1,000, 5,000 and 20,000 placed objects
// spread over the usual play area, a tenth of them moving every frame, seen by
// one to three camera views. Each run reports the time of one frame (update,
// draw lists, end of frame) as a fraction of a 60 Hz frame's 16.67 ms.
// The tree's frustum query is also timed against testing every element's box,
// and the ratio printed.

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/N3dTree.h"
#include "engine/scene/WorldUpdate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace QAN;

constexpr f64 kFrameBudgetSeconds = 1.0 / 60.0;

struct WorldUpdateBenchServices
{
    WorldUpdateBenchServices()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {65536};
        ids = std::make_unique<IdServer>(table);
    }
    std::unique_ptr<IdServer> ids;
};

void benchServices()
{
    static WorldUpdateBenchServices s;
}

// Walks back and forth along x, re-filing itself as it goes.
class MovingPickable : public Pickable
{
public:
    void update(f32 dt) override
    {
        AABB3d box = getAABB3d();
        const f32 dx = m_speed * dt;
        box.m_Min.m_x += dx;
        box.m_Max.m_x += dx;
        if (box.m_Min.m_x > 2400.0f || box.m_Min.m_x < -3400.0f)
            m_speed = -m_speed;
        setAABB3d(box);
    }
    f32 m_speed = 120.0f;
};

FrustumDesc xyFrustum(f32 x0, f32 x1, f32 y0, f32 y1)
{
    FrustumDesc desc;
    desc.m_frustumPlanes[0] = Plane(Vec3d(-1.0f, 0.0f, 0.0f), -x0);
    desc.m_frustumPlanes[1] = Plane(Vec3d(1.0f, 0.0f, 0.0f), x1);
    desc.m_frustumPlanes[2] = Plane(Vec3d(0.0f, 1.0f, 0.0f), y1);
    desc.m_frustumPlanes[3] = Plane(Vec3d(0.0f, -1.0f, 0.0f), -y0);
    desc.m_frustumPlanes[4] = Plane(Vec3d(0.0f, 0.0f, -1.0f), 1000.0f);
    return desc;
}

// A world of `count` objects in a world update of its own.
struct BenchWorld
{
    BenchWorld(u32 count, u32 views)
    {
        benchServices();
        update = std::make_unique<WorldUpdate>();
        std::mt19937 random(18);
        std::uniform_real_distribution<f32> x(-3400.0f, 2400.0f);
        std::uniform_real_distribution<f32> y(-1900.0f, 1550.0f);
        std::uniform_real_distribution<f32> z(-50.0f, 50.0f);
        std::uniform_real_distribution<f32> size(2.0f, 40.0f);
        for (u32 i = 0; i < count; ++i)
        {
            Pickable* p = (i % 10 == 0) ? new (MemoryId::mId_Scene) MovingPickable()
                                        : new (MemoryId::mId_Scene) Pickable();
            const f32 px = x(random), py = y(random), pz = z(random);
            p->setAABB3d(AABB3d(Vec3d(px, py, pz), Vec3d(px + size(random), py + size(random), pz + 1.0f)));
            update->requestElement(p);
            p->getWorldUpdateElement()->m_allowUpdate = 1;
            update->registerElement(p, 0);
            objects.push_back(p);
        }
        // Views a screen apart, each loading a wide margin around what it shows.
        for (u32 v = 0; v < views; ++v)
        {
            View* view = View::createView("bench", 1 << v, 0);
            view->createCamera();
            view->m_isActive = 1;
            const f32 cx = -1500.0f + 1500.0f * static_cast<f32>(v);
            view->m_camera->m_viewFrustum = xyFrustum(cx - 640.0f, cx + 640.0f, -360.0f, 360.0f);
            view->m_camera->m_updateFrustum = xyFrustum(cx - 900.0f, cx + 900.0f, -600.0f, 600.0f);
            view->m_camera->m_loadingFrustum = xyFrustum(cx - 1400.0f, cx + 1400.0f, -1000.0f, 1000.0f);
        }
        // Past the first frames, where every object in range enters it and
        // requests its resources once.
        for (u32 i = 0; i < WarmUpFrames; ++i)
            runFrame();
    }
    void runFrame()
    {
        update->setFrameClock(++frame, 1.0f / 60.0f);
        update->update(1.0f / 60.0f);
        update->draw();
        update->endFrame();
    }
    ~BenchWorld()
    {
        for (Pickable* p : objects)
        {
            update->unregisterElement(p);
            update->releaseElement(p);
            deleteCategory(p);
        }
        View::deleteAll();
    }
    static constexpr u32 WarmUpFrames = 3;
    std::unique_ptr<WorldUpdate> update;
    std::vector<Pickable*> objects;
    u32 frame = 0;
};

void BM_WorldUpdateFrame(benchmark::State& state)
{
    BenchWorld world(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)));
    f64 seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        world.runFrame();
        seconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(world.update->getDrawElements().size());
    }
    u32 perRange[3];
    world.update->countVisible(0, perRange);
    state.counters["in_update_range"] = perRange[2];
    state.counters["in_resource_range"] = perRange[1];
    state.counters["budget_fraction"] = seconds / static_cast<f64>(state.iterations()) / kFrameBudgetSeconds;
}
BENCHMARK(BM_WorldUpdateFrame)
    ->ArgsProduct({{1000, 5000, 20000}, {1, 2, 3}})
    ->ArgNames({"objects", "views"})
    ->Unit(benchmark::kMicrosecond);

// Node count, deepest level and longest item list of a tree.
void treeShape(const N3dTree& node, u32 depth, u32& nodes, u32& deepest, u32& longest)
{
    ++nodes;
    deepest = depth > deepest ? depth : deepest;
    const u32 items = node.getNormalItems().size() + node.getOverlappingItems().size();
    longest = items > longest ? items : longest;
    for (u32 i = 0; i < node.getMaxChildrenCount(); ++i)
        if (const N3dTree* child = node.getChild(i))
            treeShape(*child, depth + 1, nodes, deepest, longest);
}

// The tree's query against a test of every element, on a view's loading
// frustum (a quarter of the area) or on what one screen shows.
void BM_FetchObjectsFromFrustum(benchmark::State& state)
{
    BenchWorld world(static_cast<u32>(state.range(0)), 0);
    const FrustumDesc frustum = state.range(1) == 0 ? xyFrustum(-1900.0f, 900.0f, -1000.0f, 1000.0f)
                                                    : xyFrustum(-1140.0f, 140.0f, -360.0f, 360.0f);
    const N3dTree& tree = world.update->getVisibilityTree();
    vector<WorldUpdateElement*> found;
    vector<WorldUpdateElement*> bruteFound;
    f64 treeSeconds = 0.0;
    f64 bruteSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        found.clear();
        tree.fetchObjectsFromFrustum(frustum, found);
        treeSeconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        bruteFound.clear();
        for (const Pickable* p : world.objects)
        {
            WorldUpdateElement* element = p->getWorldUpdateElement();
            if (N3dTree::isBoxInFrustum(frustum, element->m_aabb))
                bruteFound.push_back(element);
        }
        bruteSeconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(bruteFound.data());
    }
    if (found.size() != bruteFound.size())
        state.SkipWithError("the tree and the brute-force test disagree");
    state.counters["found"] = found.size();
    u32 nodes = 0, deepest = 0, longest = 0;
    treeShape(tree, 0, nodes, deepest, longest);
    state.counters["nodes"] = nodes;
    state.counters["depth"] = deepest;
    state.counters["longest_list"] = longest;
    state.counters["brute_over_tree"] = treeSeconds > 0.0 ? bruteSeconds / treeSeconds : 0.0;
}
BENCHMARK(BM_FetchObjectsFromFrustum)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->ArgNames({"objects", "screen_only"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
