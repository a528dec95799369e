#pragma once

#include "core/misc/Platform.h"
#include "core/strings/String8.h"

namespace QAN
{

// One row of the platform table: an id and the name that platform-specific
// file names (cooked folders, bundle names) are built from.
struct PlatformDef
{
    Platform::Id id;
    String8 str;
};

// The platform table, built on the first call: its address in *table and the
// number of rows before the end marker in *count, each only when given.
void getPlatformsInfo(const PlatformDef** table, u32* count);

} // namespace QAN
