#include "engine/sound/PCMSourceManager.h"

#include "core/memory/Memory.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "AuloEngine/System/AuloThread.h"

namespace QAN
{

PCMSourceInstance::PCMSourceInstance(StringID name, u32 nbChannels, SoftwareBus* bus)
    : m_name(name)
    , m_nbChannels(nbChannels)
    , m_bus(bus)
    , m_synchronizationDataArray(SynchronizationData{0, 0.0f})
{
}

void PCMSourceInstance::audioCallbackUpdateStreamPosition(void* /*clientData*/, u64 samplePosition)
{
    // Read back on the main thread as an unsigned 32-bit position; the s32
    // slot only carries its bits.
    const u32 position = toSamples48kHz(samplePosition);
    m_synchronizationDataArray.write(SynchronizationData{static_cast<s32>(position), aulo::Time::getTime()});
}

void PCMSourceInstance::update(f32)
{
    m_currentSamplePosition48kHz = static_cast<u32>(m_synchronizationDataArray.read().m_samplePosition);
}

void PCMSourceInstance::pause()
{
    m_paused = true;
}

void PCMSourceInstance::resume()
{
    m_paused = false;
}

PCMSourceManager::~PCMSourceManager()
{
    clear();
}

void PCMSourceManager::clear()
{
    for (PCMSourceInstance* source : m_sources)
        deleteCategory(source);
    m_sources.clear();
}

void PCMSourceManager::init(const SoundConfig_Template* config, const SoundManager& sound)
{
    clear();
    if (!config)
        return;
    for (const PCMSourceDef& def : config->m_pcmSourceDefs)
    {
        PCMSourceInstance* source =
            new (MemoryId::mId_AudioEngine) PCMSourceInstance(def.m_name, def.m_nbChannels, sound.getBus(def.m_busName));
        source->m_paused = m_paused;
        m_sources.push_back(source);
    }
}

void PCMSourceManager::update(f32 dt)
{
    for (PCMSourceInstance* source : m_sources)
        source->update(dt);
}

void PCMSourceManager::pauseAll()
{
    m_paused = true;
    for (PCMSourceInstance* source : m_sources)
        source->pause();
}

void PCMSourceManager::resumeAll()
{
    m_paused = false;
    for (PCMSourceInstance* source : m_sources)
        source->resume();
}

PCMSourceInstance* PCMSourceManager::getInstance(StringID name) const
{
    for (PCMSourceInstance* source : m_sources)
        if (source->m_name == name)
            return source;
    return nullptr;
}

} // namespace QAN
