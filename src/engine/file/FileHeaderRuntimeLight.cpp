/*
 * Holds one bundle entry: its sizes and the offsets of its copies. With at most one copy the
 * offset sits in m_Position; with more, m_Positions owns a heap array, and m_Count alone tells
 * which applies. The old array is therefore released before a new count is set, and copying an
 * entry duplicates the array. serialize writes the entry or rebuilds it, passing lists of several
 * offsets through setPositions.
 */
#include "engine/file/FileHeaderRuntimeLight.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"

#include <cstring>

namespace QAN
{

namespace
{
u64* allocatePositions(u32 count)
{
    return static_cast<u64*>(Memory::mallocCategory(sizeof(u64) * count, MemoryId::mId_Bundle));
}

// Raises the archive's sticky error from outside: a seek past its data is
// the one way the archive offers.
void failArchive(ArchiveMemory& archive)
{
    archive.seek(archive.getSize() + 1);
}
} // namespace

FileHeaderRuntimeLight::FileHeaderRuntimeLight() : m_OriginalSize(0), m_Count(0), m_CompressedSize(0), m_Position(0) {}

FileHeaderRuntimeLight::FileHeaderRuntimeLight(const FileHeaderRuntimeLight& other)
    : m_OriginalSize(other.m_OriginalSize), m_Count(0), m_CompressedSize(other.m_CompressedSize), m_Position(0)
{
    copyPositions(other);
}

FileHeaderRuntimeLight& FileHeaderRuntimeLight::operator=(const FileHeaderRuntimeLight& other)
{
    if (this != &other)
    {
        releasePositions();
        m_OriginalSize = other.m_OriginalSize;
        m_CompressedSize = other.m_CompressedSize;
        copyPositions(other);
    }
    return *this;
}

FileHeaderRuntimeLight::~FileHeaderRuntimeLight() { releasePositions(); }

void FileHeaderRuntimeLight::releasePositions()
{
    // Must run before m_Count changes: the count is the only sign that there is an array to free.
    if (m_Count > 1)
        Memory::free(m_Positions);
    m_Count = 0;
    m_Position = 0;
}

// Overwrites the count and offsets without freeing, so the entry must own no array when this is
// called.
void FileHeaderRuntimeLight::copyPositions(const FileHeaderRuntimeLight& other)
{
    if (other.m_Count <= 1)
    {
        m_Count = other.m_Count;
        m_Position = other.m_Position;
        return;
    }
    u64* positions = allocatePositions(other.m_Count);
    if (!positions)
    {
        // Every copy holds the same bytes: without memory for the list the
        // entry keeps its first copy and stays readable.
        m_Count = 1;
        m_Position = other.m_Positions[0];
        return;
    }
    memcpy(positions, other.m_Positions, sizeof(u64) * other.m_Count);
    m_Count = other.m_Count;
    m_Positions = positions;
}

// With several copies the caller keeps `copy` below m_Count; otherwise it is ignored.
u64 FileHeaderRuntimeLight::getPosition(u32 copy) const
{
    return m_Count > 1 ? m_Positions[copy] : m_Position;
}

bool FileHeaderRuntimeLight::setPositions(const u64* positions, u32 count)
{
    if (count == 0 || count > MaxCount)
        return false;
    // Equal neighbours pass: 100, 100, 200 is accepted, 200, 100 is refused.
    for (u32 i = 1; i < count; ++i)
        if (positions[i] < positions[i - 1])
            return false;
    if (count == 1)
    {
        releasePositions();
        m_Count = 1;
        m_Position = positions[0];
        return true;
    }
    // The new array is filled before the old one is released, so a failed allocation leaves the
    // entry as it was.
    u64* copy = allocatePositions(count);
    if (!copy)
        return false;
    memcpy(copy, positions, sizeof(u64) * count);
    releasePositions();
    m_Count = count;
    m_Positions = copy;
    return true;
}

bool FileHeaderRuntimeLight::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        u32 count = m_Count;
        u32 storedSize = m_CompressedSize;
        u64 unused = 0;
        archive.serialize(count);
        archive.serialize(m_OriginalSize);
        archive.serialize(storedSize);
        // The reading branch consumes this word too; dropping it on one side would shift the
        // offsets by eight bytes.
        archive.serialize(unused);
        for (u32 i = 0; i < getCopyCount(); ++i)
        {
            u64 position = getPosition(i);
            archive.serialize(position);
        }
        return !archive.hasError();
    }

    releasePositions();
    m_OriginalSize = 0;
    m_CompressedSize = 0;
    u32 countWord = 0;
    u32 storedWord = 0;
    u64 unused = 0;
    archive.serialize(countWord);
    archive.serialize(m_OriginalSize);
    archive.serialize(storedWord);
    archive.serialize(unused);
    // Higher bits of both words are discarded. The masked count cannot exceed MaxCount, so the
    // list fits the local array below.
    const u32 count = countWord & MaxCount;
    m_CompressedSize = storedWord & MaxCompressedSize;
    // A count of 0 is still followed by one offset, which has to be read to reach the next entry.
    if (count <= 1)
    {
        archive.serialize(m_Position);
        m_Count = count;
        return !archive.hasError();
    }

    // A list cut short is refused before its offsets are read: three copies need 24 bytes left.
    if (archive.hasError() || archive.getBytesLeft() < count * sizeof(u64))
    {
        failArchive(archive);
        return false;
    }
    u64 positions[MaxCount];
    for (u32 i = 0; i < count; ++i)
        archive.serialize(positions[i]);
    // Readers choose a copy by walking the offsets in order; a list that runs
    // backwards would send them past its end.
    if (!setPositions(positions, count))
    {
        failArchive(archive);
        return false;
    }
    return true;
}

} // namespace QAN
