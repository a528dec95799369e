#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/strings/StringID.h"
#include "engine/file/FileHeaderRuntimeLight.h"

namespace QAN
{

class Path;

// A bundle's entries keyed by the StringID of their path: lookups hash the
// requested path, so letter case does not matter.
class FileHeaderMap
{
public:
    // The slot of the path's id, created empty when missing.
    FileHeaderRuntimeLight& operator[](const Path& path);
    // Null when absent.
    const FileHeaderRuntimeLight* find(const Path& path) const;

    map<StringID, FileHeaderRuntimeLight> m_files;
};

} // namespace QAN
