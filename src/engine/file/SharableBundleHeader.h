#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "engine/file/FileHeaderMap.h"

namespace QAN
{

class File;
class Path;

// The decoded file table of one bundle, shared by every opened copy of that
// bundle (each thread reading a bundle has its own file handle, but the table
// is decoded once). Positions are relative to the data area, m_FilesStart.
class SharableBundleHeader
{
public:
    // Lookups of an absent path answer these.
    static constexpr u64 InvalidPosition = ~u64(0);
    static constexpr u64 InvalidSize = ~u64(0);

    SharableBundleHeader() = default;
    SharableBundleHeader(const SharableBundleHeader&) = delete;
    SharableBundleHeader& operator=(const SharableBundleHeader&) = delete;

    // Copies every entry of a decoded table into m_mapFiles under its path's
    // id (a later entry of the same id replaces an earlier one).
    void build(const map<Path, FileHeaderRuntimeLight>& table);

    // Reads the boot header and the file table of a bundle from the start of
    // `file` into this table: the entries (unless m_bReadOnly), the data
    // area's start and the two signatures. Answers false when the file is not
    // a bundle or is damaged: wrong magic, short reads, a table that does not
    // fit before the data area, or a copy that lies past the end of the file.
    // The entries are only replaced once the whole table has decoded.
    bool readFromBundle(File& file);

    const FileHeaderRuntimeLight* getHeaderRuntime(const Path& path) const;
    bool fileExists(const Path& path) const;
    // Offset of the first copy, relative to the data area.
    u64 fileGetPosition(const Path& path) const;
    // Stored size: 0 for a plain file.
    u64 fileGetCompressedSize(const Path& path) const;
    // Uncompressed size; 0 when absent.
    u64 fileGetSize(const Path& path) const;
    // Bundles carry no file times.
    u64 fileGetLastTimeWriteAccess(const Path&) const { return 0; }

    FileHeaderMap m_mapFiles;
    // Set: opening a bundle with this table leaves m_mapFiles as it is.
    u32 m_bReadOnly = 0;
    u32 m_bPersitent = 0;
    u32 m_bDeletePending = 0;
    s32 m_refCount = 0;
    s32 m_prio = 0;
    u32 m_FilesStart = 0;
    u32 m_DataSignature = 0;
    u32 m_EngineSignature = 0;
};

} // namespace QAN
