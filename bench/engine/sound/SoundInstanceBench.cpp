// Sound instances: a frame of 64 playing instances, each recomputing its
// volume, pan, pitch and filter from three modifiers (printed as a ratio of
// the 16.67 ms of one frame at 60 Hz; the voices' own commands are the audio
// engine's and not in it), and the copy of a modifier made for every play:
// through the serializer, as the instances do, against a plain copy.

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/sound/SoundInstance.h"
#include "engine/sound/SoundModifiers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr double InstanceFrameSeconds = 1.0 / 60.0;
constexpr u32 PlayingInstances = 64;

void BM_SoundInstancesFrame(benchmark::State& state)
{
    std::vector<std::unique_ptr<SoundInstance>> instances;
    for (u32 i = 0; i < PlayingInstances; ++i)
    {
        auto instance = std::make_unique<SoundInstance>();
        instance->m_state = InstanceState_Playing;
        instance->m_fadeInDuration = 2.0f;
        instance->fadeIn();
        instance->m_pos = Vec3d(f32(i % 8) - 4.0f, 1.0f, 2.0f + f32(i % 5));
        instance->m_speed = Vec3d(0.1f, 0.0f, 0.2f);
        instance->m_modifiers.push_back(new (MemoryId::mId_AudioEngine) ZRollOff());
        instance->m_modifiers.push_back(new (MemoryId::mId_AudioEngine) SpatializedPanning());
        instance->m_modifiers.push_back(new (MemoryId::mId_AudioEngine) Doppler());
        instances.push_back(std::move(instance));
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto& instance : instances)
        {
            instance->update(f32(InstanceFrameSeconds));
            // Restart the fade so every frame does the same work.
            if (instance->m_fadeTimeRemain <= 0.0f)
            {
                instance->m_fadeInDuration = 2.0f;
                instance->fadeIn();
            }
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(instances[0]->m_currentVolumeDb);
    }
    state.counters["of_frame"] = total / static_cast<double>(state.iterations()) / InstanceFrameSeconds;
}
BENCHMARK(BM_SoundInstancesFrame);

void BM_ModifierCopyThroughSerializer(benchmark::State& state)
{
    ScreenRollOffXY source;
    source.m_distanceMaxX = 3.0f;
    for (auto _ : state)
    {
        auto* copy = static_cast<SoundModifier*>(source.CreateNewObject());
        CSerializerObjectBinary::copyObject(source, *copy);
        benchmark::DoNotOptimize(copy);
        deleteCategory(copy);
    }
}
BENCHMARK(BM_ModifierCopyThroughSerializer);

void BM_ModifierCopyConstruction(benchmark::State& state)
{
    ScreenRollOffXY source;
    source.m_distanceMaxX = 3.0f;
    for (auto _ : state)
    {
        auto* copy = new (MemoryId::mId_AudioEngine) ScreenRollOffXY(source);
        benchmark::DoNotOptimize(copy);
        deleteCategory(copy);
    }
}
BENCHMARK(BM_ModifierCopyConstruction);

} // namespace
