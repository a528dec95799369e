#pragma once

#include "core/Types.h"

namespace aulo
{

// The "fmt " record in host order. In a chunk it is stored big-endian, its
// 16-bit fields at their natural places: 18 bytes, 20 with the padding.
struct tWAVEFORMATEX
{
    u16 wFormatTag;
    u16 nChannels;
    u32 nSamplesPerSec;
    u32 nAvgBytesPerSec;
    u16 nBlockAlign;
    u16 wBitsPerSample;
    u16 cbSize;
};

// Any source of wave data: chunks found by their four-character name.
class WaveData
{
public:
    static const u32 kWaveFormatSize = 18;
    enum FormatTag : u16
    {
        formatPcm16 = 1,
        formatDspAdpcm = 2,
    };

    // The chunk's bytes, or null when it is absent or not loaded.
    virtual const u8* getChunkData(const char* name) const = 0;
    // The chunk's size, even when its bytes are not loaded; 0 when absent.
    virtual u32 getChunkSize(const char* name) const = 0;
    virtual ~WaveData() = default;

    // The "fmt " chunk decoded; false when it is absent or too short.
    bool getFormat(tWAVEFORMATEX& out) const;
};

// Big-endian words of the container's bytes.
u32 loadBigEndian32(const u8* p);
u16 loadBigEndian16(const u8* p);

// The big-endian image of a format record, as a "fmt " chunk holds it.
void writeWaveFormat(const tWAVEFORMATEX& format, u8 (&out)[20]);

// The console's 96-byte DSP-ADPCM channel header ("dspL", "dspR") in host
// order: sample count, nibble addresses, the 8 coefficient pairs, the
// initial predictor/scale and history, and the loop context.
struct DSPADPCM
{
    static const u32 kSize = 96;

    u32 num_samples;
    u32 num_adpcm_nibbles;
    u32 sample_rate;
    u16 loop_flag;
    u16 format;
    u32 sa;
    u32 ea;
    u32 ca;
    u16 coef[16];
    u16 gain;
    u16 ps;
    u16 yn1;
    u16 yn2;
    u16 lps;
    u16 lyn1;
    u16 lyn2;
    u16 pad[11];
};

// Decodes a big-endian header; false when fewer than 96 bytes are given.
bool readDspAdpcm(const u8* data, u32 size, DSPADPCM& out);

} // namespace aulo
