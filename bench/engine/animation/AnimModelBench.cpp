// Skeletons and patch banks made by the animation cooker, read (and linked,
// for the bank) as a resource load reads them:
//  - BM_AnimSkeletonLoad: 60 bones in a chain of ten-bone limbs, with a
//    ten-point polyline; the read and the post-processing (order, polyline
//    bones, minimal list).
//  - BM_AnimPatchBankLoad: 40 templates of three bones, eight points and
//    three patches (two quads and a band) each.
// ratio_to_memcpy is load time over a memcpy of the same bytes.

#include "AnimCookModels.h"
#include "common/BenchTiming.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimSkeleton.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

std::string skeletonSource()
{
    std::string s = "bone root\n";
    for (int b = 1; b < 60; ++b)
    {
        const std::string parent = b % 10 == 1 ? "root" : "b" + std::to_string(b - 1);
        s += "bone b" + std::to_string(b) + " parent " + parent + "\n";
        s += "rest 0 0 0 " + std::to_string(b % 7) + " 1 0.3 " + std::to_string(b) + " 1 1 1\n";
    }
    s += "polyline line\n";
    for (int p = 0; p < 10; ++p)
        s += "point p" + std::to_string(p) + " 0 0 b" + std::to_string(p * 5 + 3) + "\n";
    return s;
}

std::string bankSource()
{
    std::string s;
    for (int t = 0; t < 40; ++t)
    {
        s += "template t" + std::to_string(t) + "\nbone a\nbone b parent a\nbone c parent b\n";
        for (int p = 0; p < 8; ++p)
            s += "point 0 0 0 1 " + std::string(1, char('a' + p % 3)) + " " + std::to_string(p) + " 1 0 1\n";
        s += "patch 0 1 2 3\npatch 4 5 6 7\npatch 1 5\n";
    }
    return s;
}

template <typename T, typename Cook>
void loadBench(benchmark::State& state, Cook&& cook, const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    if (!cook(source, bytes, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const double copy = qkbench::memcpyNanoseconds(bytes);
    const double load = qkbench::timed(state, [&] {
        T data;
        benchmark::DoNotOptimize(data.readFromMemory(bytes.data(), u32(bytes.size()), 0));
        data.postProcess(QAN::Path(), QAN::Platform::current(), 1);
    });
    state.counters["bytes"] = double(bytes.size());
    state.counters["ratio_to_memcpy"] = copy > 0 ? load * 1e9 / copy : 0.0;
}

void BM_AnimSkeletonLoad(benchmark::State& state)
{
    loadBench<QAN::AnimSkeleton>(state, QANTools::cookSkeleton, skeletonSource());
}
BENCHMARK(BM_AnimSkeletonLoad)->Unit(benchmark::kMicrosecond);

void BM_AnimPatchBankLoad(benchmark::State& state)
{
    loadBench<QAN::AnimPatchBank>(state, QANTools::cookPatchBank, bankSource());
}
BENCHMARK(BM_AnimPatchBankLoad)->Unit(benchmark::kMicrosecond);

} // namespace
