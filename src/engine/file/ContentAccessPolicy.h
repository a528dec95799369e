#pragma once

#include "core/Types.h"

namespace QAN
{

class Path;
class String8;

// What data named from outside (downloaded content, server replies) may
// reach. Local paths: inside the data root, and inside the downloaded-content
// area only under a root registered by the downloaded-content manager (none
// until it registers one). Addresses: http or https, to a host of the
// allow-list, read from the setting QK_HTTP_ALLOWED_HOSTS on first use
// ("host" or "host:port" entries separated by commas or spaces; no setting,
// no host). Any thread.
class ContentAccessPolicy
{
public:
    static void registerDownloadContentRoot(const Path& root);
    static void unregisterDownloadContentRoot(const Path& root);
    static void clearDownloadContentRoots();
    static u32 getDownloadContentRootCount();

    // A relative data path that never climbed above its start, and that
    // lies under a registered root when it is in the downloaded-content area.
    static bool isLocalPathAllowed(const Path& path);

    // Replaces the allow-list (the setting is then no longer read).
    static void setAllowedHosts(const char* list);
    // An http or https address without user information whose host (and
    // port, when the entry names one) is on the allow-list.
    static bool isUrlAllowed(const char* url);
    // Whether a redirect from `from` to `to` may be followed: `to` is
    // allowed, and a secure address never leads to a plain one. A refusal is
    // logged with the hop it names.
    static bool isRedirectAllowed(const char* from, const char* to);
};

} // namespace QAN
