#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/scene/WorldManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// One parent with N children bound at its root, the parent moving every
// frame: the cost of the children following it (placement, scale, box).
void BM_BindHandlerUpdate(benchmark::State& state)
{
    ThreadInfo::registerThreadEngineIndex(0);
    u32 table[IdServer::ThreadsWithTable] = {4096};
    auto ids = std::make_unique<IdServer>(table);
    auto worlds = std::make_unique<WorldManager>();
    {
        Actor parent;
        std::vector<std::unique_ptr<Actor>> children;
        const int count = int(state.range(0));
        for (int i = 0; i < count; ++i)
        {
            children.push_back(std::make_unique<Actor>());
            Actor& child = *children.back();
            child.setPos(Vec3d(f32(i), 1.f, 0.f));
            child.createParentBind(0, &parent, Bind::Root, StringID::InvalidId, 1, Bind::PropInherit_Combine, 0, 1);
        }
        f32 x = 0.f;
        for (auto _ : state)
        {
            x += 0.5f;
            parent.setPos(Vec3d(x, 0.f, 0.f));
            parent.setAngle(x * 0.01f);
            parent.update(0.016f);
            benchmark::DoNotOptimize(children.front()->getPos());
        }
        state.SetItemsProcessed(state.iterations() * count);
        for (auto& child : children)
            child->unbindFromParent();
    }
    worlds.reset();
    ids.reset();
    ThreadInfo::unregisterThreadEngineIndex();
}
BENCHMARK(BM_BindHandlerUpdate)->Arg(1)->Arg(16)->Arg(256);

} // namespace
