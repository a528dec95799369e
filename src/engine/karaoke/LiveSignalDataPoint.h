#pragma once

#include "core/Types.h"

namespace KaraokeScoring
{

// One analysed window of the microphone stream.
class LiveSignalDataPoint
{
public:
    LiveSignalDataPoint() = default;

    // Loudness for the display, 0.1 (silence) to 1 (RMS 8192 and above): the
    // fourth root of RMS / 8192 after clamping its square root to [0.01, 1].
    f32 GetVolume() const;

    // Detected pitch after trajectory correction (Hz), later folded into the
    // pitch bounds.
    f32 m_rawPitch = 0.0f;
    // Smoothed pitch (Hz).
    f32 m_pitch = 0.0f;
    // Song seconds of the window's first sample.
    f32 m_startTime = 0.0f;
    // Smoothed RMS of the windowed samples, on the scale of 16-bit samples.
    f32 m_rms = 0.0f;
    // -1 when the point had no note to be scored against.
    f32 m_score = 0.0f;
    // Pitch to display (Hz).
    f32 m_graphicsPitch = 0.0f;
};

} // namespace KaraokeScoring
