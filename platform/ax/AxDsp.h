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
// Inline: the mixer calls it once per voice and sample.
inline s16 decodeAdpcmSample(s32 nibble, u8 predictorScale, const s16 coefficients[16], s16& history1, s16& history2)
{
    const u32 pair = (predictorScale >> 4) & 7u;
    const s32 scale = 1 << (predictorScale & 0xF);
    // 64-bit sums: a large scale with full-scale history passes 32 bits.
    const s64 sum = (s64(nibble * scale) << 11) + 1024 + s64(coefficients[pair * 2]) * history1 +
                    s64(coefficients[pair * 2 + 1]) * history2;
    const s16 sample = saturate16(sum >> 11);
    history2 = history1;
    history1 = sample;
    return sample;
}

// A whole 8-byte frame (predictor/scale byte, 14 nibbles high one first)
// into 14 samples.
void decodeAdpcmFrame(const u8 frame[8], const s16 coefficients[16], s16& history1, s16& history2, s16 out[14]);

struct BiquadState
{
    s16 b0, b1, b2, a1, a2;
    s16 x1, x2, y1, y2;
};
// One step of the 2.14 fixed-point biquad; the history moves on.
inline s16 biquadStep(BiquadState& s, s16 x)
{
    const s64 sum = s64(s.b0) * x + s64(s.b1) * s.x1 + s64(s.b2) * s.x2 + s64(s.a1) * s.y1 + s64(s.a2) * s.y2;
    const s16 y = saturate16(sum >> 14);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

} // namespace ax::dsp
