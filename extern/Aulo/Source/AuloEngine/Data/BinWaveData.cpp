#include "AuloEngine/Data/BinWaveData.h"


#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Data/SeekableStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace aulo
{

namespace binwave_detail
{

// The count at the start of a marker or string chunk, or 0 when that many
// entries of `entrySize` bytes would not fit after it.
u32 countThatFits(const u8* data, u32 size, u32 entrySize)
{
    if (!data || size < 4)
        return 0;
    const u32 count = loadBigEndian32(data);
    return 4u + u64(entrySize) * count <= size ? count : 0;
}
} // namespace binwave_detail

using binwave_detail::countThatFits;

BinWaveData::BinWaveData(MemoryBlock::MemoryType memoryType)
    : m_memoryType(memoryType)
{
}

BinWaveData::~BinWaveData() { m_data.freeBuffer(); }

void BinWaveData::reset()
{
    m_data.freeBuffer();
    m_streamSize = 0;
    m_hasHeader = false;
    m_error[0] = 0;
}

bool BinWaveData::fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_error, sizeof m_error, format, args);
    va_end(args);
    m_hasHeader = false;
    return false;
}

bool BinWaveData::read(SeekableStream& stream)
{
    reset();
    const u64 size = stream.getSize();
    if (size == 0 || stream.seek(0, SeekableStream::SeekType_Begin) != 0)
        return fail("file: empty or not seekable");
    if (!m_data.allocateBuffer(size, m_memoryType, m_allocationType))
        return fail("file: no memory for %llu bytes", static_cast<unsigned long long>(size));
    if (stream.stream(m_data.getBuffer(), size) != size)
        return fail("file: read short of its %llu bytes", static_cast<unsigned long long>(size));
    if (!acceptHeader(size, size))
        return false;
    // The voices read sample memory directly; on the host the data cache
    // needs no write-back.
    m_streamSize = size;
    return true;
}

bool BinWaveData::readOnlyHeader(SeekableStream& stream)
{
    reset();
    u8 header[kHeaderSize];
    if (stream.seek(0, SeekableStream::SeekType_Begin) != 0 || stream.stream(header, kHeaderSize) != kHeaderSize)
        return fail("header: file shorter than %u bytes", kHeaderSize);
    if (std::memcmp(header, "AULO", 4) != 0)
        return fail("m_AULO: not \"AULO\"");
    const u32 nonDataSize = loadBigEndian32(header + 16);
    const u32 dataOffset = loadBigEndian32(header + 20);
    const u32 nbChunks = loadBigEndian32(header + 24);
    if (nonDataSize > kMaxSizeField || dataOffset > kMaxSizeField || nbChunks > kMaxSizeField)
        return fail("m_nonDataSize, m_dataOffset or m_nbChunks: above 0x80000000");
    const u64 streamSize = stream.getSize();
    // The non-data part must hold the header and table and fit in the file:
    // checked before the allocation so a lying header costs nothing.
    if (streamSize <= kHeaderSize)
        return fail("header: file no longer than %u bytes", kHeaderSize);
    if (nonDataSize > streamSize)
        return fail("m_nonDataSize: %u is past the end of the file", nonDataSize);
    if (u64(kHeaderSize) + u64(kChunkEntrySize) * nbChunks > nonDataSize)
        return fail("m_nonDataSize: %u does not hold the table of %u chunks", nonDataSize, nbChunks);
    if (!m_data.allocateBuffer(nonDataSize, m_memoryType, m_allocationType))
        return fail("m_nonDataSize: no memory for %u bytes", nonDataSize);
    std::memcpy(m_data.getBuffer(), header, kHeaderSize);
    const u64 rest = u64(nonDataSize) - kHeaderSize;
    if (rest && stream.stream(m_data.getBuffer() + kHeaderSize, rest) != rest)
        return fail("m_nonDataSize: read short of %u bytes", nonDataSize);
    if (!acceptHeader(nonDataSize, streamSize))
        return false;
    m_streamSize = streamSize;
    return true;
}

