/*
 * Maps short names to file paths through a table read from an archive. Loading brings the whole
 * file into memory, parses it with the same serialize call that writes tables, and then frees the
 * buffer. The version comes first in the archive because it decides the layout of the entries
 * after it. When loading fails the table is empty, and lookups give the empty path.
 */
#include "engine/scene/AliasManager.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"

namespace QAN
{

const char* const AliasManager::DEFAULT_TABLE = "enginedata/common.alias8";

namespace AliasTable
{
// Fewest bytes of one entry: two empty texts and an empty path (two lengths,
// id and flags), plus the mask when the version carries it.
u32 minEntryBytes(u32 version)
{
    return 4 + 4 + Path::ArchiveMinBytes + (version != 0 ? 4 : 0);
}
} // namespace AliasTable

void serializeValue(aliasSlot& slot, ArchiveMemory& archive, u32 version)
{
    slot.m_key.serialize(archive);
    slot.m_path.serialize(archive);
    if (version != 0)
        archive.serialize(slot.m_platforms);
}

bool aliasContainer::load(const Path& file)
{
    // Cleared here as well as in serialize, because a file that cannot be read returns before
    // serialize runs.
    m_mSlot.clear();
    FileManager* files = FileManager::getptr();
    u8* buffer = nullptr;
    u32 length = 0;
    if (!files || !files->readWholeFile(file, buffer, length))
        return false;
    ArchiveMemory archive(buffer, length);
    const bool ok = serialize(archive);
    Memory::free(buffer);
    if (!ok)
        QAN_LOG_ERROR("AliasManager: alias table '%s' is damaged; no alias is known", file.toString8().cStr());
    return ok;
}

bool aliasContainer::serialize(ArchiveMemory& archive, u32 writeVersion)
{
    // When reading, this start value is replaced by the stored version. Any version other than 0
    // is taken to carry the platform mask.
    u32 version = archive.isReading() ? Version : writeVersion;
    archive.serialize(version);
    if (!archive.isReading())
    {
        u32 count = m_mSlot.size();
        archive.serialize(count);
        for (auto& entry : m_mSlot)
        {
            // The map's key is const, so a copy is passed to serialize.
            String8 key = entry.first;
            key.serialize(archive);
            serializeValue(entry.second, archive, version);
        }
        return !archive.hasError();
    }

    m_mSlot.clear();
    m_version = version;
    u32 count = 0;
    // The smallest entry size depends on the version, being 4 bytes more with the mask, so the
    // version has to be read before the count.
    if (archive.hasError() || !archive.serializeCount(count, AliasTable::minEntryBytes(version)))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        String8 key;
        key.serialize(archive);
        aliasSlot slot;
        serializeValue(slot, archive, version);
        if (archive.hasError())
        {
            m_mSlot.clear();
            return false;
        }
        // A repeated key takes the later slot.
        m_mSlot[key] = slot;
    }
    return true;
}

// The result refers into the table, so it must not be kept across a reload.
const Path& aliasContainer::getPath(const String8& name) const
{
    String8 key(name);
    key.toLower();
    auto found = m_mSlot.find(key);
    return found == m_mSlot.end() ? Path::EmptyPath : found->second.m_path;
}

// A key given as "Common" is stored that way and getPath, which searches for "common", does not
// find it; pass lower case.
void aliasContainer::addAlias(const String8& key, const Path& path, u32 platforms)
{
    aliasSlot& slot = m_mSlot[key];
    slot.m_key = key;
    slot.m_path = path;
    slot.m_platforms = platforms;
}

bool AliasManager::loadDefault()
{
    m_filename = Path(DEFAULT_TABLE);
    const bool ok = m_aliasContainer.load(m_filename);
    if (ok)
        QAN_LOG_INFO("AliasManager: %u aliases from '%s'", m_aliasContainer.size(), DEFAULT_TABLE);
    else
        QAN_LOG_VERBOSE("AliasManager: no alias table '%s' in the data", DEFAULT_TABLE);
    return ok;
}

} // namespace QAN
