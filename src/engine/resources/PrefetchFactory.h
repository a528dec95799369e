#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/resources/ResourceType.h"

namespace QAN
{

class Path;
class Resource;
class TemplateClientHandler;

// Prefetch callbacks by file extension: what to read ahead when a file of
// that kind is about to be needed.
class PrefetchFactory
{
public:
    // What a callback is given: the resource being prefetched for, the
    // client that records the templates it uses, and the reference kind.
    struct Params
    {
        Resource* res = nullptr;
        TemplateClientHandler* hdl = nullptr;
        u8 refType = 0;
        ResourceType type = ResourceType_Texture;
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
