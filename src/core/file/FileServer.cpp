/*
 * Maps engine paths to platform texts and back, and derives the names of cooked files; it works on
 * text alone and opens nothing. rebuildCookDepot stores the cook folder that getCookedName and
 * getDirectoryFromCookedFolder use, so it must run before them. The variants taking a platform
 * build that folder anew on each call and leave the stored one alone.
 */
#include "core/file/FileServer.h"

#include <cstring>

namespace QAN
{

namespace
{
// True when text begins with prefix, ASCII letters compared without case.
bool startsWithNoCase(const char* text, const String8& prefix)
{
    const u32 n = prefix.getLen();
    // With this check the loop cannot run past the end of text.
    if (std::strlen(text) < n)
        return false;
    for (u32 i = 0; i < n; ++i)
    {
        char a = text[i];
        char b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
} // namespace

FileServer::FileServer() : m_currentCookPlatform(Platform::InvalidPlatformValue) {}

FileServer::~FileServer() = default;

Path FileServer::buildCookPath(const Platform& platform)
{
    String8 text("CACHE/QAN_COOKED/");
    text += platform.getString();
    Path cook(text);
    // Makes the platform name a directory. Left as a base name, it would run into the text
    // appended later, as in "wiiworld/maps/".
    cook.setDirectory();
    return cook;
}

void FileServer::rebuildCookDepot(const Platform& platform)
{
    m_cookPath = buildCookPath(platform);
    m_currentCookPlatform = platform;
}

namespace
{
bool directoryInCookFolder(Path& out, const Path& source, const Path& cookPath)
{
    // This is a plain text prefix test, so an empty cook path matches every source and nothing is
    // redirected.
    if (source.isInsideDirectory(cookPath))
        return false;
    Path directory = cookPath;
    directory.appendPath(source.getDirectory());
    out = directory;
    return true;
}
} // namespace

bool FileServer::getDirectoryFromCookedFolder(Path& out, const Path& source) const
{
    return directoryInCookFolder(out, source, m_cookPath);
}

bool FileServer::getDirectoryFromCookedFolderPlatform(Path& out, const Path& source, const Platform& platform) const
{
    return directoryInCookFolder(out, source, buildCookPath(platform));
}

String8 FileServer::getBaseName(const Path& source, int, const Platform&, const String8& extension)
{
    String8 name;
    // The source's own extension stays in the name, so town.isc and town.tga get different cooked
    // files.
    name.setTextFormat("%s.%s", source.getBasename(), extension.cStr());
    return name;
}

Path FileServer::cookedName(const Path& source, const Path& cookPath)
{
    Path directory;
    if (!directoryInCookFolder(directory, source, cookPath))
        return source;
    return directory.copyAndChangeBasename(getBaseName(source, 0, Platform::current(), String8("ckd")));
}

Path FileServer::getCookedName(const Path& source, int) const
{
    return cookedName(source, m_cookPath);
}

Path FileServer::getCookedNamePlatform(const Path& source, const Platform& platform, int) const
{
    return cookedName(source, buildCookPath(platform));
}

String8 FileServer::platformString8FromPath(const Path& path) const
{
    String8 text;
    if (!(path.getFlags() & Path::FLAG_NO_DATA_ROOT) && !m_dataRoot.isEmpty())
    {
        String8 joined(m_dataRoot);
        joined += path.toString8();
        // Parsing the joined text again merges a doubled slash where root and path meet. Flags of
        // 0 also lower the root's letters, so the way back has to compare without case.
        text = Path(joined, 0).toString8();
    }
    else
        text = path.toString8();
    text.replace('\\', '/');
    return text;
}

Path FileServer::pathFromPlatformString8(const String8& text) const
{
    if (!m_dataRoot.isEmpty())
    {
        // The root is tried in both separator styles. Replacing swaps one character for another,
        // so the root's length is right for cutting either match: with root "/data/",
        // "/DATA/world/a.isc" gives "world/a.isc".
        String8 forward(m_dataRoot);
        forward.replace('\\', '/');
        String8 backward(m_dataRoot);
        backward.replace('/', '\\');
        const char* whole = text.cStr();
        if (startsWithNoCase(whole, forward) || startsWithNoCase(whole, backward))
            return Path(whole + m_dataRoot.getLen(), 0);
    }
    // The flag keeps platformString8FromPath from putting the root in front of a text that came
    // without it.
    return Path(text, Path::FLAG_NO_DATA_ROOT);
}

} // namespace QAN
