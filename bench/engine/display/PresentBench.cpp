// One presented frame of the console back end on the stepped video
// interface: the frame opened, the display copy into the external frame
// buffer, the hand-over through the render queue and the flip, printed as a
// share of the console's 16.67 ms frame.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace
{
using namespace QAN;

void BM_PresentFrame(benchmark::State& state)
{
    gx::init();
    vi::init(vi::Backend_Headless);
    double seconds = 0.0;
    {
        GFXAdapter_WII adapter;
        adapter.setResolution(640, 456);
        if (!adapter.init())
        {
            state.SkipWithError("the graphics back end did not start");
            vi::shutdown();
            return;
        }
        // A picture at every retrace, as fast as the copies go.
        adapter.enableFpsLimiter(0);
        u32 frame = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            adapter.beginDisplay();
            adapter.clear(9, 0x102030FFu + (++frame << 8));
            adapter.endDisplay();
            adapter.present();
            adapter.WaitRenderQueueLen(0);
            gx::drawDone();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    vi::shutdown();
    const double perFrame = seconds / double(state.iterations());
    state.counters["ratio_to_16.67ms"] = perFrame / (1.0 / 60.0);
    std::printf("presented frame (copy, queue, flip) / 16.67 ms frame: %.3f\n", perFrame / (1.0 / 60.0));
}
BENCHMARK(BM_PresentFrame);
} // namespace
