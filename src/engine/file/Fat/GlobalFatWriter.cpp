/*
 * Collects bundle names and each file's bundle ids, then writes them in the field order
 * FatBase::serialize reads. The add functions do the checking and change nothing when they refuse,
 * so write only copies records out. Duplicates are found by scanning the earlier records.
 */
#include "engine/file/Fat/GlobalFatWriter.h"

#include "core/archive/ArchiveMemory.h"
#include "engine/file/Fat/FatBase.h"

namespace QAN
{

bool GlobalFatWriter::addBundle(u8 id, const String8& name)
{
    if (!FatBase::isValidBundleName(name))
        return false;
    for (const BundleRecord& bundle : m_bundles)
        if (bundle.id == id)
            return false;
    BundleRecord record;
    record.id = id;
    record.name = name;
    m_bundles.push_back(record);
    return true;
}

bool GlobalFatWriter::addFile(StringID file, const u8* bundleIds, u32 count)
{
    if (count > 0xFF || (count && !bundleIds))
        return false;
    for (const FileRecord& other : m_files)
        if (other.id == file)
            return false;
    // The reader keeps a single id in the link itself; any other count, 0 included, takes a count
    // byte plus the ids. m_listBytes is where the next list would start: lists of 3 and 2 ids
    // start at 0 and 4 and leave it at 7.
    if (count != 1)
    {
        if (m_listBytes > FatBase::MaxBundleIdsOffset)
            return false;
        m_listBytes += 1 + count;
    }
    FileRecord record;
    record.id = file;
    record.first = m_ids.size();
    record.count = count;
    for (u32 i = 0; i < count; ++i)
        m_ids.push_back(bundleIds[i]);
    m_files.push_back(record);
    return true;
}

bool GlobalFatWriter::write(ArchiveMemory& out, u32 engineSignature) const
{
    if (out.isReading())
        return false;
    u32 magic = FatBase::Magic;
    u32 version = FatBase::Version;
    u32 fileCount = m_files.size();
    u32 bundleCount = m_bundles.size();
    out.serialize(magic);
    out.serialize(engineSignature);
    out.serialize(version);
    out.serialize(fileCount);
    for (const FileRecord& record : m_files)
    {
        // serialize works on a variable in both directions, hence local copies of the const
        // record.
        u32 id = record.id.getId();
        u32 count = record.count;
        out.serialize(id);
        out.serialize(count);
        for (u32 i = 0; i < record.count; ++i)
        {
            u8 bundle = m_ids[record.first + i];
            out.serialize(bundle);
        }
    }
    out.serialize(bundleCount);
    for (const BundleRecord& record : m_bundles)
    {
        u8 id = record.id;
        String8 name = record.name;
        out.serialize(id);
        name.serialize(out);
    }
    return !out.hasError();
}

} // namespace QAN
