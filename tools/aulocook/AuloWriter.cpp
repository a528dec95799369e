/*
 * Collects chunks in memory and lays them out only in build(), when the table size and so the file
 * offsets are known. The add methods serialise their fields big-endian and end in addChunk(),
 * whose call order becomes the table order. The first failure is kept in m_error, which makes a
 * later build() return nothing, so a caller may check once at the end. cookPcm16() runs the whole
 * sequence for plain PCM.
 */
#include "AuloWriter.h"

#include <cstring>

namespace aulocook
{

void AuloWriter::putBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void AuloWriter::putBigEndian16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AuloWriter::addChunk(const char* id, std::vector<uint8_t> bytes, bool isData)
{
    Chunk chunk{};
    // Exactly four characters are copied and no terminator is kept, so shorter ids such as "fmt"
    // need their padding space.
    std::memcpy(chunk.id, id, 4);
    chunk.bytes = std::move(bytes);
    chunk.isData = isData;
    m_chunks.push_back(std::move(chunk));
}

void AuloWriter::addFormat(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t blockAlign,
                           uint16_t bitsPerSample)
{
    std::vector<uint8_t> fmt;
    putBigEndian16(fmt, tag);
    putBigEndian16(fmt, channels);
    putBigEndian32(fmt, sampleRate);
    // Average bytes per second: 48000 Hz with a 4-byte block gives 192000.
    putBigEndian32(fmt, sampleRate * blockAlign);
    putBigEndian16(fmt, blockAlign);
    putBigEndian16(fmt, bitsPerSample);
    // A zero extension size closes the chunk, which makes it 18 bytes long.
    putBigEndian16(fmt, 0);
    addChunk("fmt ", std::move(fmt), false);
}

bool AuloWriter::addMarkers(const std::vector<Marker>& markers)
{
    if (markers.size() > 0xFFFF)
    {
        m_error = "too many markers";
        return false;
    }
    std::vector<uint8_t> mark;
    putBigEndian32(mark, uint32_t(markers.size()));
    for (const Marker& m : markers)
        putBigEndian32(mark, m.samplePos);
    // Marker i uses name i, because the names are written below in the same order. The 16-bit
    // index is why the count is capped above.
    for (size_t i = 0; i < markers.size(); ++i)
        putBigEndian16(mark, uint16_t(i));

    std::vector<uint8_t> strg;
    putBigEndian32(strg, uint32_t(markers.size()));
    // Name offsets count from the start of the chunk, past the count and the offset table. For the
    // names "a" and "bc" they are 4 + 2 * 2 = 8 and 8 + 2 = 10, the extra byte being the
    // terminator.
    size_t offset = 4 + 2 * markers.size();
    for (const Marker& m : markers)
    {
        if (offset > 0xFFFF)
        {
            m_error = "marker names too long";
            return false;
        }
        putBigEndian16(strg, uint16_t(offset));
        offset += m.name.size() + 1;
    }
    for (const Marker& m : markers)
    {
        strg.insert(strg.end(), m.name.begin(), m.name.end());
        strg.push_back(0);
    }
    // Both chunks are added only after the checks have passed, so a failure never leaves positions
    // without names.
    addChunk("MARK", std::move(mark), false);
    addChunk("STRG", std::move(strg), false);
    return true;
}

std::vector<uint8_t> AuloWriter::build()
{
    if (!m_error.empty())
        return {};
    // The first pass places everything in 64 bits before a byte is written. With an 18-byte format
    // chunk and one data chunk the table ends at 32 + 24 = 56, the format chunk runs from 56 to
    // 74, and the data starts at 96.
    const uint64_t tableEnd = 32 + 12 * uint64_t(m_chunks.size());
    std::vector<uint64_t> offsets(m_chunks.size());
    uint64_t pos = tableEnd;
    for (size_t i = 0; i < m_chunks.size(); ++i)
        if (!m_chunks[i].isData)
        {
            pos = (pos + 3) & ~uint64_t(3);
            offsets[i] = pos;
            pos += m_chunks[i].bytes.size();
        }
    const uint64_t nonDataSize = pos;
    pos = (pos + 31) & ~uint64_t(31);
    const uint64_t dataOffset = pos;
    for (size_t i = 0; i < m_chunks.size(); ++i)
        if (m_chunks[i].isData)
        {
            pos = (pos + 31) & ~uint64_t(31);
            offsets[i] = pos;
            pos += m_chunks[i].bytes.size();
        }
    // This has to come before the offsets and sizes are narrowed to 32 bits below.
    if (pos > 0x80000000u)
    {
        m_error = "container larger than 2 GB";
        return {};
    }

    std::vector<uint8_t> out{'A', 'U', 'L', 'O'};
    out.reserve(size_t(pos));
    putBigEndian32(out, m_version);
    putBigEndian32(out, m_platform);
    putBigEndian32(out, m_format);
    putBigEndian32(out, uint32_t(nonDataSize));
    putBigEndian32(out, uint32_t(dataOffset));
    putBigEndian32(out, uint32_t(m_chunks.size()));
    putBigEndian32(out, m_binFlags);
    for (size_t i = 0; i < m_chunks.size(); ++i)
    {
        out.insert(out.end(), m_chunks[i].id, m_chunks[i].id + 4);
        putBigEndian32(out, uint32_t(offsets[i]));
        putBigEndian32(out, uint32_t(m_chunks[i].bytes.size()));
    }
    // The zero fill also supplies the alignment gaps, since the copies below touch only the
    // chunks' own bytes.
    out.resize(size_t(pos), 0);
    for (size_t i = 0; i < m_chunks.size(); ++i)
        if (!m_chunks[i].bytes.empty())
            std::memcpy(out.data() + offsets[i], m_chunks[i].bytes.data(), m_chunks[i].bytes.size());
    return out;
}

std::vector<uint8_t> cookPcm16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate,
                               const std::vector<Marker>& markers, uint32_t binFlags, std::string* error)
{
    AuloWriter writer;
    if (channels == 0)
    {
        if (error)
            *error = "no channels";
        return {};
    }
    writer.m_binFlags = binFlags;
    writer.addFormat(1, channels, sampleRate, uint16_t(2 * channels), 16);
    // The result can be ignored here: a failure stays in the writer, build() then returns empty
    // and the reason reaches the caller through getError().
    if (!markers.empty())
        writer.addMarkers(markers);
    std::vector<uint8_t> data;
    data.reserve(interleaved.size() * 2);
    for (int16_t s : interleaved)
        AuloWriter::putBigEndian16(data, uint16_t(s));
    writer.addChunk("data", std::move(data), true);
    std::vector<uint8_t> out = writer.build();
    if (error)
        *error = writer.getError();
    return out;
}

} // namespace aulocook
