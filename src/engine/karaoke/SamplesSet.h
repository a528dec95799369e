#pragma once

#include "core/Types.h"

namespace KaraokeScoring
{

// A block of microphone samples handed to the evaluator: 16-bit values as
// floats, not owned.
struct SamplesSet
{
    f32* m_samples = nullptr;
    s32 m_numberOfSamples = 0;
    f32 m_samplingRate = 0.0f;
};

} // namespace KaraokeScoring
