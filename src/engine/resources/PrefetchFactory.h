#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

class Path;

// Prefetch callbacks by file extension: what to read ahead when a file of
// that kind is about to be needed.
class PrefetchFactory
{
public:
    struct Params
    {
        u32 flags = 0;
    };
    using Callback = bool (*)(const Path& path, Params& params);

    // Records the callback of an extension (case ignored); a later
    // registration of the same extension is ignored. False when ignored.
    static bool registerCallback(const String8& extension, Callback callback);
    // Null for an extension without a callback.
    static Callback getCallback(const String8& extension);
    static u32 getCallbackCount();
    static void clear();
};

} // namespace QAN
