/*
 * Looks entries up by path id; find returns a pointer into the map, valid no longer than the
 * entry.
 */
#include "engine/file/FileHeaderMap.h"

#include "core/file/Path.h"

namespace QAN
{

FileHeaderRuntimeLight& FileHeaderMap::operator[](const Path& path) { return m_files[path.getStringID()]; }

const FileHeaderRuntimeLight* FileHeaderMap::find(const Path& path) const
{
    auto it = m_files.find(path.getStringID());
    return it == m_files.end() ? nullptr : &it->second;
}

} // namespace QAN
