#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// Version words of binary formats, and the engine's own version number.
class Versioning
{
public:
    // Writing: stores `version` as a u32 and answers true. Reading: reads a
    // u32 and answers whether it equals `version` (false as well when the
    // word could not be read); the caller decides what a mismatch means.
    static bool serializeVersion(ArchiveMemory& archive, u32 version);
    // Changelist number of the engine build; 0 when the build carries none
    // (the version text then says " - BETA"). Scenes store it with their data.
    static u32 getEngineVersion();

private:
    static const u32 s_engineVersion;
};

} // namespace QAN
