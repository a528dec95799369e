#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "AuloEngine/Data/StreamBufferInfo.h"
#include "engine/sound/musictrack/CircularStateList.h"
#include "engine/sound/musictrack/MusicTrackPositionClient.h"

namespace QAN
{

class SoftwareBus;
class SoundConfig_Template;
class SoundManager;

// A named source of sound made at run time (the video's sound). The voice
// that plays it reports its position from the audio callback at the mixer's
// 32 kHz; the source turns it into 48 kHz samples and publishes it, with the
// audio engine's time, lock-free for the main thread.
class PCMSourceInstance : public aulo::AudioCallbackStreamUpdateClient
{
public:
    static constexpr u32 MIXER_RATE = 32000;

    PCMSourceInstance(StringID name, u32 nbChannels, SoftwareBus* bus);

    // Audio callback: the voice's played sample count at the mixer's rate.
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) override;

    // Main thread: takes the newest published position.
    void update(f32 dt);
    void pause();
    void resume();
    // The position taken at the last update, in 48 kHz samples.
    u32 getCurrentSamplePosition48kHz() const { return m_currentSamplePosition48kHz; }
    // The newest published position and its measurement time.
    SynchronizationData getLatestSynchronization() const { return m_synchronizationDataArray.read(); }

    // Played samples at the mixer's rate to 48 kHz samples, kept to 32 bits.
    static u32 toSamples48kHz(u64 mixerSamples) { return static_cast<u32>(mixerSamples * 48000u / MIXER_RATE); }

    StringID m_name;
    u32 m_nbChannels = 0;
    SoftwareBus* m_bus = nullptr; // null when the configuration names no such bus
    bool m_paused = false;

private:
    CircularStateList<SynchronizationData, 16> m_synchronizationDataArray;
    u32 m_currentSamplePosition48kHz = 0;
};

// One PCM source per definition of the sound configuration, in its order,
// each on its bus. Without a configuration it holds none.
class PCMSourceManager
{
public:
    using Source = PCMSourceInstance;

    PCMSourceManager() = default;
    PCMSourceManager(const PCMSourceManager&) = delete;
    PCMSourceManager& operator=(const PCMSourceManager&) = delete;
    virtual ~PCMSourceManager();

    void init(const SoundConfig_Template* config, const SoundManager& sound);
    void update(f32 dt);
    void pauseAll();
    void resumeAll();
    bool isPaused() const { return m_paused; }
    // The first source of that name; null when there is none.
    PCMSourceInstance* getInstance(StringID name) const;
    const Source* getSource(StringID name) const { return getInstance(name); }
    const vector<PCMSourceInstance*>& getSources() const { return m_sources; }

private:
    void clear();

    vector<PCMSourceInstance*> m_sources;
    bool m_paused = false;
};

} // namespace QAN
