#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "engine/file/BundleBootHeader.h"
#include "engine/file/FileHeaderRuntimeLight.h"

namespace QAN
{

class ArchiveMemory;

// Builds a bundle file for the tools: files are added with their path, how
// they are stored (plain or as one zlib stream) and how many copies the data
// area holds, then write() lays the data area out and writes boot header,
// file table and data in the format the engine reads. The table lists the
// files in the order they were added, so the same input gives the same bytes.
class BundleWriter
{
public:
    enum Storage : u32
    {
        Storage_Plain = 0,
        Storage_Compressed = 1,
    };

    // Words of the boot header that the writer does not compute (version,
    // platform, signatures, flags of the data); magic, table end, file count
    // and the compressed flag are filled by write().
    BundleBootHeader& header() { return m_header; }

    // Adds a file stored in `copies` copies (1 to 15). The first copy goes in
    // order of addition; the extra ones follow all first copies, so the
    // copies of a file lie far apart. A compressed request for an empty file,
    // or for one whose zlib stream would not fit the table's 28-bit stored
    // size, stores it plain. False, nothing added, for a path that cannot
    // name a data file (empty, cut short, "." or ".." components), a path
    // already added (by its id), or a bad copy count.
    bool addFile(const Path& path, const u8* data, u32 size, Storage storage, u32 copies = 1);
    // The same with the copies at chosen data-area offsets (1 to 15,
    // ascending). Files added by addFile are placed around them.
    bool addFileAt(const Path& path, const u8* data, u32 size, Storage storage, const u64* offsets, u32 count);

    u32 getFileCount() const { return m_records.size(); }

    // Writes the whole bundle to `out` (a writing archive). False when chosen
    // copies overlap each other or the bundle would not fit an archive.
    bool write(ArchiveMemory& out);

private:
    struct Record
    {
        Path path;
        u32 dataStart = 0;
        u32 storedSize = 0;
        u32 originalSize = 0;
        bool compressed = false;
        bool fixed = false;
        u32 copies = 1;
        u64 offsets[FileHeaderRuntimeLight::MaxCount] = {};
    };

    bool addRecord(const Path& path, const u8* data, u32 size, Storage storage, Record& record);
    bool layOut(u64& dataAreaSize);

    BundleBootHeader m_header;
    vector<Record> m_records;
    // Stored bytes of every file, back to back.
    vector<u8> m_bytes;
};

} // namespace QAN
