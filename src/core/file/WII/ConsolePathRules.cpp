/*
 * Checks the path's flags first, so a text that was cut short is refused even if a base name is
 * left.
 */
#include "core/file/WII/ConsolePathRules.h"

#include "core/file/Path.h"

namespace QAN
{

bool isConsolePathUsable(const Path& path)
{
    constexpr u32 Refused = Path::FLAG_TEXT_TOO_LONG | Path::FLAG_BASENAME_TOO_LONG | Path::FLAG_RELATIVE_INVALID;
    if ((path.getFlags() & Refused) != 0)
        return false;
    return path.getBasename()[0] != 0 || path.getDirEntry() != nullptr;
}

} // namespace QAN
