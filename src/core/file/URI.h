#pragma once

#include "core/Types.h"
#include "core/file/Path.h"

namespace QAN
{

class String8;

// Where a resource comes from: a data path (local: read through the bundles
// after cooking) or an http/https address (remote: fetched as it is).
class URI
{
public:
    URI() = default;
    // Local unless the text begins with "http://" or "https://" (any case).
    explicit URI(const Path& path);
    URI(const Path& path, bbool isLocal) : m_value(path), m_isLocal(isLocal) {}

    // An address that came from outside (a server's reply, downloaded data)
    // may only name something remote: false, `out` untouched, unless the
    // text is an http or https address. Such a URI never reaches a lookup of
    // local data, whatever its path would mean as a data path.
    static bool fromNetwork(const String8& text, URI& out);
    // Whether the text begins with "http://" or "https://" (any case).
    static bool isRemoteText(const char* text);

    const Path& getPath() const { return m_value; }
    bool isLocal() const { return m_isLocal != 0; }

    Path m_value;
    bbool m_isLocal = 1;
};

} // namespace QAN
