#pragma once

// The 96-byte big-endian header of one DSP-ADPCM channel ("dspL"/"dspR"): the
// decoder's coefficients and start state, and the nibble addresses of the
// first, last and current sample relative to the channel's data.

#include "core/Types.h"

namespace aulo
{

struct DSPADPCM
{
    static constexpr u32 ms_byteSize = 96;

    u32 num_samples = 0;
    u32 num_adpcm_nibbles = 0;
    u32 sample_rate = 0;
    u16 loop_flag = 0;
    u16 format = 0;
    u32 sa = 0;
    u32 ea = 0;
    u32 ca = 0;
    s16 coef[16] = {};
    u16 gain = 0;
    u16 ps = 0;
    s16 yn1 = 0;
    s16 yn2 = 0;
    u16 lps = 0;
    s16 lyn1 = 0;
    s16 lyn2 = 0;

    // False when fewer than 96 bytes are given.
    static bool read(const u8* bytes, u32 size, DSPADPCM& out);
};

} // namespace aulo
