#include "platform/ax/AxDsp.h"

namespace ax::dsp
{

s16 decodeAdpcmSample(s32 nibble, u8 predictorScale, const s16 coefficients[16], s16& history1, s16& history2)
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

void decodeAdpcmFrame(const u8 frame[8], const s16 coefficients[16], s16& history1, s16& history2, s16 out[14])
{
    for (u32 i = 0; i < 14; ++i)
    {
        const u8 byte = frame[1 + i / 2];
        const s32 code = (i & 1) ? (byte & 0xF) : (byte >> 4);
        out[i] = decodeAdpcmSample(code >= 8 ? code - 16 : code, frame[0], coefficients, history1, history2);
    }
}

s16 biquadStep(BiquadState& s, s16 x)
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
