/*
 * Builds a complete bundle in memory: boot header, file table, then data area. Adding a file
 * checks it, deflates it if asked and appends its stored bytes to one shared buffer, with a record
 * remembering where they start. Writing first gives every copy of every record an offset in the
 * data area, then serialises the table, whose size fixes where that area begins, and emits the
 * three parts in order. Files added with given offsets keep them; the others are laid around them.
 */
#include "engine/file/BundleWriter.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/ZlibAlloc.h"
#include "engine/file/FilePackMaster.h"

#include <zlib.h>

#include <cstring>

namespace QAN
{

namespace
{
// Half-open byte range in the data area: `end` is the first byte after the copy, so [0,10) and
// [10,20) touch without overlapping.
struct Interval
{
    u64 begin;
    u64 end;
};

// Deflates at the best level into `packed`, with zlib's working memory from
// the engine heaps. False when zlib fails or the result would not fit a
// table entry.
bool bundleWriterDeflate(const u8* data, u32 size, vector<u8>& packed, u32& packedSize)
{
    z_stream stream{};
    stream.zalloc = zqan_calloc;
    stream.zfree = zqan_free;
    stream.opaque = Z_NULL;
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    const uLong bound = deflateBound(&stream, size);
    // The test is on zlib's worst case, before any work, so a file may be refused although its
    // real packed size would have fitted.
    bool ok = bound <= FileHeaderRuntimeLight::MaxCompressedSize;
    if (ok)
    {
        packed.resize(u32(bound));
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = size;
        stream.next_out = packed.data();
        stream.avail_out = u32(bound);
        // A single call is enough because the output buffer holds deflateBound bytes; any result
        // but Z_STREAM_END means the stream is incomplete.
        ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
        packedSize = u32(stream.total_out);
    }
    deflateEnd(&stream);
    return ok;
}

// Insertion sort: the chosen copies of one bundle are few.
void sortIntervals(vector<Interval>& intervals)
{
    for (u32 i = 1; i < intervals.size(); ++i)
    {
        const Interval moved = intervals[i];
        u32 j = i;
        for (; j > 0 && intervals[j - 1].begin > moved.begin; --j)
            intervals[j] = intervals[j - 1];
        intervals[j] = moved;
    }
}

// First offset at or after `cursor` where `size` bytes meet none of the
// chosen copies (sorted, not overlapping: one pass moves past all of them).
u64 placeAround(const vector<Interval>& fixed, u64 cursor, u64 size)
{
    // With chosen copies [100,200) and [250,300), 60 bytes at cursor 50 would reach 110, so the
    // cursor moves to 200; there they would reach 260, so it moves to 300. The pass relies on
    // ascending order, since an earlier interval is not tested again.
    for (const Interval& interval : fixed)
        if (interval.begin < cursor + size && cursor < interval.end)
            cursor = interval.end;
    return cursor;
}

constexpr u32 PathFlagsCutShort = Path::FLAG_TEXT_TOO_LONG | Path::FLAG_BASENAME_TOO_LONG | Path::FLAG_RELATIVE_INVALID;
} // namespace

// Fills `record` and stores the bytes but leaves adding it to m_records to the caller. On false
// m_bytes is unchanged. If deflating fails the file is kept uncompressed rather than refused.
bool BundleWriter::addRecord(const Path& path, const u8* data, u32 size, Storage storage, Record& record)
{
    // Null data is accepted only for an empty file.
    if ((path.getFlags() & PathFlagsCutShort) || !FilePackMaster::isValidEntryPath(path) || (size && !data))
        return false;
    const StringID id = path.getStringID();
    for (const Record& other : m_records)
        if (other.path.getStringID() == id)
            return false;

    record.path = path;
    record.originalSize = size;
    record.storedSize = size;
    const u8* stored = data;
    vector<u8> packed;
    if (storage == Storage_Compressed && size)
    {
        u32 packedSize = 0;
        if (bundleWriterDeflate(data, size, packed, packedSize))
        {
            {
                record.compressed = true;
                record.storedSize = u32(packedSize);
                stored = packed.data();
            }
        }
    }
    // Summed in 64 bits so that the test cannot wrap; the 32-bit sizes below depend on it.
    if (u64(m_bytes.size()) + record.storedSize > ArchiveMemory::MaxSize)
        return false;
    record.dataStart = m_bytes.size();
    if (record.storedSize)
    {
        // The engine's vector resizes to the exact size: grow the capacity
        // geometrically so a bundle of many files is not copied once per file.
        const u64 needed = u64(record.dataStart) + record.storedSize;
        if (needed > m_bytes.capacity())
        {
            const u64 doubled = u64(m_bytes.capacity()) * 2;
            // From a capacity of 1000, a need of 1500 reserves 2000 and a need of 2500 reserves
            // exactly 2500. Past MaxSize the doubling is dropped for the exact need, already known
            // to fit.
            m_bytes.reserve(u32(doubled > needed && doubled <= ArchiveMemory::MaxSize ? doubled : needed));
        }
        m_bytes.resize(record.dataStart + record.storedSize);
        memcpy(m_bytes.data() + record.dataStart, stored, record.storedSize);
    }
    return true;
}

bool BundleWriter::addFile(const Path& path, const u8* data, u32 size, Storage storage, u32 copies)
{
    if (copies == 0 || copies > FileHeaderRuntimeLight::MaxCount)
        return false;
    Record record;
    if (!addRecord(path, data, size, storage, record))
        return false;
    record.copies = copies;
    m_records.push_back(record);
    return true;
}

bool BundleWriter::addFileAt(const Path& path, const u8* data, u32 size, Storage storage, const u64* offsets,
                             u32 count)
{
    if (!offsets || count == 0 || count > FileHeaderRuntimeLight::MaxCount)
        return false;
    // Offsets must rise strictly, which also rules out duplicates. Copies that overlap because the
    // file is longer than the gap are found later, by layOut.
    for (u32 i = 1; i < count; ++i)
        if (offsets[i] <= offsets[i - 1])
            return false;
    Record record;
    if (!addRecord(path, data, size, storage, record))
        return false;
    record.fixed = true;
    record.copies = count;
    memcpy(record.offsets, offsets, sizeof(u64) * count);
    m_records.push_back(record);
    return true;
}

// Offsets count from the start of the data area. Those of non-fixed records are recomputed from
// zero on each call, so files may be added between two writes.
bool BundleWriter::layOut(u64& dataAreaSize)
{
    vector<Interval> fixed;
    for (const Record& record : m_records)
    {
        if (!record.fixed)
            continue;
        for (u32 i = 0; i < record.copies; ++i)
        {
            // Bounding the offset first keeps the additions below from wrapping on a huge 64-bit
            // value.
            if (record.offsets[i] > ArchiveMemory::MaxSize)
                return false;
            // An empty file occupies no bytes, so it cannot collide with another copy.
            if (record.storedSize)
                fixed.push_back(Interval{record.offsets[i], record.offsets[i] + record.storedSize});
        }
    }
    sortIntervals(fixed);
    // Once sorted, comparing neighbours is enough: if none of them overlap, no two intervals do.
    for (u32 i = 1; i < fixed.size(); ++i)
        if (fixed[i].begin < fixed[i - 1].end)
            return false;

    // First copies in order of addition, then the extra copies behind them.
    u64 cursor = 0;
    // File A of 100 bytes with two copies and B of 50 with one give A at 0, B at 100 and A again
    // at 150. The cursor never goes back, so a gap too small for one file is not filled by a
    // later, smaller one.
    for (Record& record : m_records)
    {
        if (record.fixed)
            continue;
        record.offsets[0] = placeAround(fixed, cursor, record.storedSize);
        cursor = record.offsets[0] + record.storedSize;
    }
    for (Record& record : m_records)
    {
        if (record.fixed)
            continue;
        for (u32 i = 1; i < record.copies; ++i)
        {
            record.offsets[i] = placeAround(fixed, cursor, record.storedSize);
            cursor = record.offsets[i] + record.storedSize;
        }
    }

    // Measured over all copies because a fixed one may lie beyond the final cursor.
    dataAreaSize = 0;
    for (const Record& record : m_records)
        for (u32 i = 0; i < record.copies; ++i)
            if (record.offsets[i] + record.storedSize > dataAreaSize)
                dataAreaSize = record.offsets[i] + record.storedSize;
    return true;
}

// Appends to whatever `out` already holds. Every size and layout check comes before the first byte
// is written, so a refused bundle leaves no partial output.
bool BundleWriter::write(ArchiveMemory& out)
{
    if (out.isReading())
        return false;
    u64 dataAreaSize = 0;
    if (!layOut(dataAreaSize))
        return false;

    // Serialised apart because the header, written first, needs the table's size.
    ArchiveMemory table(false);
    u32 count = m_records.size();
    u32 anyCompressed = 0;
    table.serialize(count);
    for (Record& record : m_records)
    {
        FileHeaderRuntimeLight entry;
        entry.m_OriginalSize = record.originalSize;
        // Zero marks an entry stored uncompressed.
        entry.m_CompressedSize = record.compressed ? record.storedSize : 0;
        if (!entry.setPositions(record.offsets, record.copies))
            return false;
        entry.serialize(table);
        record.path.serialize(table);
        anyCompressed |= record.compressed ? 1u : 0u;
    }
    if (table.hasError())
        return false;

    // Counted from the bundle's own header, not from the start of `out`, whose earlier bytes enter
    // only the total.
    const u64 filesStart = u64(BundleBootHeader::Size) + table.getSize();
    if (filesStart + dataAreaSize > ArchiveMemory::MaxSize)
        return false;

    vector<u8> dataArea;
    dataArea.resize(u32(dataAreaSize));
    // Gaps between copies are written out too, so they are zeroed to give the same bytes for the
    // same input.
    if (dataAreaSize)
        memset(dataArea.data(), 0, size_t(dataAreaSize));
    for (const Record& record : m_records)
        for (u32 i = 0; i < record.copies && record.storedSize; ++i)
            memcpy(dataArea.data() + record.offsets[i], m_bytes.data() + record.dataStart, record.storedSize);

    // The whole bundle is reserved at once: grown by doubling, a bundle of
    // ten megabytes asked the heap for twice its size at its last write, on
    // top of the files and the data area it is made from.
    const u64 total = u64(out.getSize()) + filesStart + dataAreaSize;
    if (total > ArchiveMemory::MaxSize)
        return false;
    if (out.getCapacity() < total)
    {
        out.reserve(u32(total));
        if (out.hasError())
            return false;
    }
    // Works on a copy: the other header fields go out as they stand in m_header, and these four
    // are overwritten.
    BundleBootHeader header = m_header;
    header.uMagicNumber = BundleBootHeader::MagicNumber;
    header.uFilesStart = u32(filesStart);
    header.uFilesCount = count;
    header.bCompressed = anyCompressed;
    header.serialize(out);
    out.serializeBuffer(table.getData(), table.getSize());
    out.serializeBuffer(dataArea.data(), dataArea.size());
    return !out.hasError();
}

} // namespace QAN
