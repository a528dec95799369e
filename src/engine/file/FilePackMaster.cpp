/*
 * Reads or writes a bundle's file table through one archive. Writing walks the map and emits each
 * entry's numbers before its path; reading rebuilds the map in that order and checks every path
 * before it becomes a key.
 */
#include "engine/file/FilePackMaster.h"

#include "core/archive/ArchiveMemory.h"

#include <cstring>

namespace QAN
{

bool FilePackMaster::isValidEntryPath(const Path& path)
{
    if (path.getBasename()[0] == 0)
        return false;
    char text[Path::BufferSize];
    const char* end = path.toBuffer(text);
    const char* component = text;
    // The <= lets a trailing separator yield an empty last component, which is refused. For "ab/c"
    // the components start at 0 and 3; the next start, 5, lies past the end, 4.
    while (component <= end)
    {
        const char* separator = static_cast<const char*>(memchr(component, '/', size_t(end - component)));
        const char* componentEnd = separator ? separator : end;
        const size_t length = size_t(componentEnd - component);
        if (length == 0 || (length == 1 && component[0] == '.') ||
            (length == 2 && component[0] == '.' && component[1] == '.'))
            return false;
        component = componentEnd + 1;
    }
    return true;
}

bool FilePackMaster::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        u32 count = m_vHeader.size();
        archive.serialize(count);
        for (auto& element : m_vHeader)
        {
            Path path = element.first;
            element.second.serialize(archive);
            path.serialize(archive);
        }
        return !archive.hasError();
    }

    m_vHeader.clear();
    u32 count = 0;
    if (!archive.serializeCount(count, EntryMinBytes))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        FileHeaderRuntimeLight entry;
        Path path;
        if (!entry.serialize(archive))
            return false;
        path.serialize(archive);
        if (archive.hasError() || !isValidEntryPath(path))
            return false;
        // On a false return above, the entries stored so far stay in the map.
        m_vHeader[path] = entry;
    }
    return true;
}

} // namespace QAN
