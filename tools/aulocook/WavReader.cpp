/*
 * Converts between WAV bytes and interleaved 16-bit samples. readWav() walks the RIFF chunks in
 * file order, takes the format from "fmt ", skips chunks it does not know and stops at the first
 * "data" chunk. writeWav() produces the plain 44-byte header followed by the samples. Both go
 * through the little-endian helpers, so the host's byte order does not matter.
 */
#include "WavReader.h"

#include <cstring>

namespace aulocook
{

namespace
{
uint32_t wavLoad32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t wavLoad16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void wavPut32(std::vector<uint8_t>& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(uint8_t(v >> (8 * i)));
}
void wavPut16(std::vector<uint8_t>& o, uint16_t v)
{
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
} // namespace

bool readWav(const std::vector<uint8_t>& bytes, PcmWave& out, std::string& error)
{
    // A failed read leaves no samples behind, though the format fields may already be filled in.
    out = PcmWave{};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return error = "not a RIFF WAVE file", false;
    bool haveFormat = false;
    size_t pos = 12;
    // The subtraction cannot wrap, because pos never exceeds the file size when this test is
    // reached.
    while (bytes.size() - pos >= 8)
    {
        const uint8_t* head = bytes.data() + pos;
        const uint64_t size = wavLoad32(head + 4);
        pos += 8;
        // Comparing with the bytes that remain, rather than adding size to pos, keeps a huge size
        // field from overflowing the sum.
        if (size > bytes.size() - pos)
            return error = "chunk runs past the end of the file", false;
        const uint8_t* body = bytes.data() + pos;
        if (std::memcmp(head, "fmt ", 4) == 0)
        {
            if (size < 16)
                return error = "short format chunk", false;
            const uint16_t tag = wavLoad16(body);
            out.channels = wavLoad16(body + 2);
            out.sampleRate = wavLoad32(body + 4);
            const uint16_t bits = wavLoad16(body + 14);
            // 0xFFFE is the extensible form, which sox uses for some outputs.
            if ((tag != 1 && tag != 0xFFFE) || bits != 16 || out.channels == 0 || out.channels > 2)
                return error = "only 16-bit PCM mono or stereo is supported", false;
            haveFormat = true;
        }
        else if (std::memcmp(head, "data", 4) == 0)
        {
            if (!haveFormat)
                return error = "data before format", false;
            // Only whole frames are kept: 10 bytes of stereo give 10 / 4 = 2 frames, so 4 samples,
            // and the last 2 bytes are dropped.
            const size_t frameBytes = size_t(out.channels) * 2;
            const size_t count = size_t(size / frameBytes) * out.channels;
            out.samples.resize(count);
            for (size_t i = 0; i < count; ++i)
                out.samples[i] = int16_t(wavLoad16(body + 2 * i));
            return true;
        }
        // RIFF pads odd chunks to an even length, so a 5-byte chunk advances by 6. The pad may be
        // absent at the end of the file, which the next test catches.
        pos += size_t(size + (size & 1));
        if (pos > bytes.size())
            break;
    }
    return error = "no data chunk", false;
}

std::vector<uint8_t> writeWav(const PcmWave& wave)
{
    std::vector<uint8_t> o;
    const uint32_t dataSize = uint32_t(wave.samples.size() * 2);
    o.insert(o.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    wavPut32(o, 36 + dataSize);
    o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    wavPut32(o, 16);
    wavPut16(o, 1);
    wavPut16(o, wave.channels);
    wavPut32(o, wave.sampleRate);
    wavPut32(o, wave.sampleRate * wave.channels * 2);
    wavPut16(o, uint16_t(wave.channels * 2));
    wavPut16(o, 16);
    o.insert(o.end(), {'d', 'a', 't', 'a'});
    wavPut32(o, dataSize);
    for (int16_t s : wave.samples)
        wavPut16(o, uint16_t(s));
    return o;
}

} // namespace aulocook
