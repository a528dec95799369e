#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "engine/file/BundleBootHeader.h"
#include "engine/file/FileHeaderRuntimeLight.h"

namespace QAN
{

class ArchiveMemory;

// A bundle's whole file table while it is read (or written): a u32 entry
// count, then per entry its numbers (FileHeaderRuntimeLight) followed by its
// path in the archived Path form.
class FilePackMaster
{
public:
    // An entry with one offset and an empty directory and base name.
    static constexpr u32 EntryMinBytes = FileHeaderRuntimeLight::ArchiveMinBytes + Path::ArchiveMinBytes;

    // Reading fills m_vHeader (an entry repeated under one path keeps the
    // later one) and answers false as soon as the bytes are damaged: counts
    // or lengths past the end, offsets out of order, or a path that could not
    // name a data file (see isValidEntryPath). Writing writes m_vHeader in
    // map order.
    bool serialize(ArchiveMemory& archive);

    // A data file's path: a base name, and no empty, "." or ".." component
    // (so no leading separator either). Stored paths are normalised, so
    // anything else was made by hand or damaged.
    static bool isValidEntryPath(const Path& path);

    map<Path, FileHeaderRuntimeLight> m_vHeader;
    // Left zero: the boot header is read on its own, before the table.
    BundleBootHeader m_bundleBootHeader;
};

} // namespace QAN
