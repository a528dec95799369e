#pragma once

// A cooked wave container in memory. The file is big-endian: a 32-byte
// header, a table of 12-byte chunk entries, the non-data chunks, then the
// sample data. It is read either whole (sounds held in memory) or only up to
// the end of its non-data part (streamed sounds, whose samples are read from
// the data offset later). Every field is checked against the bytes actually
// loaded before it is trusted: the file may come from a download. A file whose
// header contradicts its own data (addresses past the samples, a predictor no
// decoder has, tables that run out of their chunk) is refused as a whole, and
// getError() names the field at fault.

#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/WaveData.h"

namespace aulo
{

class SeekableStream;

class BinWaveData : public WaveData
{
public:
    static const u32 kHeaderSize = 32;
    static const u32 kChunkEntrySize = 12;
    static const u32 kMaxSizeField = 0x80000000u;

    // Host-order copies of the fields; the block keeps the file's bytes.
    struct Header
    {
        u8 m_AULO[4];
        u32 m_version;
        u32 m_platform;
        u32 m_format;
        u32 m_nonDataSize;
        u32 m_dataOffset;
        u32 m_nbChunks;
        u32 m_binFlags;
    };
    struct BinChunk
    {
        u32 m_typeId;
        u32 m_offset;
        u32 m_size;
    };
    using WaveFormat = tWAVEFORMATEX;

    explicit BinWaveData(MemoryBlock::MemoryType memoryType = MemoryBlock::ms_nativeMemoryType);
    ~BinWaveData() override;

    bool read(SeekableStream& stream);
    bool readOnlyHeader(SeekableStream& stream);
    // Why the last read failed, naming the field at fault; empty after a
    // successful read.
    const char* getError() const { return m_error; }

    // Null before a successful read.
    const Header* getHeader() const { return m_hasHeader ? &m_header : nullptr; }
    u32 getNbChunks() const { return m_hasHeader ? m_header.m_nbChunks : 0; }
    // Entry `index` of the chunk table; false when out of range or unloaded.
    bool getBinChunkAt(u32 index, BinChunk& out) const;
    // The first entry with this id; false when there is none.
    bool getBinChunk(u32 typeId, BinChunk& out) const;

    const u8* getChunkData(const char* name) const override;
    u32 getChunkSize(const char* name) const override;


    u32 getDataOffset() const { return m_hasHeader ? m_header.m_dataOffset : 0; }
    u64 getDataSize() const;
    u64 getStreamSize() const { return m_streamSize; }
    u32 getSampleSize() const;
    u32 getByteBlockPosForSamplePos(u32 sample) const;
    u32 getSamplePosForByteBlockPos(u32 bytes) const;

    const MemoryBlock& getBlock() const { return m_data; }

private:
    void reset();
    // Records why a read failed; always answers false.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Header and table checks shared by both reads; `loaded` bytes are in the
    // block, of a file of `streamSize` bytes.
    bool acceptHeader(u64 loaded, u64 streamSize);
    // The chunks against each other and against the file, once the header
    // is accepted.
    bool checkChunks(u64 streamSize);
    bool checkChannel(const char* name, const WaveFormat& format);
    bool checkFramePredictors(const char* name);
    bool checkMarkers();

    MemoryBlock m_data;
    MemoryBlock::MemoryType m_memoryType;
    Memory::Type m_allocationType = Memory::data;
    u64 m_streamSize = 0;
    Header m_header{};
    bool m_hasHeader = false;
    char m_error[128] = {};
};

// The "MARK" chunk: a count N, N positions in samples, N string indices.
class MarkerContainerReader
{
public:
    MarkerContainerReader(const u8* data, u32 size);
    // 0 when the chunk is absent or its count does not fit in it.
    u32 getNbMarkers() const;
    // 0xFFFFFFFF when `index` is not a marker.
    u32 getMarkerOffset(u32 index) const;
    // 0xFFFF when `index` is not a marker.
    u32 getIndexOfMarkerNameInStringContainer(u32 index) const;

private:
    const u8* m_data;
    u32 m_size;
};

// The "STRG" chunk: a count M, M u16 offsets from the chunk start, then
// zero-terminated strings.
class StringContainerReader
{
public:
    StringContainerReader(const u8* data, u32 size);
    u32 getNbStrings() const;
    // 0xFFFFFFFF when `index` is not below the count (or the table does not fit).
    u32 getStringOffset(u32 index) const;
    // Null unless the string starts inside the chunk and ends there too.
    const char* getString(u32 index) const;

private:
    const u8* m_data;
    u32 m_size;
};

} // namespace aulo
