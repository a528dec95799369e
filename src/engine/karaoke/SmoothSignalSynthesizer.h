#pragma once

#include "core/Types.h"
#include "engine/karaoke/SimpleQueue.h"

namespace KaraokeScoring
{

// Sliding mean of the detected pitch over the last W values that pauses
// while the pitch jumps: after two steps larger than the variation
// threshold (in semitones) it outputs 0 until W calm steps in a row have
// passed, then the mean of those W values.
class SmoothSignalSynthesizer
{
public:
    SmoothSignalSynthesizer(s32 meanWindowWidth, f32 variationThreshold);
    SmoothSignalSynthesizer(const SmoothSignalSynthesizer&) = delete;
    SmoothSignalSynthesizer& operator=(const SmoothSignalSynthesizer&) = delete;

    // Takes one pitch and gives the smoothed one (0 while warming up or in a
    // jumping stretch).
    f32 process(f32 x);
    // Back to the state of construction: counters, sums, mean, zone state
    // and the ring emptied.
    void reset();

    s32 m_meanWindowWidth;
    f32 m_variationThreshold;
    f32 m_variation = 0.0f;
    f32 m_sum = 0.0f;
    f32 m_mean = 0.0f;
    s32 m_smoothZoneLength = 0;
    s32 m_highVariationZone = 0;
    SimpleQueue m_containedValues;
    s32 m_inputsProcessed = 0;
    s32 m_onHighVariationZone = 0;
    s32 m_smoothZonesEncountered = 0;
};

} // namespace KaraokeScoring
