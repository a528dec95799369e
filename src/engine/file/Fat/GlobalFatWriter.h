#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ArchiveMemory;

// Builds a global file table for the tools, in the format FatBase reads:
// records are written in the order they were added. Refuses what the reader
// would refuse, so every table it writes loads.
class GlobalFatWriter
{
public:
    // Names bundle `id`; false for a name FatBase::isValidBundleName refuses
    // or an id already named.
    bool addBundle(u8 id, const String8& name);
    // The bundles that hold a file, the one lookups answer first (0 to 255
    // ids). False for a file already listed, or when the lists of files held
    // by several bundles (or none) would grow past what 15-bit offsets reach.
    bool addFile(StringID file, const u8* bundleIds, u32 count);

    u32 getFileCount() const { return m_files.size(); }

    bool write(ArchiveMemory& out, u32 engineSignature) const;

private:
    struct FileRecord
    {
        StringID id;
        u32 first = 0;
        u32 count = 0;
    };
    struct BundleRecord
    {
        u8 id = 0;
        String8 name;
    };

    vector<FileRecord> m_files;
    vector<BundleRecord> m_bundles;
    // Every file's bundle ids, back to back.
    vector<u8> m_ids;
    // Bytes the reader's multi-bundle lists will take.
    u32 m_listBytes = 0;
};

} // namespace QAN
