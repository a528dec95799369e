#include "engine/file/Fat/FatBase.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/memory/Memory.h"
#include "engine/file/DiscFile.h"

#include <cstring>

namespace QAN
{

namespace
{
// The bundle ids of the file being looked up. Each lookup has its own, so
// lookups in different tables may run at once.
struct BundleIDsExtractor
{
    u8 m_bundleIds[255];
    u32 m_count = 0;
};
} // namespace

bool FatBase::isValidBundleName(const String8& name)
{
    const u32 length = name.getLen();
    if (length == 0 || length > MaxBundleNameLength)
        return false;
    const char* text = name.cStr();
    if (text[0] == '.' && (length == 1 || (length == 2 && text[1] == '.')))
        return false;
    for (u32 i = 0; i < length; ++i)
    {
        const u8 c = u8(text[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

bool FatBase::load(const Path& path, u32 expectedSignature, int testSignature)
{
    // Table files lie on the disc: the same door as every other disc file,
    // so a mounted disc confines the path under its data root.
    File* file = openDiscFile(path, FILE_ACCESS_READ, 0);
    if (!file)
        return false;
    const bool loaded = load(*file, path, expectedSignature, testSignature);
    deleteCategory(file);
    return loaded;
}

bool FatBase::load(File& file, const Path& path, u32 expectedSignature, int testSignature)
{
    const u64 length = file.getLength();
    if (length > ArchiveMemory::MaxSize || file.seek(0, SEEKMODE_BEGIN) != 0)
        return false;
    const u32 size = u32(length);
    ArchiveMemory archive(size, size, true);
    if (size && !archive.getData())
        return false;
    u32 done = 0;
    if (!file.read(archive.getData(), size, &done) || done != size)
        return false;
    const bool decoded = serialize(archive, expectedSignature, testSignature);
    m_id = path.getStringID();
    m_bundleRoot = path.getDirectory();
    return decoded;
}

bool FatBase::serialize(ArchiveMemory& archive, u32 expectedSignature, int testSignature)
{
    // The program only reads tables; the tools write them with GlobalFatWriter.
    if (!archive.isReading())
        return false;

    u32 magic = 0;
    archive.serialize(magic);
    if (archive.hasError() || magic != Magic)
        return false;
    archive.serialize(m_engineSignature);
    if (archive.hasError() || (testSignature && m_engineSignature != expectedSignature))
        return false;
    u32 version = 0;
    archive.serialize(version);
    if (archive.hasError() || version != Version)
        return false;

    const u32 base = m_bundleTOC.size();
    u32 fileCount = 0;
    if (!archive.serializeCount(fileCount, 8))
        return false;
    for (u32 i = 0; i < fileCount; ++i)
    {
        u32 id = StringID::InvalidId;
        u32 bundleCount = 0;
        archive.serialize(id);
        if (!archive.serializeCount(bundleCount, 1))
            return false;
        FileLink link;
        if (bundleCount == 1)
        {
            u8 bundle = 0;
            archive.serialize(bundle);
            link = FileLink::single(bundle + base);
        }
        else
        {
            // The list starts with its count as one byte and is reached
            // through 15 bits: beyond either, files would resolve to the
            // wrong bundles.
            const u32 offset = m_bundleIds.size();
            if (bundleCount > 0xFF || offset > MaxBundleIdsOffset)
                return false;
            link = FileLink::list(offset);
            m_bundleIds.push_back(u8(bundleCount));
            for (u32 j = 0; j < bundleCount; ++j)
            {
                u8 bundle = 0;
                archive.serialize(bundle);
                m_bundleIds.push_back(u8(bundle + base));
            }
        }
        if (archive.hasError())
            return false;
        m_files[StringID(id)] = link;
    }

    u32 bundleCount = 0;
    if (!archive.serializeCount(bundleCount, 5))
        return false;
    for (u32 i = 0; i < bundleCount; ++i)
    {
        u8 bundle = 0;
        String8 name;
        archive.serialize(bundle);
        name.serialize(archive);
        // Names become paths beside the table: nothing may lead elsewhere.
        if (archive.hasError() || !isValidBundleName(name))
            return false;
        m_bundleTOC[u8(bundle + base)] = name;
    }
    return !archive.hasError();
}

Path FatBase::findBundleContaining(const Path& file) const
{
    auto found = m_files.find(file.getStringID());
    if (found == m_files.end())
        return Path::EmptyPath;

    BundleIDsExtractor extractor;
    const FileLink link = found->second;
    if (link.isSingle())
    {
        extractor.m_bundleIds[0] = u8(link.bundleId());
        extractor.m_count = 1;
    }
    else
    {
        const u32 offset = link.bundleIds();
        if (offset >= m_bundleIds.size() || offset + 1u + m_bundleIds[offset] > m_bundleIds.size())
            return Path::EmptyPath;
        extractor.m_count = m_bundleIds[offset];
        if (extractor.m_count)
            memcpy(extractor.m_bundleIds, &m_bundleIds[offset + 1], extractor.m_count);
    }
    if (extractor.m_count == 0)
        return Path::EmptyPath;

    auto bundle = m_bundleTOC.find(extractor.m_bundleIds[0]);
    if (bundle == m_bundleTOC.end())
        return Path::EmptyPath;
    Path result = m_bundleRoot;
    result.changeBasename(bundle->second);
    // A directory too long to take the whole name would name another file.
    if (strlen(result.getBasename()) != bundle->second.getLen())
        return Path::EmptyPath;
    return result;
}

} // namespace QAN
