// Frieze configurations: a configuration made by the cooking tool from a
// source with every kind of record (three texture setups, two fluid layers,
// slope names, collision, fill, sway, patch and fluid settings) is loaded as
// the template database loads one (read member by member, validated,
// processed) and the time is compared with a memcpy of the same bytes. The
// ratio prints.

#include "common/BenchTiming.h"

#include "DataCook.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/resources/TemplateDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

const char* const kSource = R"(class FriseConfig
methode 4
height 1.5
width 3
smooth 2
slope 0=grass 8=rock 15=grass
sway speed=1,2,3 sync=0.1,0.2,0.3 amplitude=0.5,0.25
patch coeffOffset=0.8 scale=1.25 oriented=1 angleMin=0.7
fluid levels=2,1 delta=0,0.1,0.2 uvDelta=0.5,0 unityWidth=0.2 sides=2 heights=0.1,0.9,0.4
fluidLayer color=11223344 threshold=0.5 gameMaterial=materials/water.gmt backGameMaterial=materials/ice.gmt
gameMaterial materials/rock.gmt
collision build=1 offset=0.6 smooth=1.5
fill texture=rock offset=0.3 scale=4,4
cornerFactor 1.45
skew 30
texture texture=textures/grass.tga friendly=grass color=FF8040C0 scroll=0.5,0.25 cornerIn=0.2,0.5 cornerOut=0.3,0.9
texture texture=textures/rock.tga friendly=rock
texture zone=right cornerIn=0.2,0.5 cornerOut=0.3,0.9
)";

const std::vector<unsigned char>& cookedConfig()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<u8> out;
        std::string error;
        if (!QANTools::cookTemplate(kSource, QANTools::TemplateForm::Binary, out, error))
            std::fprintf(stderr, "the configuration did not cook: %s\n", error.c_str());
        return std::vector<unsigned char>(out.begin(), out.end());
    }();
    return bytes;
}

void BM_LoadFriezeConfiguration(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = cookedConfig();
    if (bytes.empty())
    {
        state.SkipWithError("no cooked configuration");
        return;
    }
    const auto& info = TemplateDatabase::classInfoOf<FriseConfig>();
    const double seconds = qkbench::timed(state, [&] {
        TemplateObj* t = TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        if (t)
            static_cast<FriseConfig*>(t)->finalizeData();
        benchmark::DoNotOptimize(t);
        TemplateDatabase::destroyTemplate(t);
    });
    const double copy = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    if (copy > 0.0)
    {
        state.counters["ratio_to_memcpy"] = seconds / copy;
        std::printf("loading a %zu-byte frieze configuration: %.0f times a memcpy of its bytes\n", bytes.size(),
                    seconds / copy);
    }
}
BENCHMARK(BM_LoadFriezeConfiguration)->Unit(benchmark::kMicrosecond);

} // namespace
