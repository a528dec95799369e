/*
 * Carries a playing segment's position from the audio callback to the main thread. Each callback
 * converts the file-rate position to 48 kHz samples, passes it to the sync player, checks it
 * against the segment's end and writes it, stamped with the time, to a circular list. The main
 * thread writes to the same list through pushPosition. The beat and gain helpers are static and
 * touch none of this state.
 */
#include "engine/sound/musictrack/MusicTrackPositionClient.h"

#include "AuloEngine/Sounds/SoundBase.h"
#include "AuloEngine/System/AuloThread.h"
#include "engine/sound/musictrack/MusicTrackStructure.h"

#include <cmath>

namespace QAN
{

MusicTrackPositionClient::MusicTrackPositionClient() : m_synchronizationDataArray(SynchronizationData{0, 0.0f}) {}

u64 MusicTrackPositionClient::toSamples48kHz(u64 filePosition, u32 samplingRate)
{
    if (samplingRate == 0)
        return 0;
    return filePosition * SAMPLES_PER_SECOND_48KHZ / samplingRate;
}

f32 MusicTrackPositionClient::getPublishedBeat(const MusicTrackStructure& map, s32 samplePosition48kHz)
{
    // Added in 64 bits, since a position within 4800 of 0x7FFFFFFF would overflow s32.
    const s64 ahead = static_cast<s64>(samplePosition48kHz) + METRONOME_LEAD_SAMPLES;
    return map.convertSampleToBeat(ahead > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(ahead));
}

void MusicTrackPositionClient::audioCallbackUpdateStreamPosition(void* /*clientData*/, u64 samplePosition)
{
    const u64 position = toSamples48kHz(samplePosition, getSamplingRate());
    m_musicTrackSyncPlayer.update(position);
    const s32 signedPosition = position > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<s32>(position);
    if (signedPosition >= m_endSamplePosition48kHz.load(std::memory_order_acquire))
        if (aulo::SoundBase* voice = m_voice.load(std::memory_order_acquire))
            voice->internalSetDecibelVolume(SILENCE_DB, true);
    m_synchronizationDataArray.write(SynchronizationData{signedPosition, aulo::Time::getTime()});
}

void MusicTrackPositionClient::pushPosition(s32 samplePosition48kHz)
{
    m_synchronizationDataArray.write(SynchronizationData{samplePosition48kHz, aulo::Time::getTime()});
}

f32 MusicTrackPositionClient::computeFadeGain(s32 c, s32 start, u32 startFade, s32 endFadeLast, u32 endFade)
{
    if (c < start || c > endFadeLast)
        return 0.0f;
    f32 gain = 1.0f;
    const s64 fromStart = static_cast<s64>(c) - start;
    // With a fade-in of 4800 samples, 1200 samples after the start gives sqrt(0.25) = 0.5.
    if (startFade != 0 && fromStart < static_cast<s64>(startFade))
        gain = std::sqrt(static_cast<f32>(fromStart) / static_cast<f32>(startFade));
    const s64 toEnd = static_cast<s64>(endFadeLast) - c;
    if (endFade != 0 && toEnd < static_cast<s64>(endFade))
    {
        const f32 out = std::sqrt(static_cast<f32>(toEnd) / static_cast<f32>(endFade));
        // When the two ramps overlap in a short segment, the lower gain wins; they are not
        // multiplied.
        if (out < gain)
            gain = out;
    }
    return gain;
}

} // namespace QAN
