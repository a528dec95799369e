/*
 * Decodes a bundle's file table and answers lookups by path from it. readFromBundle reads the boot
 * header, then the table behind it, into local objects, and checks every copy's range before the
 * members change. A false answer therefore leaves the previous table usable. The lookups only read
 * m_mapFiles.
 */
#include "engine/file/SharableBundleHeader.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/Path.h"
#include "engine/file/BundleBootHeader.h"
#include "engine/file/FilePackMaster.h"

namespace QAN
{

namespace
{
// Fills the archive's bytes from the file's current position; false on a
// failed or short read.
bool readInto(File& file, ArchiveMemory& archive, u32 size)
{
    // A null buffer for a non-zero size means there is no room to read into; an empty table
    // passes.
    if (size && !archive.getData())
        return false;
    u32 done = 0;
    return file.read(archive.getData(), size, &done) && done == size;
}

// Every copy must lie inside the file, so readers never need to guess what a
// short read means.
bool copiesInsideFile(const FileHeaderRuntimeLight& entry, u64 dataAreaSize)
{
    const u64 stored = entry.getStoredSize();
    // This test keeps the subtraction below from wrapping. Comparing that way also avoids adding
    // position and size, which could overflow: with a data area of 1000 and 300 stored bytes,
    // position 700 passes and 701 fails.
    if (stored > dataAreaSize)
        return false;
    for (u32 i = 0; i < entry.getCopyCount(); ++i)
        if (entry.getPosition(i) > dataAreaSize - stored)
            return false;
    return true;
}
} // namespace

// Merges into the map: entries whose ids are not in the new table stay.
void SharableBundleHeader::build(const map<Path, FileHeaderRuntimeLight>& table)
{
    for (const auto& element : table)
        m_mapFiles[element.first] = element.second;
}

bool SharableBundleHeader::readFromBundle(File& file)
{
    const u64 length = file.getLength();
    if (length < BundleBootHeader::Size || file.seek(0, SEEKMODE_BEGIN) != 0)
        return false;

    BundleBootHeader boot;
    {
        ArchiveMemory archive(BundleBootHeader::Size, BundleBootHeader::Size, true);
        if (!readInto(file, archive, BundleBootHeader::Size))
            return false;
        boot.serialize(archive);
        if (archive.hasError() || boot.uMagicNumber != BundleBootHeader::MagicNumber)
            return false;
    }

    // The table lies between the boot header and the data area; both ends
    // must be inside the file before anything is allocated for it.
    if (boot.uFilesStart < BundleBootHeader::Size || boot.uFilesStart > length)
        return false;
    const u32 tableSize = boot.uFilesStart - BundleBootHeader::Size;
    if (tableSize > ArchiveMemory::MaxSize)
        return false;

    FilePackMaster table;
    {
        // There is no seek here: the first read left the file just behind the boot header, where
        // the table begins.
        ArchiveMemory archive(tableSize, tableSize, true);
        if (!readInto(file, archive, tableSize) || !table.serialize(archive) || archive.hasError())
            return false;
    }
    const u64 dataAreaSize = length - boot.uFilesStart;
    for (const auto& element : table.m_vHeader)
        if (!copiesInsideFile(element.second, dataAreaSize))
            return false;

    // Nothing can fail from here on. With m_bReadOnly set the entries stay, but the data start and
    // signatures still follow the file just read.
    if (!m_bReadOnly)
        build(table.m_vHeader);
    m_FilesStart = boot.uFilesStart;
    m_EngineSignature = boot.uEngineSignature;
    m_DataSignature = boot.uDataSignature;
    return true;
}

const FileHeaderRuntimeLight* SharableBundleHeader::getHeaderRuntime(const Path& path) const
{
    return m_mapFiles.find(path);
}

bool SharableBundleHeader::fileExists(const Path& path) const { return m_mapFiles.find(path) != nullptr; }

u64 SharableBundleHeader::fileGetPosition(const Path& path) const
{
    const FileHeaderRuntimeLight* entry = m_mapFiles.find(path);
    // Position 0 is a real place in the data area, so absence needs its own value.
    return entry ? entry->getPosition(0) : InvalidPosition;
}

u64 SharableBundleHeader::fileGetCompressedSize(const Path& path) const
{
    const FileHeaderRuntimeLight* entry = m_mapFiles.find(path);
    return entry ? u64(entry->m_CompressedSize) : InvalidSize;
}

u64 SharableBundleHeader::fileGetSize(const Path& path) const
{
    const FileHeaderRuntimeLight* entry = m_mapFiles.find(path);
    // An absent path and an empty file both give 0; fileExists tells them apart.
    return entry ? u64(entry->m_OriginalSize) : 0;
}

} // namespace QAN
