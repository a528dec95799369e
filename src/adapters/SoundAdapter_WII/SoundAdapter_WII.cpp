/*
 * Brings up the voice library on a block of work memory, connects the audio engine's frame
 * callback to it and takes both down again. The constructor starts the library, init hands the
 * same block to the audio engine, and destroy releases everything. A non-null m_axBuffer means
 * destroy has not run yet, which is how the destructor knows there is something left to do.
 */
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/System/AuloMemory.h"
#include "core/Log.h"
#include "engine/sound/AuloInterface.h"
#include "platform/ax/ax.h"

namespace QAN
{

SoundAdapter_WII::SoundAdapter_WII()
{
    m_axBuffer = aulo::Memory::mallocMem2Aligned32(AX_BUFFER_SIZE);
    ax::init(VOICE_COUNT, m_axBuffer);
    ax::setFrameCallback(&aulo::AudioCallbackManager::staticAudioCallback);
    ax::setCompressor(false);
}

SoundAdapter_WII::~SoundAdapter_WII()
{
    if (m_axBuffer)
    {
        // Not brought down by destroy: keep the callback from outliving us.
        ax::setFrameCallback(nullptr);
        aulo::Memory::freeMem2Aligned32(m_axBuffer);
    }
    m_axBuffer = nullptr;
}

bool SoundAdapter_WII::init(int audioVideoCapture)
{
    if (!SoundAdapter::init(audioVideoCapture))
        return false;
    return initInternal();
}

bool SoundAdapter_WII::initInternal()
{
    if (!isSoundReady())
        return false;
    AuloInterface* audio = AuloInterface::getptr();
    if (!audio)
    {
        QAN_LOG_ERROR("SoundAdapter_WII: no audio interface; sound stays silent");
        return false;
    }
    audio->initLowLevelAudio(m_axBuffer);
    return true;
}

void SoundAdapter_WII::destroy()
{
    if (isSoundReady())
        shutdown();
    if (AuloInterface* audio = AuloInterface::getptr())
        audio->uninitLowLevelAudio();
    // The callbacks are taken out before the work memory is freed, so none is left connected once
    // the block is gone.
    ax::setDmaCallback(nullptr);
    for (u32 bus = 0; bus < 3; ++bus)
        ax::setAuxCallback(bus, nullptr, nullptr);
    ax::setFrameCallback(nullptr);
    aulo::Memory::freeMem2Aligned32(m_axBuffer);
    m_axBuffer = nullptr;
}

} // namespace QAN
