#pragma once

#include "core/Types.h"

namespace QAN
{

class File;
class Path;

// Files of the disc for the file layer above it: the console back end
// (hwFile, which also routes downloaded content) while a disc is mounted,
// else a plain host file under the data root, which is how tools and tests
// without a disc image see the data. Allocated under mId_System; null when
// the file does not open.
File* openDiscFile(const Path& path, u32 mode, u32 attributes);
bool discFileExists(const Path& path);

} // namespace QAN
