/*
 * Writes a 16-bit PCM WAV file piece by piece. open() puts down a header with provisional sizes,
 * write() appends samples and counts frames, and finish() seeks back to store the sizes those
 * frames give. The first error stops further writes and stays until the next open(), so a caller
 * can check once at the end.
 */
#include "platform/ax/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ax
{

namespace
{
constexpr u32 WAV_HEADER_SIZE = 44;
// The header's sizes are 32-bit: the data may not pass this.
constexpr u64 WAV_MAX_DATA = 0xFFFFFFFFull - WAV_HEADER_SIZE;

void putU16(u8* p, u16 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

void putU32(u8* p, u32 v)
{
    for (u32 i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}
} // namespace

WavWriter::~WavWriter()
{
    // A file still open gets its sizes here, but the result is lost; call finish() to learn of
    // errors.
    if (m_file)
        finish();
}

void WavWriter::fail(const char* what)
{
    // The first error is kept, since later ones usually follow from it.
    if (m_error.empty())
        m_error = "audio file '" + m_path + "': " + what + (errno ? std::string(": ") + std::strerror(errno) : "");
}

bool WavWriter::open(const std::string& path, u32 sampleRate, u16 channels)
{
    m_path = path;
    m_error.clear();
    m_frames = 0;
    m_channels = channels;
    errno = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
    {
        fail("cannot be created");
        return false;
    }
    u8 header[WAV_HEADER_SIZE] = {};
    std::memcpy(header, "RIFF", 4);
    putU32(header + 4, 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putU32(header + 16, 16);
    putU16(header + 20, 1);
    putU16(header + 22, channels);
    putU32(header + 24, sampleRate);
    putU32(header + 28, sampleRate * channels * 2);
    putU16(header + 32, u16(channels * 2));
    putU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putU32(header + 40, 0);
    if (std::fwrite(header, 1, sizeof(header), m_file) != sizeof(header))
        fail("write failed");
    return !failed();
}

void WavWriter::write(const s16* samples, u32 frames)
{
    if (!m_file || failed() || frames == 0)
        return;
    const u64 count = u64(frames) * m_channels;
    // Tested before any byte goes out, so a block that does not fit is refused whole.
    if ((m_frames + frames) * m_channels * 2 > WAV_MAX_DATA)
    {
        errno = 0;
        fail("longer than a WAV file can hold");
        return;
    }
    // WAV samples are little-endian whatever the host.
    u8 bytes[4096];
    u64 done = 0;
    while (done < count)
    {
        const u64 n = std::min<u64>(count - done, sizeof(bytes) / 2);
        for (u64 i = 0; i < n; ++i)
            putU16(bytes + 2 * i, u16(samples[done + i]));
        errno = 0;
        if (std::fwrite(bytes, 1, size_t(n * 2), m_file) != n * 2)
        {
            fail("write failed");
            return;
        }
        done += n;
    }
    // Counted once the whole block is out; after a failed write the header covers just the
    // complete blocks before it.
    m_frames += frames;
}

bool WavWriter::finish()
{
    if (!m_file)
        return !failed();
    // Fits 32 bits because write() holds the data to WAV_MAX_DATA; 96 stereo frames give 384
    // bytes.
    const u32 dataSize = u32(m_frames * m_channels * 2);
    u8 size[4];
    errno = 0;
    putU32(size, dataSize + 36);
    if (std::fseek(m_file, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, m_file) != 4)
        fail("header update failed");
    putU32(size, dataSize);
    if (std::fseek(m_file, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, m_file) != 4)
        fail("header update failed");
    if (std::fflush(m_file) != 0)
        fail("write failed");
    if (std::fclose(m_file) != 0)
        fail("close failed");
    // A second finish() then only repeats the result.
    m_file = nullptr;
    return !failed();
}

} // namespace ax
