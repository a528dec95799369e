/*
 * Writes a version word or checks a stored one, and hands out the engine number.
 */
#include "core/archive/Versioning.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

const u32 Versioning::s_engineVersion = 0;

bool Versioning::serializeVersion(ArchiveMemory& archive, u32 version)
{
    if (!archive.isReading())
    {
        archive.serialize(version);
        return !archive.hasError();
    }
    u32 stored = 0;
    archive.serialize(stored);
    // Error test comes first: after a failed read, stored may still be 0 and would match version
    // 0.
    return !archive.hasError() && stored == version;
}

u32 Versioning::getEngineVersion()
{
    return s_engineVersion;
}

} // namespace QAN
