/*
 * Plays sound produced at run time through voices of the audio library, and tracks how far each
 * has played. The manager builds its sources from the configuration, but a source has no voice
 * until create is given something to play. From then on the audio callback writes positions into a
 * lock-free list, and update on the main thread reads the newest one and services the voice.
 * Pausing is remembered both per source and in the manager, so it also holds for sources without a
 * voice.
 */
#include "engine/sound/PCMSourceManager.h"

#include "core/memory/Memory.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoftwareBus.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Sounds/PCMStreamSource.h"
#include "AuloEngine/Sounds/SoundBase.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/Log.h"

namespace QAN
{

PCMSourceInstance::PCMSourceInstance(StringID name, u32 nbChannels, SoftwareBus* bus)
    : m_name(name)
    , m_nbChannels(nbChannels)
    , m_bus(bus)
    , m_synchronizationDataArray(SynchronizationData{0, 0.0f})
    , m_auloInstance(nbChannels)
{
}

PCMSourceInstance::~PCMSourceInstance()
{
    destroy();
}

bool PCMSourceInstance::create(aulo::PCMStreamSource* source)
{
    if (!source)
        return false;
    if (m_voiceCreated)
        return true;
    // Without the audio engine (tools, tests of the data path) there is
    // nothing to play on.
    const aulo::Engine* engine = aulo::Engine::singleton();
    if (!engine)
        return false;
    const u32 bufferSize = engine->getPCMStreamBufferSize(m_nbChannels);
    // The order matters: the buffers are allocated before the voice is made, and a zero size stops
    // the chain before either is tried.
    if (bufferSize == 0 || !m_auloInstance.allocateBuffers(bufferSize) ||
        !m_auloInstance.createVoice(*source, aulo::SoundParams(false, false)))
    {
        // Reached also when the buffers were allocated but the voice was refused, so they must be
        // given back here; destroy does nothing until m_voiceCreated is set.
        m_auloInstance.freeBuffers();
        QAN_LOG_ERROR("PCM source %s: no voice (%s)", m_name.getDebugString().cStr(),
                      bufferSize == 0 ? "no stream buffer size" : "buffers or voice refused");
        return false;
    }
    m_voiceCreated = true;
    m_auloInstance.setRoutingGroup(m_bus);
    // Like every run-time sound: the bus's speakers, plus what the sound
    // manager forces.
    u32 devices = m_bus ? m_bus->m_devices : aulo::SoundBase::classicSpeakers;
    if (const SoundManager* sound = SoundManager::getptr())
        devices |= sound->getForceDevices();
    m_auloInstance.setOutDevices(devices);
    // Set before the voice is prepared, because it can start by itself once the source has sound.
    m_auloInstance.getStreamBufferInfo().setAudioCallbackStreamUpdateClient(this);
    m_auloInstance.prepare(source);
    m_auloInstance.updateRouting(true);
    return true;
}

void PCMSourceInstance::destroy()
{
    // Makes a second call harmless, such as the destructor's after an explicit destroy.
    if (!m_voiceCreated)
        return;
    m_auloInstance.stop();
    // The audio callback may still be in the voice: give it a turn to leave.
    aulo::Thread::sleep(20);
    // The client is removed while the voice still exists, and the buffers go last because the
    // voice plays from them.
    m_auloInstance.getStreamBufferInfo().setAudioCallbackStreamUpdateClient(nullptr);
    m_auloInstance.destroyVoice();
    m_auloInstance.freeBuffers();
    m_voiceCreated = false;
    m_paused = false;
}

void PCMSourceInstance::start()
{
    if (m_voiceCreated)
        m_auloInstance.start();
    m_paused = false;
}

void PCMSourceInstance::stop()
{
    if (m_voiceCreated)
        m_auloInstance.stop();
}

void PCMSourceInstance::audioCallbackUpdateStreamPosition(void* /*clientData*/, u64 samplePosition)
{
    // Read back on the main thread as an unsigned 32-bit position; the s32
    // slot only carries its bits.
    const u32 position = toSamples48kHz(samplePosition);
    // 32000 mixer samples become 48000 here. The product is formed in 64 bits and then cut to 32,
    // so the position wraps after 2^32 / 48000 seconds, a little under 25 hours.
    m_synchronizationDataArray.write(SynchronizationData{static_cast<s32>(position), aulo::Time::getTime()});
}

void PCMSourceInstance::update(f32)
{
    // Taken once per update, so all readers in a frame see the same position whatever the callback
    // publishes meanwhile.
    m_currentSamplePosition48kHz = static_cast<u32>(m_synchronizationDataArray.read().m_samplePosition);
    if (!m_voiceCreated)
        return;
    m_auloInstance.update();
    m_auloInstance.updateRouting(false);
}

void PCMSourceInstance::pause()
{
    if (!m_voiceCreated)
    {
        m_paused = true;
        return;
    }
    // The flag changes only together with the voice, so a repeated pause does not reach it twice.
    if (m_auloInstance.isPlaying() && !m_paused)
    {
        m_auloInstance.pause();
        m_paused = true;
    }
}

void PCMSourceInstance::resume()
{
    if (!m_voiceCreated)
    {
        m_paused = false;
        return;
    }
    // This relies on isPlaying still answering true for a paused voice.
    if (m_auloInstance.isPlaying() && m_paused)
    {
        m_auloInstance.resume();
        m_paused = false;
    }
}

PCMSourceManager::~PCMSourceManager()
{
    clear();
}

void PCMSourceManager::clear()
{
    // Deleting a source destroys its voice, which sleeps 20 ms for each source that has one.
    for (PCMSourceInstance* source : m_sources)
        deleteCategory(source);
    m_sources.clear();
}

void PCMSourceManager::init(const SoundConfig_Template* config, const SoundManager& sound)
{
    // Sources of an earlier configuration are deleted here, so pointers obtained from getInstance
    // do not survive another init.
    clear();
    if (!config)
        return;
    for (const PCMSourceDef& def : config->m_pcmSourceDefs)
    {
        PCMSourceInstance* source =
            new (MemoryId::mId_AudioEngine) PCMSourceInstance(def.m_name, def.m_nbChannels, sound.getBus(def.m_busName));
        // A source made while everything is paused starts out paused as well.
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
