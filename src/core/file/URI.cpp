#include "core/file/URI.h"

#include "core/strings/String8.h"

#include <strings.h>

namespace QAN
{

URI::URI(const Path& path) : m_value(path)
{
    char text[Path::BufferSize];
    path.toBuffer(text);
    m_isLocal = isRemoteText(text) ? 0 : 1;
}

bool URI::isRemoteText(const char* text)
{
    return text && (strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0);
}

bool URI::fromNetwork(const String8& text, URI& out)
{
    if (!isRemoteText(text.cStr()))
        return false;
    // An address keeps its double slash and its case: it is not a data path.
    Path address(text, Path::FLAG_KEEP_SLASHES | Path::FLAG_KEEP_CASE | Path::FLAG_NO_DATA_ROOT);
    char check[Path::BufferSize];
    address.toBuffer(check);
    // A text cut short or normalised away from the scheme is refused.
    if (!isRemoteText(check) || (address.getFlags() & (Path::FLAG_TEXT_TOO_LONG | Path::FLAG_BASENAME_TOO_LONG)))
        return false;
    out = URI(address, 0);
    return true;
}

} // namespace QAN
