/*
 * Turns buffer durations in seconds into byte sizes at a fixed 32000 Hz, and owns the aux manager
 * and two library singletons. The sizes follow the durations set at the time of the call, so a
 * later change does not resize buffers already made.
 */
#include "AuloEngine/Engine/EngineBase.h"

#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Routing/AuxManager.h"
#include "AuloEngine/Routing/Volume.h"
#include "AuloEngine/System/AuloMemory.h"

#include <cmath>

namespace aulo
{

namespace
{
constexpr f64 ENGINE_SAMPLE_RATE = 32000.0;

u32 engineRoundUp256(f64 bytes)
{
    const u64 whole = static_cast<u64>(bytes);
    return static_cast<u32>((whole + 255u) & ~u64(255u));
}
} // namespace

// The chunk-kind registry and the loudness tables live as long as the engine.
EngineBase::EngineBase()
{
    RiffChunkManager::createSingleton();
    Volume::createSingleton();
}

EngineBase::~EngineBase()
{
    destroyAuxManager();
    Volume::destroySingleton();
    RiffChunkManager::destroySingleton();
}

u32 EngineBase::getStreamBufferSize(u32 kind, u32 channels) const
{
    f64 perChannel = 0.0;
    // With 0.5 seconds and two channels, PCM16 gives 32000 bytes per channel and 64000 in all,
    // already a multiple of 256. DSP-ADPCM gives 9142 per channel, 18284 in all, rounded up to
    // 18432.
    if (kind == kindPcm16)
        perChannel = std::trunc(ENGINE_SAMPLE_RATE * 2.0 * m_streamBufferSizeDuration);
    else if (kind == kindDspAdpcm)
        // DSP-ADPCM keeps 14 samples (28 bytes as PCM16) in 8 bytes.
        perChannel = std::trunc(ENGINE_SAMPLE_RATE * m_streamBufferSizeDuration * 2.0 / 3.5);
    else
        return 0;
    return engineRoundUp256(perChannel * channels);
}

u32 EngineBase::getPCMStreamBufferSize(u32) const
{
    return engineRoundUp256(std::trunc(ENGINE_SAMPLE_RATE * 2.0 * m_pcmStreamBufferSizeDuration));
}

void EngineBase::createAuxManager(u32 count)
{
    // Frees the old manager, whose pointer would otherwise be lost.
    destroyAuxManager();
    m_auxManager = AuloHelperNew<AuxManager>(count);
}

void EngineBase::destroyAuxManager()
{
    AuloHelperDelete(m_auxManager);
    m_auxManager = nullptr;
}

} // namespace aulo
