/*
 * Decides whether a path or address that came from outside may be used, against two lists in one
 * process-wide state behind one lock: registered roots and allowed hosts. isLocalPathAllowed
 * consults the roots only after the path's own form has passed. isUrlAllowed cuts host and port
 * out of the text and looks for them among the hosts, which come from setAllowedHosts or, if that
 * was not called, from the environment. isRedirectAllowed adds the scheme rule on top of it.
 */
#include "engine/file/ContentAccessPolicy.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/DownloadContentRouter.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "core/system/csAutoLock.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace QAN
{

namespace ContentAccessPolicyState
{

struct HostEntry
{
    std::string host;
    // 0: any port.
    u32 port = 0;
};

// lock guards the other three members; hostsSet tells a list that was set empty from one not yet
// read.
struct State
{
    OSMutex lock;
    std::vector<Path> roots;
    std::vector<HostEntry> hosts;
    bool hostsSet = false;
};

State& state()
{
    static State s_state;
    return s_state;
}

// Lowers only the text, so prefix must be given in lower case. A shorter text stops at its
// terminating zero, which matches no prefix character.
bool startsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    return true;
}

// "host[:port]" into its parts; false for an empty host or a bad port.
bool splitHostPort(const std::string& authority, std::string& host, u32& port)
{
    port = 0;
    const size_t colon = authority.rfind(':');
    host = colon == std::string::npos ? authority : authority.substr(0, colon);
    if (colon != std::string::npos)
    {
        const std::string digits = authority.substr(colon + 1);
        // At most five digits reach strtoul, so the value cannot overflow; 99999 is left to the
        // range check. A written port 0 is refused because 0 stands for no port.
        if (digits.empty() || digits.size() > 5)
            return false;
        for (char c : digits)
            if (c < '0' || c > '9')
                return false;
        port = u32(std::strtoul(digits.c_str(), nullptr, 10));
        if (port == 0 || port > 65535)
            return false;
    }
    // Hosts from the list and from addresses both pass here, which is what lets them be compared
    // with ==.
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return !host.empty();
}

// The caller holds the lock. hostsSet is raised even for a null list, so a missing setting is
// looked up once and leaves no host allowed.
void parseHosts(State& s, const char* list)
{
    s.hosts.clear();
    s.hostsSet = true;
    if (!list)
        return;
    std::string entry;
    for (const char* p = list;; ++p)
    {
        // The final zero also ends an entry, so the last one is not lost. In "a.com, b.com:8080"
        // the space after the comma ends an empty entry, which is skipped; a malformed entry is
        // dropped and the others stay.
        if (*p == 0 || *p == ',' || std::isspace(static_cast<unsigned char>(*p)))
        {
            HostEntry parsed;
            if (!entry.empty() && splitHostPort(entry, parsed.host, parsed.port))
                s.hosts.push_back(parsed);
            entry.clear();
            if (*p == 0)
                return;
            continue;
        }
        entry += *p;
    }
}

} // namespace ContentAccessPolicyState

void ContentAccessPolicy::registerDownloadContentRoot(const Path& root)
{
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    Path dir = root;
    // Registering and unregistering must bring the root to the same directory form, or the
    // comparison would miss it. Registrations are not counted: a repeated root is kept once, and
    // one unregister removes it.
    if (dir.getBasename()[0] != 0)
        dir.setDirectory();
    for (const Path& known : s.roots)
        if (known == dir)
            return;
    s.roots.push_back(dir);
}

void ContentAccessPolicy::unregisterDownloadContentRoot(const Path& root)
{
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    Path dir = root;
    if (dir.getBasename()[0] != 0)
        dir.setDirectory();
    for (size_t i = 0; i < s.roots.size(); ++i)
        if (s.roots[i] == dir)
        {
            s.roots.erase(s.roots.begin() + long(i));
            return;
        }
}

void ContentAccessPolicy::clearDownloadContentRoots()
{
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    s.roots.clear();
}

u32 ContentAccessPolicy::getDownloadContentRootCount()
{
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    return u32(s.roots.size());
}

bool ContentAccessPolicy::isLocalPathAllowed(const Path& path)
{
    if (path.isEmpty())
        return false;
    // Outside the data root, or climbing above it.
    if (path.getFlags() & (Path::FLAG_NO_DATA_ROOT | Path::FLAG_RELATIVE_INVALID | Path::FLAG_TEXT_TOO_LONG))
        return false;
    char text[Path::BufferSize];
    path.toBuffer(text);
    // Rooted paths and anything with a colon, such as a drive prefix, are refused by their text,
    // whatever the flags say.
    if (text[0] == '/' || text[0] == '\\' || std::strchr(text, ':'))
        return false;
    if (!DownloadContentRouter::isDownloadContentFile(path))
        return true;
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    for (const Path& root : s.roots)
        if (path.isInsideDirectory(root))
            return true;
    return false;
}

void ContentAccessPolicy::setAllowedHosts(const char* list)
{
    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    ContentAccessPolicyState::parseHosts(s, list);
}

bool ContentAccessPolicy::isUrlAllowed(const char* url)
{
    if (!url)
        return false;
    const char* rest = nullptr;
    if (ContentAccessPolicyState::startsWithNoCase(url, "http://"))
        rest = url + 7;
    else if (ContentAccessPolicyState::startsWithNoCase(url, "https://"))
        rest = url + 8;
    else
        return false;
    const size_t length = std::strcspn(rest, "/?#");
    const std::string authority(rest, length);
    // User information can dress one host up as another.
    if (authority.find('@') != std::string::npos || authority.find('[') != std::string::npos)
        return false;
    for (char c : authority)
        if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ' || c == '\\')
            return false;
    std::string host;
    u32 port = 0;
    if (!ContentAccessPolicyState::splitHostPort(authority, host, port))
        return false;

    ContentAccessPolicyState::State& s = ContentAccessPolicyState::state();
    csAutoLock lock(s.lock);
    // Done under the lock, so two first callers cannot both fill the list.
    if (!s.hostsSet)
        ContentAccessPolicyState::parseHosts(s, std::getenv("QK_HTTP_ALLOWED_HOSTS"));
    // An address without a port carries 0 and so matches only entries without one.
    for (const ContentAccessPolicyState::HostEntry& entry : s.hosts)
        if (entry.host == host && (entry.port == 0 || entry.port == port))
            return true;
    return false;
}

bool ContentAccessPolicy::isRedirectAllowed(const char* from, const char* to)
{
    // Only `to` is held against the allow-list; `from` matters just for its scheme.
    const char* reason = nullptr;
    if (!from || !to)
        reason = "no address";
    else if (ContentAccessPolicyState::startsWithNoCase(from, "https://") &&
             !ContentAccessPolicyState::startsWithNoCase(to, "https://"))
        reason = "it leaves a secure address";
    else if (!isUrlAllowed(to))
        reason = "not an address of an allowed host";
    if (!reason)
        return true;
    QAN_LOG_ERROR("ContentAccessPolicy: redirect from '%s' to '%s' refused: %s", from ? from : "", to ? to : "",
                  reason);
    return false;
}

} // namespace QAN
