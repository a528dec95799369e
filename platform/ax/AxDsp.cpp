/*
 * Unpacks one ADPCM frame through decodeAdpcmSample, which carries both histories on, so the
 * frames of a stream must be decoded in order.
 */
#include "platform/ax/AxDsp.h"

namespace ax::dsp
{

void decodeAdpcmFrame(const u8 frame[8], const s16 coefficients[16], s16& history1, s16& history2, s16 out[14])
{
    for (u32 i = 0; i < 14; ++i)
    {
        const u8 byte = frame[1 + i / 2];
        const s32 code = (i & 1) ? (byte & 0xF) : (byte >> 4);
        out[i] = decodeAdpcmSample(code >= 8 ? code - 16 : code, frame[0], coefficients, history1, history2);
    }
}

} // namespace ax::dsp
