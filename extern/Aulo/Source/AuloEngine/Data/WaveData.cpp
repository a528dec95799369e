/*
 * Converts wave headers between the big-endian bytes of a container and host-order structs, one
 * field at a time at fixed offsets. Working on single bytes makes the result independent of the
 * host's byte order, alignment and struct padding.
 */
#include "AuloEngine/Data/WaveData.h"

namespace aulo
{

// Each byte is widened to unsigned before the shift, because a promoted int shifted by 24 could
// reach the sign bit. The bytes 00 00 7D 00 give 32000.
u32 loadBigEndian32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
u16 loadBigEndian16(const u8* p) { return u16((u32(p[0]) << 8) | u32(p[1])); }

namespace wavedata_detail
{
void store32(u8* p, u32 v)
{
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}
void store16(u8* p, u16 v)
{
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}
} // namespace wavedata_detail

bool WaveData::getFormat(tWAVEFORMATEX& out) const
{
    const u8* p = getChunkData("fmt ");
    // Both tests are needed: a chunk that is not loaded still reports its size, and a loaded one
    // may be shorter than the 18 bytes read below. On failure the output is left untouched.
    if (!p || getChunkSize("fmt ") < kWaveFormatSize)
        return false;
    out.wFormatTag = loadBigEndian16(p);
    out.nChannels = loadBigEndian16(p + 2);
    out.nSamplesPerSec = loadBigEndian32(p + 4);
    out.nAvgBytesPerSec = loadBigEndian32(p + 8);
    out.nBlockAlign = loadBigEndian16(p + 12);
    out.wBitsPerSample = loadBigEndian16(p + 14);
    out.cbSize = loadBigEndian16(p + 16);
    return true;
}

void writeWaveFormat(const tWAVEFORMATEX& format, u8 (&out)[20])
{
    using namespace wavedata_detail;
    store16(out, format.wFormatTag);
    store16(out + 2, format.nChannels);
    store32(out + 4, format.nSamplesPerSec);
    store32(out + 8, format.nAvgBytesPerSec);
    store16(out + 12, format.nBlockAlign);
    store16(out + 14, format.wBitsPerSample);
    store16(out + 16, format.cbSize);
    // Bytes 18 and 19 are the padding after the 18-byte record; zeroing them leaves no byte of the
    // output uninitialised.
    store16(out + 18, 0);
}

bool readDspAdpcm(const u8* data, u32 size, DSPADPCM& out)
{
    if (!data || size < DSPADPCM::kSize)
        return false;
    out.num_samples = loadBigEndian32(data);
    out.num_adpcm_nibbles = loadBigEndian32(data + 4);
    out.sample_rate = loadBigEndian32(data + 8);
    out.loop_flag = loadBigEndian16(data + 12);
    out.format = loadBigEndian16(data + 14);
    out.sa = loadBigEndian32(data + 16);
    out.ea = loadBigEndian32(data + 20);
    out.ca = loadBigEndian32(data + 24);
    for (u32 i = 0; i < 16; ++i)
        out.coef[i] = loadBigEndian16(data + 28 + 2 * i);
    out.gain = loadBigEndian16(data + 60);
    out.ps = loadBigEndian16(data + 62);
    out.yn1 = loadBigEndian16(data + 64);
    out.yn2 = loadBigEndian16(data + 66);
    out.lps = loadBigEndian16(data + 68);
    out.lyn1 = loadBigEndian16(data + 70);
    out.lyn2 = loadBigEndian16(data + 72);
    // The padding starts at 74, and its 11 halfwords end at 74 + 22 = 96, exactly the size checked
    // on entry.
    for (u32 i = 0; i < 11; ++i)
        out.pad[i] = loadBigEndian16(data + 74 + 2 * i);
    return true;
}

} // namespace aulo
