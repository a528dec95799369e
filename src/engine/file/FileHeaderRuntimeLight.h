#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// One entry of a bundle's file table as the engine keeps it: the file's
// uncompressed size, its stored size (0 when it is stored plain) and the
// offsets of its stored copies, relative to the bundle's data area. A file
// may be stored several times so a reader can take the copy nearest to where
// its disc head stands; every copy holds the same bytes.
//
// File form (big-endian): u32 copy count (low 4 bits), u32 uncompressed
// size, u32 stored size (low 28 bits), a u64 that nothing reads, then one
// u64 offset per copy (a single one when the count is 0 or 1), ascending.
class FileHeaderRuntimeLight
{
public:
    static constexpr u32 MaxCount = 15;
    static constexpr u32 MaxCompressedSize = 0x0FFFFFFFu;
    // An entry with a single offset.
    static constexpr u32 ArchiveMinBytes = 28;

    FileHeaderRuntimeLight();
    // Copies own their offset array.
    FileHeaderRuntimeLight(const FileHeaderRuntimeLight& other);
    FileHeaderRuntimeLight& operator=(const FileHeaderRuntimeLight& other);
    ~FileHeaderRuntimeLight();

    // Both directions. Reading answers false, with the archive failed, when
    // the offsets do not fit in the bytes left or run backwards; the entry is
    // then a plain file with one copy at 0.
    bool serialize(ArchiveMemory& archive);

    // Copies the reader can choose from: 1 for a count of 0 or 1.
    u32 getCopyCount() const { return m_Count > 1 ? m_Count : 1; }
    // Offset of a copy (copy < getCopyCount()) within the data area.
    u64 getPosition(u32 copy) const;
    bool isCompressed() const { return m_CompressedSize != 0; }
    // Bytes that lie in the bundle for one copy.
    u32 getStoredSize() const { return m_CompressedSize ? u32(m_CompressedSize) : m_OriginalSize; }

    // For writers: 1 to MaxCount ascending offsets; false, nothing changed,
    // otherwise.
    bool setPositions(const u64* positions, u32 count);

    u32 m_OriginalSize;
    u32 m_Count : 4;
    u32 m_CompressedSize : 28;
    // The single offset while m_Count <= 1, else the owned array of m_Count.
    union
    {
        u64 m_Position;
        u64* m_Positions;
    };

private:
    void releasePositions();
    void copyPositions(const FileHeaderRuntimeLight& other);
};

} // namespace QAN
