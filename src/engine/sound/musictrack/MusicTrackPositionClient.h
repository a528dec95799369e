#pragma once

// The audio-callback side of a playing music segment. The streamed voice
// reports its position at the file's rate from the audio callback; this turns
// it into 48 kHz samples, starts the voices queued for that position (the
// next segment of a cross-fade), silences the voice at once past the
// segment's end and publishes the position, with the console time it was
// measured, for the main thread. Nothing here locks or allocates.

#include "core/Types.h"
#include "AuloEngine/Data/StreamBufferInfo.h"
#include "engine/sound/musictrack/CircularStateList.h"
#include "engine/sound/musictrack/MusicTrackSyncPlayer.h"

#include <atomic>

namespace aulo
{
class SoundBase;
}

namespace QAN
{

struct MusicTrackStructure;

// A position of the stream, in 48 kHz samples, and the audio engine's
// clock when it was measured.
struct SynchronizationData
{
    s32 m_samplePosition = 0;
    f32 m_measurementTime = 0.0f;
};

class MusicTrackPositionClient : public aulo::AudioCallbackStreamUpdateClient
{
public:
    static constexpr u32 SAMPLES_PER_SECOND_48KHZ = 48000;
    static constexpr u32 SYNCHRONIZATION_COUNT = 16;
    // The published beat leads the heard position by 0.1 s.
    static constexpr s32 METRONOME_LEAD_SAMPLES = 4800;
    // What the voice is set to once the segment's end has passed.
    static constexpr f32 SILENCE_DB = -100.0f;

    MusicTrackPositionClient();

    // Main thread, before the voice starts. A rate of 0 is refused by the
    // track resource; here it counts as 1 so that no position divides by it.
    void setSamplingRate(u32 rate) { m_samplingRate.store(rate != 0 ? rate : 1, std::memory_order_release); }
    u32 getSamplingRate() const { return m_samplingRate.load(std::memory_order_acquire); }
    void setEndSamplePosition(s32 end) { m_endSamplePosition48kHz.store(end, std::memory_order_release); }
    // The voice to silence past the end; null when none.
    void setVoice(aulo::SoundBase* voice) { m_voice.store(voice, std::memory_order_release); }

    // Audio callback: the voice's position at the file's rate.
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) override;

    // Main thread: a position the stream has not reported (preparation, discard).
    void pushPosition(s32 samplePosition48kHz);
    // The latest position and when it was measured.
    SynchronizationData getLatest() const { return m_synchronizationDataArray.read(); }

    MusicTrackSyncPlayer& getSyncPlayer() { return m_musicTrackSyncPlayer; }

    // Samples at the file's rate to 48 kHz samples, in 64 bits.
    static u64 toSamples48kHz(u64 filePosition, u32 samplingRate);
    // The beat published for a 48 kHz stream position.
    static f32 getPublishedBeat(const MusicTrackStructure& map, s32 samplePosition48kHz);
    // Linear gain of the segment at position c: silent outside [start,
    // endFadeLast], equal-power (square-root) ramps over the fade-in after
    // start and the fade-out before endFadeLast, 1 between.
    static f32 computeFadeGain(s32 c, s32 start, u32 startFade, s32 endFadeLast, u32 endFade);

private:
    CircularStateList<SynchronizationData, SYNCHRONIZATION_COUNT> m_synchronizationDataArray;
    MusicTrackSyncPlayer m_musicTrackSyncPlayer;
    std::atomic<u32> m_samplingRate{1};
    std::atomic<s32> m_endSamplePosition48kHz{0x7FFFFFFF};
    std::atomic<aulo::SoundBase*> m_voice{nullptr};
};

} // namespace QAN
