// One frame of the sound manager with its mix stack full (sixteen buses,
// eight mixes over them, each frame one mix stopped and played again so that
// restores and fades run) and 64 modifier evaluations, as a playing scene
// asks of it. Printed as a ratio of the 16.67 ms of one frame at 60 Hz.

#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundInstance.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifiers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace
{

using namespace QAN;

// Times one frame of bus mixing and modifier evaluation against a fixed setup. The config receives
// its buses and has onTemplateLoaded called before the manager is initialised from it, and every
// mix is played once before timing begins. Each timed pass then restarts one mix, updates the
// manager and queries the modifiers through one shared instance whose position and speed change
// per query. The stack counter is read before destroy ends the run.
constexpr double FrameSeconds = 1.0 / 60.0;
constexpr u32 BusCount = 16;
constexpr u32 MixCount = 8;

StringID soundBenchBusName(u32 i)
{
    char name[16];
    std::snprintf(name, sizeof name, "bus%u", i);
    return StringID(name);
}

void BM_SoundManagerFrame(benchmark::State& state)
{
    SoundConfig_Template config;
    for (u32 i = 0; i < BusCount; ++i)
    {
        BusDef def;
        def.m_name = soundBenchBusName(i);
        // Bus i feeds bus i / 2, so 2 and 3 feed 1, and 15 feeds 7. Outputs point at a lower
        // index, which keeps the graph free of cycles; bus 0 is skipped because 0 / 2 would make
        // it feed itself.
        if (i > 0)
            def.m_outputs.push_back(soundBenchBusName(i / 2));
        def.m_volume = -f32(i % 6);
        config.m_busDefs.push_back(def);
    }
    config.onTemplateLoaded(0);
    SoundManager sound;
    sound.init(1, &config);
    vector<BusMix> mixes;
    for (u32 m = 0; m < MixCount; ++m)
    {
        BusMix mix;
        mix.m_name = StringID(u32(1000 + m));
        mix.m_priority = m % 3;
        mix.m_fadeIn = 0.3f;
        mix.m_fadeOut = 0.5f;
        // Mix m sets every third bus from m up: mix 0 sets six (0, 3, 6, 9, 12, 15) and mix 7 only
        // three (7, 10, 13). The mixes overlap on purpose of the step: bus 7 is set by mixes 1, 4
        // and 7.
        for (u32 b = m; b < BusCount; b += 3)
        {
            BusDef setting;
            setting.m_name = soundBenchBusName(b);
            setting.m_volume = -3.0f * f32(m + 1);
            setting.m_filterType = FilterType(b % 4);
            setting.m_filterFrequency = 400.0f + 100.0f * f32(b);
            mix.m_busDefs.push_back(setting);
        }
        mixes.push_back(mix);
        sound.playBusMix(&mixes.back());
    }

    ScreenRollOffXY rollXY;
    ZRollOff rollZ;
    Doppler doppler;
    ControlDecibelVolume decibels;
    decibels.m_input.m_input = StringID("level");
    ControlLowPassFilter lowPass;
    lowPass.m_input.m_input = StringID("open");
    lowPass.m_frequency = 600.0f;
    lowPass.onLoaded();
    SoundModifier* modifiers[] = {&rollXY, &rollZ, &doppler, &decibels, &lowPass};
    SoundInstance instance;
    Input level;
    // The ids "level" and "open" must match the names given to the two control modifiers above.
    level.m_id = StringID("level");
    level.m_type = InputType_F32;
    level.f32Value = -12.0f;
    Input open;
    open.m_id = StringID("open");
    open.m_type = InputType_F32;
    open.f32Value = 0.5f;
    instance.m_inputs.push_back(level);
    instance.m_inputs.push_back(open);

    double total = 0.0;
    u32 frame = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The index walks the mixes in turn, so a given mix is restarted every eighth frame, about
        // 0.133 s of simulated time.
        const BusMix& cycled = mixes[frame++ % MixCount];
        sound.stopBusMix(cycled.m_name);
        sound.playBusMix(&cycled);
        sound.update(f32(FrameSeconds));
        f32 sum = 0.0f;
        for (u32 i = 0; i < 64; ++i)
        {
            instance.m_pos = Vec3d(f32(i), 0.0f, f32(i % 7));
            instance.m_speed = Vec3d(0.0f, 0.0f, 0.1f * f32(i));
            // With 64 queries over five modifiers, the first four are picked 13 times and the
            // low-pass filter 12 times.
            SoundModifier* modifier = modifiers[i % 5];
            sum += modifier->getVolume(&instance) + modifier->getPitch(&instance) +
                   modifier->getFilterParams(&instance).getFrequency();
        }
        // Consuming the sum keeps the compiler from discarding the modifier calls.
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["of_frame"] = total / static_cast<double>(state.iterations()) / FrameSeconds;
    state.counters["stack"] = sound.getBusMixStack().size();
    sound.destroy();
}
BENCHMARK(BM_SoundManagerFrame);

} // namespace