bool BinWaveData::acceptHeader(u64 loaded, u64 streamSize)
{
    m_hasHeader = false;
    const u8* p = m_data.getBuffer();
    if (!p || loaded < kHeaderSize || loaded > m_data.getSize())
        return fail("header: file shorter than %u bytes", kHeaderSize);
    if (std::memcmp(p, "AULO", 4) != 0)
        return fail("m_AULO: not \"AULO\"");
    Header h{};
    std::memcpy(h.m_AULO, p, 4);
    h.m_version = loadBigEndian32(p + 4);
    h.m_platform = loadBigEndian32(p + 8);
    h.m_format = loadBigEndian32(p + 12);
    h.m_nonDataSize = loadBigEndian32(p + 16);
    h.m_dataOffset = loadBigEndian32(p + 20);
    h.m_nbChunks = loadBigEndian32(p + 24);
    h.m_binFlags = loadBigEndian32(p + 28);
    if (h.m_nonDataSize > kMaxSizeField || h.m_dataOffset > kMaxSizeField || h.m_nbChunks > kMaxSizeField)
        return fail("m_nonDataSize, m_dataOffset or m_nbChunks: above 0x80000000");
    if (h.m_nonDataSize > loaded)
        return fail("m_nonDataSize: %u is past the end of the file", h.m_nonDataSize);
    if (u64(kHeaderSize) + u64(kChunkEntrySize) * h.m_nbChunks > h.m_nonDataSize)
        return fail("m_nonDataSize: %u does not hold the table of %u chunks", h.m_nonDataSize, h.m_nbChunks);
    m_header = h;
    m_hasHeader = true;
    return checkChunks(streamSize);
}

bool BinWaveData::checkChunks(u64 streamSize)
{
    // Samples streamed from the data offset must start inside the file; a
    // file that ends at its data offset simply has no samples.
    if (m_header.m_dataOffset > streamSize)
        return fail("m_dataOffset: %u is past the end of the file (%llu bytes)", m_header.m_dataOffset,
                    static_cast<unsigned long long>(streamSize));
    // Streamed sounds load only the non-data part: a record lying past it
    // would be there for a whole read and missing for a streamed one.
    for (const char* name : {"fmt ", "dspL", "dspR", "MARK", "STRG"})
    {
        BinChunk chunk{};
        if (getBinChunk(RiffChunkManager::getTypeIdFromName(name), chunk) &&
            u64(chunk.m_offset) + chunk.m_size > m_header.m_nonDataSize)
            return fail("'%s': lies past the non-data part (m_nonDataSize %u)", name, m_header.m_nonDataSize);
    }
    BinChunk fmt{};
    if (getBinChunk(RiffChunkManager::getTypeIdFromName("fmt "), fmt))
    {
        // A format record that would make the size conversions divide by
        // zero (or that is too short to hold its fields) makes the file
        // unusable, and so does a rate no voice can play at.
        WaveFormat format{};
        if (!getFormat(format))
            return fail("'fmt ': shorter than %u bytes", kWaveFormatSize);
        if (format.nChannels == 0)
            return fail("'fmt ' nChannels: 0");
        if (format.wFormatTag == formatPcm16 && format.nBlockAlign == 0)
            return fail("'fmt ' nBlockAlign: 0 for PCM");
        if (format.nSamplesPerSec == 0)
            return fail("'fmt ' nSamplesPerSec: 0");
        if (format.wFormatTag == formatDspAdpcm)
        {
            for (const char* name : {"dspL", "dspR"})
                if (!checkChannel(name, format))
                    return false;
            for (const char* name : {"datL", "datR", "datS"})
                if (!checkFramePredictors(name))
                    return false;
        }
    }
    return checkMarkers();
}

namespace binwave_detail
{
// Nibble addresses count the two header nibbles of every 8-byte frame; the
// first sample of a frame is at nibble 2 of it.
bool onFrameHeader(u32 nibble) { return (nibble & 15u) < 2; }
// Bytes of whole 14-sample frames for `samples` samples.
u64 frameBytes(u32 samples) { return (u64(samples) + 13) / 14 * 8; }
} // namespace binwave_detail

