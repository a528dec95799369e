#pragma once

// Builds a cooked wave container: the 32-byte big-endian header, the chunk
// table, the non-data chunks, then the sample-data chunks from a 32-byte
// aligned data offset (the voices read sample memory with that alignment).
// Failures are results: an empty container and a reason.

#include <cstdint>
#include <string>
#include <vector>

namespace aulocook
{

struct Marker
{
    uint32_t samplePos = 0;
    std::string name;
};

class AuloWriter
{
public:
    uint32_t m_version = 8;
    uint32_t m_platform = 0;
    uint32_t m_format = 0;
    uint32_t m_binFlags = 0;

    // `id` is four characters. Data chunks go after the non-data part.
    void addChunk(const char* id, std::vector<uint8_t> bytes, bool isData);
    void addFormat(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t blockAlign, uint16_t bitsPerSample);
    // A "MARK" chunk with the positions and a "STRG" chunk with the names;
    // false (and the writer failed) when they do not fit their 16-bit fields.
    bool addMarkers(const std::vector<Marker>& markers);

    // Empty when the writer failed or the container would pass 2 GB.
    std::vector<uint8_t> build();
    // Why the writer failed; empty while it has not.
    const std::string& getError() const { return m_error; }

    static void putBigEndian32(std::vector<uint8_t>& out, uint32_t value);
    static void putBigEndian16(std::vector<uint8_t>& out, uint16_t value);

private:
    struct Chunk
    {
        char id[4];
        std::vector<uint8_t> bytes;
        bool isData;
    };
    std::vector<Chunk> m_chunks;
    std::string m_error;
};

// Interleaved 16-bit PCM as a "fmt " (tag 1) plus one "data" chunk, the
// samples stored big-endian like every other field.
// Empty, with the reason in `error` when one is given, on failure.
std::vector<uint8_t> cookPcm16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate,
                               const std::vector<Marker>& markers, uint32_t binFlags, std::string* error = nullptr);

} // namespace aulocook
