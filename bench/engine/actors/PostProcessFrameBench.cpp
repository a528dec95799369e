// A frame of sixteen post-process components drawn in one view: each updates
// its record from its inputs and blocks and queues it in the view's
// after-effect list, then the view merges the list into one record. Measured
// against copying the sixteen records, the least a frame could do with them;
// the ratio prints.

#include "common/BenchTiming.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/AFXPostProcessComponent.h"
#include "engine/display/View.h"
#include "engine/scene/WorldManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kComponents = 16;

// Only the name is supplied here; the z-list manager and the after-effect merge the benchmark uses
// come from GFXAdapter.
class PostBenchAdapter : public GFXAdapter
{
public:
    const char* getRenderName() override { return "bench"; }
};

double s_copySeconds = 0.0;

void BM_CopySixteenRecords(benchmark::State& state)
{
    // Both vectors are sized outside the timed part, so no allocation is counted.
    std::vector<AFXPostProcess> from(kComponents), to(kComponents);
    for (AFXPostProcess& r : from)
        r.reset();
    s_copySeconds = qkbench::timed(state, [&] {
        for (int i = 0; i < kComponents; ++i)
            to[size_t(i)] = from[size_t(i)];
        // Exposing the destination pointer and then clobbering memory work as a pair: together
        // they force the copies to be really written on each iteration.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CopySixteenRecords);

void BM_PostProcessFrame(benchmark::State& state)
{
    ThreadInfo::registerThreadEngineIndex(0);
    u32 table[IdServer::ThreadsWithTable] = {4096};
    auto ids = std::make_unique<IdServer>(table);
    auto worlds = std::make_unique<WorldManager>();
    {
        // The block ends the lives of the adapter, the actor and the components before the worlds
        // and the id server are reset below it.
        PostBenchAdapter gfx;
        View* view = View::createView("bench", 0, 1);
        view->createCamera();
        view->setZlistID(gfx.m_ZlistManager.createZListView());
        vector<View*> views;
        views.push_back(view);
        Actor actor;
        std::vector<std::unique_ptr<AFXPostProcessComponent>> components;
        for (int i = 0; i < kComponents; ++i)
        {
            auto c = std::make_unique<AFXPostProcessComponent>();
            // The component is given the actor's address; the actor is declared before the vector
            // of components, so it outlives them.
            c->setActor(&actor);
            // Each component gets its own input, from 0.50 for the first to 0.65 for the last, so
            // the sixteen records are not identical.
            c->m_inputColor.f32Value = 0.5f + 0.01f * f32(i);
            // Odd components blur and even ones glow, eight of each, while mosaic falls on 0, 3,
            // 6, 9, 12 and 15. Component 3 thus has blur and mosaic, component 4 only glow.
            c->m_blur.m_use = i % 2;
            c->m_glow.m_use = 1 - i % 2;
            c->m_mosaic.m_use = i % 3 == 0;
            components.push_back(std::move(c));
        }
        const double seconds = qkbench::timed(state, [&] {
            for (auto& c : components)
            {
                c->Update(1.0f / 60.0f);
                c->batchPrimitives(views);
            }
            // Has to follow the loop, since it merges what the components have queued in the view.
            gfx.drawAfterFX(*view);
            benchmark::DoNotOptimize(gfx.m_frameMergedPostProcess.data());
            // Emptied inside the timed part so that each iteration starts with no merged records
            // left from the one before.
            gfx.m_frameMergedPostProcess.clear();
        });
        if (s_copySeconds > 0.0)
        {
            state.counters["ratio"] = seconds / s_copySeconds;
            std::printf("post-process frame of %d components / copying %d records: %.3f\n", kComponents, kComponents,
                        seconds / s_copySeconds);
        }
        // The components go first, while the views they were batched into and their actor still
        // exist.
        components.clear();
        View::deleteAll();
    }
    worlds.reset();
    ids.reset();
    ThreadInfo::unregisterThreadEngineIndex();
}
BENCHMARK(BM_PostProcessFrame);

} // namespace
