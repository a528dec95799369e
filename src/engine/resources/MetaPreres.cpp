/*
 * Loads the table that links maps to the resources they use, and counts for a set of candidate
 * maps how many need each resource. The file path goes through the buffer version, which fills a
 * separate table, checks it and only then replaces both lists. Maps refer to resources by
 * position, so the two lists must change together.
 */
#include "engine/resources/MetaPreres.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"

namespace QAN
{

void MetaPreres::MapInfo::serialize(ArchiveMemory& archive)
{
    mapName.serialize(archive);
    archive.serialize(mapNameID.m_id);
    resourceIndices.serialize(archive);
}

void MetaPreres::ResourceInfo::serialize(ArchiveMemory& archive)
{
    path.serialize(archive);
    archive.serialize(restype);
}

void MetaPreres::serialize(ArchiveMemory& archive)
{
    mapList.serialize(archive);
    resourceList.serialize(archive);
}

bool MetaPreres::isValid() const
{
    const u32 count = resourceList.size();
    for (const MapInfo& map : mapList)
        for (u32 index : map.resourceIndices)
            if (index >= count)
                return false;
    return true;
}

bool MetaPreres::loadFromBuffer(const u8* data, u32 size)
{
    if (!data && size)
        return false;
    ArchiveMemory archive(data, size);
    MetaPreres read;
    read.serialize(archive);
    // A damaged table is refused whole: the preload thread would otherwise
    // count into entries that do not exist.
    if (archive.hasError() || !read.isValid())
        return false;
    mapList = read.mapList;
    resourceList = read.resourceList;
    return true;
}

bool MetaPreres::loadFromFile(const Path& path)
{
    FileManager* files = FileManager::getptr();
    u8* buffer = nullptr;
    u32 size = 0;
    if (!files || !files->readWholeFile(path, buffer, size))
        return false;
    const bool loaded = loadFromBuffer(buffer, size);
    Memory::free(buffer);
    return loaded;
}

void MetaPreres::getResourceUsage(const vector<StringID>& maps, vector<u32>& usage) const
{
    usage.clear();
    usage.resize(resourceList.size());
    for (u32& count : usage)
        count = 0;
    // With maps {A, A} and A listing resource 3 once, usage[3] ends at 2, more than the number of
    // distinct maps.
    for (const StringID& id : maps)
        for (const MapInfo& map : mapList)
        {
            if (map.mapNameID != id)
                continue;
            // Both lists are public and serialize does not check indices, so one past the end is
            // skipped here.
            for (u32 index : map.resourceIndices)
                if (index < usage.size())
                    ++usage[index];
            break;
        }
}

} // namespace QAN
