/*
 * Turns a RIFF WAVE image held in memory into 16-bit samples and back. parseWav walks the chunks
 * from the front, insists on 48 kHz mono 16-bit PCM, and stops at the first data chunk it can use;
 * makeWav writes a plain header, format and data layout that parseWav reads. Both go byte by byte
 * through little-endian helpers, so the host's byte order does not matter.
 */
#include "platform/mic/mic.h"

#include <cstring>

namespace nmic
{

namespace
{

// Each byte is widened to u32 before its shift, so a top byte of 0x80 or more never reaches a
// signed int's sign bit. Bytes 80 BB 00 00 give 0xBB80, which is 48000.
u32 micWavRead32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 micWavRead16(const u8* p) { return u16(p[0] | p[1] << 8); }
void micWavPut32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(v >> (8 * i)));
}
void micWavPut16(std::vector<u8>& out, u16 v)
{
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

bool micWavFail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool parseWav(const u8* data, size_t size, std::vector<s16>* samples, std::string* error)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return micWavFail(error, "not a RIFF WAVE file");
    size_t at = 12;
    bool haveFormat = false;
    // `at` never passes `size`, so the subtraction cannot wrap. Fewer than 8 bytes left cannot
    // hold a chunk header and end the walk.
    while (size - at >= 8)
    {
        const u8* chunk = data + at;
        const u32 length = micWavRead32(chunk + 4);
        at += 8;
        if (length > size - at)
            return micWavFail(error, "a chunk runs past the end of the file");
        const u8* body = data + at;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return micWavFail(error, "format chunk too short");
            const u16 format = micWavRead16(body);
            const u16 channels = micWavRead16(body + 2);
            const u32 rate = micWavRead32(body + 4);
            const u16 bits = micWavRead16(body + 14);
            if (format != 1 || channels != 1 || rate != SAMPLE_RATE || bits != 16)
                return micWavFail(error, "the microphone file must be 48000 Hz mono 16-bit PCM");
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return micWavFail(error, "sample data before the format chunk");
            if (samples)
            {
                // An odd last byte is dropped: a length of 5 gives 2 samples.
                samples->resize(length / 2);
                for (size_t i = 0; i < samples->size(); ++i)
                    (*samples)[i] = s16(micWavRead16(body + 2 * i));
            }
            return true;
        }
        // Chunks are padded to an even length.
        const size_t advance = size_t(length) + (length & 1u);
        if (advance > size - at)
            break;
        at += advance;
    }
    return micWavFail(error, haveFormat ? "no sample data" : "no format chunk");
}

std::vector<u8> makeWav(const std::vector<s16>& samples)
{
    std::vector<u8> out;
    const u32 dataBytes = u32(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 44 - 8 = 36. For 480 samples, dataBytes is
    // 960 and this field 996.
    micWavPut32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    micWavPut32(out, 16);
    micWavPut16(out, 1);
    micWavPut16(out, 1);
    micWavPut32(out, SAMPLE_RATE);
    micWavPut32(out, SAMPLE_RATE * 2);
    micWavPut16(out, 2);
    micWavPut16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    micWavPut32(out, dataBytes);
    for (s16 s : samples)
        micWavPut16(out, u16(s));
    return out;
}

} // namespace nmic
