#pragma once

#include "core/Types.h"
#include "core/file/Path.h"

namespace QAN
{

class BundleFile;

// How a packed file is opened.
enum fileMode : u32
{
    // A compressed file comes back inflated.
    eFile_standard = 0,
    // A compressed file comes back with its stored bytes (inflated later).
    eFile_keepCompressed = 1,
};

// One file of a load batch, placed on the bundles' global line so that the
// batch can be read in disc order. Filled by the bundle manager; the caller
// owns it and sets m_filePath.
struct FilesPosition
{
    BundleFile* m_file = nullptr;
    // The bundle's global position.
    u64 m_bundleKey = 0;
    // The file's offset in the bundle file; all ones when no bundle holds it.
    u64 m_Position = 0;
    Path m_filePath;
    // Bytes to read: the stored size of a compressed file.
    u64 m_fileSize = 0;
    u32 m_isCompressed = 0;
};

} // namespace QAN
