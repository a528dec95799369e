#include "AuloEngine/Data/BinWaveData.h"


#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Data/SeekableStream.h"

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
}

bool BinWaveData::read(SeekableStream& stream)
{
    reset();
    const u64 size = stream.getSize();
    if (size == 0 || stream.seek(0, SeekableStream::SeekType_Begin) != 0)
        return false;
    if (!m_data.allocateBuffer(size, m_memoryType, m_allocationType))
        return false;
    if (stream.stream(m_data.getBuffer(), size) != size)
        return false;
    if (!acceptHeader(size))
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
        return false;
    if (std::memcmp(header, "AULO", 4) != 0)
        return false;
    const u32 nonDataSize = loadBigEndian32(header + 16);
    const u32 dataOffset = loadBigEndian32(header + 20);
    const u32 nbChunks = loadBigEndian32(header + 24);
    if (nonDataSize > kMaxSizeField || dataOffset > kMaxSizeField || nbChunks > kMaxSizeField)
        return false;
    const u64 streamSize = stream.getSize();
    // The non-data part must hold the header and table and fit in the file:
    // checked before the allocation so a lying header costs nothing.
    if (streamSize <= kHeaderSize || nonDataSize > streamSize ||
        u64(kHeaderSize) + u64(kChunkEntrySize) * nbChunks > nonDataSize)
        return false;
    if (!m_data.allocateBuffer(nonDataSize, m_memoryType, m_allocationType))
        return false;
    std::memcpy(m_data.getBuffer(), header, kHeaderSize);
    const u64 rest = u64(nonDataSize) - kHeaderSize;
    if (rest && stream.stream(m_data.getBuffer() + kHeaderSize, rest) != rest)
        return false;
    if (!acceptHeader(nonDataSize))
        return false;
    m_streamSize = streamSize;
    return true;
}

bool BinWaveData::acceptHeader(u64 loaded)
{
    m_hasHeader = false;
    const u8* p = m_data.getBuffer();
    if (!p || loaded < kHeaderSize || loaded > m_data.getSize() || std::memcmp(p, "AULO", 4) != 0)
        return false;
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
        return false;
    if (u64(kHeaderSize) + u64(kChunkEntrySize) * h.m_nbChunks > h.m_nonDataSize || h.m_nonDataSize > loaded)
        return false;
    m_header = h;
    m_hasHeader = true;
    // A format record that would make the size conversions divide by zero
    // (or that is too short to hold its fields) makes the file unusable.
    BinChunk fmt{};
    if (getBinChunk(RiffChunkManager::getTypeIdFromName("fmt "), fmt))
    {
        WaveFormat format{};
        if (!getFormat(format) || format.nChannels == 0 ||
            (format.wFormatTag == formatPcm16 && format.nBlockAlign == 0))
        {
            m_hasHeader = false;
            return false;
        }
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
