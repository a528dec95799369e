#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "AuloEngine/Data/StreamBufferInfo.h"
#include "engine/sound/musictrack/CircularStateList.h"
#include "engine/sound/musictrack/MusicTrackPositionClient.h"
#include "AuloEngine/Specific/_Wii/PCMStreamSoundNative_Wii.h"

namespace aulo
{
class PCMStreamSource;
}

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
    ~PCMSourceInstance() override;
    PCMSourceInstance(const PCMSourceInstance&) = delete;
    PCMSourceInstance& operator=(const PCMSourceInstance&) = delete;

    // Audio callback: the voice's played sample count at the mixer's rate.
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) override;

    // The voice that plays `source` on this source's bus: made once, with
    // its stream buffers, reporting its position here, prepared on the
    // source (it starts itself once the source has sound to give). False,
    // with a log, when it cannot be made; true when it already exists.
    bool create(aulo::PCMStreamSource* source);
    // Stops the voice, lets the audio callback leave it, frees it and its buffers.
    void destroy();
    bool hasVoice() const { return m_voiceCreated; }
    void start();
    void stop();
    // Main thread: takes the newest published position, then the voice's
    // own update (its stream refills) and routing.
    void update(f32 dt);
    // Only a playing voice pauses, and only a paused one resumes; without a
    // voice the flag alone follows.
    void pause();
    void resume();
    aulo::PCMStreamSoundNative& getVoice() { return m_auloInstance; }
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
    aulo::PCMStreamSoundNative m_auloInstance;
    u32 m_currentSamplePosition48kHz = 0;
    bool m_voiceCreated = false;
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