bool BinWaveData::checkChannel(const char* name, const WaveFormat& format)
{
    using binwave_detail::frameBytes;
    using binwave_detail::onFrameHeader;
    BinChunk chunk{};
    if (!getBinChunk(RiffChunkManager::getTypeIdFromName(name), chunk))
        return true;
    DSPADPCM h{};
    if (!readDspAdpcm(getChunkData(name), chunk.m_size, h))
        return fail("'%s': shorter than %u bytes", name, DSPADPCM::kSize);
    if (h.sample_rate == 0)
        return fail("'%s' sample_rate: 0", name);
    // The high nibble of a predictor/scale byte picks one of the 8
    // coefficient pairs.
    if ((h.ps >> 4) > 7)
        return fail("'%s' ps: names coefficient pair %u", name, (h.ps >> 4) & 15u);
    if ((h.lps >> 4) > 7)
        return fail("'%s' lps: names coefficient pair %u", name, (h.lps >> 4) & 15u);

    // The channel's own bytes: half of the interleaved stream, or its own chunk.
    const bool right = name[3] == 'R';
    BinChunk data{};
    const bool interleaved = getBinChunk(RiffChunkManager::getTypeIdFromName("datS"), data) && data.m_size;
    if (interleaved)
    {
        if (data.m_size % 16)
            return fail("'datS': %u bytes are not whole frame pairs", data.m_size);
        // Bytes past the frames the channel's samples fill would be played
        // as sound after its end.
        if (data.m_size / 2 > frameBytes(h.num_samples))
            return fail("'datS': %llu trailing bytes past the %u samples of '%s' num_samples",
                        static_cast<unsigned long long>(u64(data.m_size) - 2 * frameBytes(h.num_samples)),
                        h.num_samples, name);
    }
    else if (!getBinChunk(RiffChunkManager::getTypeIdFromName(right ? "datR" : "datL"), data))
        data.m_size = 0;
    if (h.num_samples == 0)
        return true; // a sound of no samples plays nothing, whatever its addresses
    const u64 channelBytes = interleaved ? u64(data.m_size) / (format.nChannels >= 2 ? 2 : 1) : data.m_size;
    if (frameBytes(h.num_samples) > channelBytes)
        return fail("'%s' num_samples: %u samples need %llu bytes, the channel's data has %llu", name, h.num_samples,
                    static_cast<unsigned long long>(frameBytes(h.num_samples)),
                    static_cast<unsigned long long>(channelBytes));
    if (u64(h.ea) >= channelBytes * 2)
        return fail("'%s' ea: end address %u is past the channel's %llu data bytes", name, h.ea,
                    static_cast<unsigned long long>(channelBytes));
    if (onFrameHeader(h.ea))
        return fail("'%s' ea: end address %u lies on a frame header", name, h.ea);
    if (h.ca > h.ea || onFrameHeader(h.ca))
        return fail("'%s' ca: start address %u is not a sample before the end address %u", name, h.ca, h.ea);
    if (h.sa > h.ea || onFrameHeader(h.sa))
        return fail("'%s' sa: loop start %u lies outside the start and end addresses (%u to %u)", name, h.sa, 2u,
                    h.ea);
    return true;
}

bool BinWaveData::checkFramePredictors(const char* name)
{
    // Only loaded samples can be looked at; streamed ones are checked by
    // their channel header's addresses alone.
    const u8* data = getChunkData(name);
    const u32 size = getChunkSize(name);
    if (!data)
        return true;
    for (u32 frame = 0; frame < size / 8; ++frame)
        if ((data[8 * u64(frame)] >> 4) > 7)
            return fail("'%s' frame %u: predictor names coefficient pair %u", name, frame, data[8 * u64(frame)] >> 4);
    return true;
}

bool BinWaveData::checkMarkers()
{
    const u8* marks = getChunkData("MARK");
    const u32 markSize = getChunkSize("MARK");
    const u8* strings = getChunkData("STRG");
    const u32 stringSize = getChunkSize("STRG");
    u32 nbStrings = 0;
    if (strings)
    {
        if (stringSize < 4 || 4u + 2 * u64(loadBigEndian32(strings)) > stringSize)
            return fail("'STRG' count: %u offsets pass the end of its %u bytes", stringSize < 4 ? 0 : loadBigEndian32(strings),
                        stringSize);
        const StringContainerReader reader(strings, stringSize);
        nbStrings = reader.getNbStrings();
        for (u32 i = 0; i < nbStrings; ++i)
        {
            if (reader.getStringOffset(i) >= stringSize)
                return fail("'STRG' offset %u: %u passes the end of its %u bytes", i, reader.getStringOffset(i),
                            stringSize);
            if (!reader.getString(i))
                return fail("'STRG' string %u: no terminator before the end of the chunk", i);
        }
    }
    if (marks)
    {
        if (markSize < 4 || 4u + 6 * u64(loadBigEndian32(marks)) > markSize)
            return fail("'MARK' count: %u markers pass the end of its %u bytes", markSize < 4 ? 0 : loadBigEndian32(marks),
                        markSize);
        const MarkerContainerReader reader(marks, markSize);
        for (u32 i = 0; i < reader.getNbMarkers(); ++i)
            if (reader.getIndexOfMarkerNameInStringContainer(i) >= nbStrings)
                return fail("'MARK' name %u: string %u is not in 'STRG' (%u strings)", i,
                            reader.getIndexOfMarkerNameInStringContainer(i), nbStrings);
    }
    return true;
}

