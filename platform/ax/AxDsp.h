#pragma once

// The per-sample arithmetic of the voices, apart so that tests and the
// benchmark check the very code the mixer runs.

#include "core/Types.h"

namespace ax::dsp
{

inline s16 saturate16(s64 value)
{
    return value > 32767 ? s16(32767) : value < -32768 ? s16(-32768) : s16(value);
}

// One DSP-ADPCM sample: `nibble` is the signed 4-bit code (-8..7), the
// predictor/scale byte picks the coefficient pair (bits 4..6) and the scale
// (1 << bits 0..3). The history moves on by one sample.
s16 decodeAdpcmSample(s32 nibble, u8 predictorScale, const s16 coefficients[16], s16& history1, s16& history2);

// A whole 8-byte frame (predictor/scale byte, 14 nibbles high one first)
// into 14 samples.
void decodeAdpcmFrame(const u8 frame[8], const s16 coefficients[16], s16& history1, s16& history2, s16 out[14]);

struct BiquadState
{
    s16 b0, b1, b2, a1, a2;
    s16 x1, x2, y1, y2;
};
// One step of the 2.14 fixed-point biquad; the history moves on.
s16 biquadStep(BiquadState& state, s16 x);

} // namespace ax::dsp