bool BinWaveData::getBinChunkAt(u32 index, BinChunk& out) const
{
    if (!m_hasHeader || index >= m_header.m_nbChunks)
        return false;
    // acceptHeader made sure the whole table lies in the loaded bytes.
    const u8* entry = m_data.getBuffer() + kHeaderSize + u64(index) * kChunkEntrySize;
    out.m_typeId = loadBigEndian32(entry);
    out.m_offset = loadBigEndian32(entry + 4);
    out.m_size = loadBigEndian32(entry + 8);
    return true;
}

bool BinWaveData::getBinChunk(u32 typeId, BinChunk& out) const
{
    const u32 count = getNbChunks();
    for (u32 i = 0; i < count; ++i)
        if (getBinChunkAt(i, out) && out.m_typeId == typeId)
            return true;
    return false;
}

const u8* BinWaveData::getChunkData(const char* name) const
{
    BinChunk chunk{};
    if (!getBinChunk(RiffChunkManager::getTypeIdFromName(name), chunk))
        return nullptr;
    // Summed in 64 bits: an offset near the top of the range plus a size
    // must not wrap back into the block.
    if (u64(chunk.m_offset) + u64(chunk.m_size) > m_data.getSize())
        return nullptr;
    return m_data.getBuffer() + chunk.m_offset;
}

u32 BinWaveData::getChunkSize(const char* name) const
{
    BinChunk chunk{};
    return getBinChunk(RiffChunkManager::getTypeIdFromName(name), chunk) ? chunk.m_size : 0;
}

u64 BinWaveData::getDataSize() const
{
    if (!m_hasHeader || m_header.m_dataOffset >= m_streamSize)
        return 0;
    return m_streamSize - m_header.m_dataOffset;
}

u32 BinWaveData::getSampleSize() const
{
    WaveFormat format{};
    if (!getFormat(format) || format.nChannels == 0)
        return 0;
    const u32 dataSize = u32(getDataSize());
    switch (format.wFormatTag)
    {
    case formatPcm16:
        return dataSize / (u32(format.nChannels) * 2u);
    case formatDspAdpcm:
        return dataSize * 14u / (u32(format.nChannels) * 8u);
    default:
        return 0;
    }
}

u32 BinWaveData::getByteBlockPosForSamplePos(u32 sample) const
{
    WaveFormat format{};
    if (!getFormat(format))
        return 0;
    switch (format.wFormatTag)
    {
    case formatPcm16:
        return sample * format.nBlockAlign;
    case formatDspAdpcm:
        return u32(format.nChannels) * (sample / 14u) * 8u;
    default:
        return 0;
    }
}

u32 BinWaveData::getSamplePosForByteBlockPos(u32 bytes) const
{
    WaveFormat format{};
    if (!getFormat(format) || format.nChannels == 0)
        return 0;
    switch (format.wFormatTag)
    {
    case formatPcm16:
        return format.nBlockAlign ? bytes / format.nBlockAlign : 0;
    case formatDspAdpcm:
        return bytes * 14u / (u32(format.nChannels) * 8u);
    default:
        return 0;
    }
}

MarkerContainerReader::MarkerContainerReader(const u8* data, u32 size)
    : m_data(data)
    , m_size(data ? size : 0)
{
}

u32 MarkerContainerReader::getNbMarkers() const
{
    // Each marker takes a 4-byte position and a 2-byte name index.
    return countThatFits(m_data, m_size, 6);
}

u32 MarkerContainerReader::getMarkerOffset(u32 index) const
{
    if (index >= getNbMarkers())
        return 0xFFFFFFFFu;
    return loadBigEndian32(m_data + 4 + 4 * u64(index));
}

u32 MarkerContainerReader::getIndexOfMarkerNameInStringContainer(u32 index) const
{
    const u32 count = getNbMarkers();
    if (index >= count)
        return 0xFFFFu;
    return loadBigEndian16(m_data + 4 + 4 * u64(count) + 2 * u64(index));
}

StringContainerReader::StringContainerReader(const u8* data, u32 size)
    : m_data(data)
    , m_size(data ? size : 0)
{
}

u32 StringContainerReader::getNbStrings() const
{
    return countThatFits(m_data, m_size, 2);
}

u32 StringContainerReader::getStringOffset(u32 index) const
{
    if (index >= getNbStrings())
        return 0xFFFFFFFFu;
    return loadBigEndian16(m_data + 4 + 2 * u64(index));
}

const char* StringContainerReader::getString(u32 index) const
{
    const u32 offset = getStringOffset(index);
    if (offset >= m_size)
        return nullptr;
    // The terminator must lie inside the chunk, or a reader runs past it.
    if (!std::memchr(m_data + offset, 0, m_size - offset))
        return nullptr;
    return reinterpret_cast<const char*>(m_data + offset);
}

} // namespace aulo
