/*
 * Turns the text of an online configuration file into a filled OnlineConfig and hands its values
 * to the network code. load reads the file into memory and passes the bytes to parse, which goes
 * line by line and either accepts the whole text or leaves the object at its defaults. The address
 * check used while parsing serves apply again, to find the host of each service. Call apply only
 * after load or parse returned true, since apply has no way to report a failure.
 */
#include "online/OnlineConfig.h"

#include "online/tracking/Wii/TRK_Plovera.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "platform/ec/ec.h"
#include "platform/http/http.h"
#include "platform/net/net.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace QAN
{

namespace
{

// An empty text passes, so blank lines get through. The casts matter where char is signed: a byte
// of 0x80 or more would otherwise compare as negative. Tabs fail too.
bool isPrintable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// "https://host[:port][/path]": the host, or empty when malformed.
std::string httpsHost(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    // The comparison is case-sensitive. A text shorter than the scheme just yields a shorter
    // substr and fails here.
    if (url.substr(0, scheme.size()) != scheme)
        return {};
    std::string_view rest = url.substr(scheme.size());
    // With "host:8443/x" after the scheme, the authority is "host:8443", the colon is at 4, the
    // host is "host" and the port "8443". Without a slash or colon, find gives npos and substr
    // keeps the whole rest.
    const std::string_view authority = rest.substr(0, rest.find('/'));
    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostChar))
        return {};
    if (colon != std::string_view::npos)
    {
        // The length and digit tests come first, so std::stoul only sees one to five digits and
        // cannot throw. "0" and "65536" are refused.
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535)
            return {};
    }
    // The host and port tests already refuse these characters in the authority; this also keeps
    // them out of the path.
    if (std::any_of(url.begin(), url.end(), [](char c) { return c == ' ' || c == '@'; }))
        return {};
    return std::string(host);
}

} // namespace

bool OnlineConfig::parse(const char* data, size_t size, std::string* error)
{
    *this = OnlineConfig{};
    // Clears the object again, so a failed parse leaves no fields filled from earlier lines. The
    // messages carry a line number and at most a known key name, not the value.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        *this = OnlineConfig{};
        return false;
    };
    if (!data)
        return fail("no data");
    if (size > MAX_FILE_BYTES)
        return fail("file too long");
    std::string_view text(data, size);
    u32 seen = 0;
    u32 lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        const size_t end = text.find('\n');
        // The last line needs its line end too; without this test, a file cut off inside a value
        // would be accepted with the shortened value.
        if (end == std::string_view::npos)
            return fail("line " + std::to_string(lineNumber) + ": truncated (no line end)");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Must come before the printable test, which would refuse the '\r' of a file with CRLF
        // line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (!isPrintable(line))
            return fail(where + "control or non-ASCII byte");
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line, so a value may hold more of them: "a=b=c" gives key "a"
        // and value "b=c". Spaces are not trimmed and count as part of the key or value.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return fail(where + "not key=value");
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        struct Field
        {
            const char* key;
            std::string* target;
            size_t limit;
            bool url;
        };
        // A field's position here is its bit in `seen`: login_url uses bit 0 and proxy_password
        // bit 13. The u32 leaves room for 32 entries.
        const Field fields[] = {
            {"login_url", &loginUrl, MAX_URL, true},
            {"token_url", &tokenUrl, MAX_URL, true},
            {"account_user", &accountUser, MAX_ACCOUNT, false},
            {"account_password", &accountPassword, MAX_ACCOUNT, false},
            {"request_user", &requestUser, MAX_ACCOUNT, false},
            {"request_password", &requestPassword, MAX_ACCOUNT, false},
            {"tracking_url", &trackingUrl, MAX_URL, true},
            {"tracking_product", &trackingProduct, MAX_PRODUCT_CODE, false},
            {"tracking_password", &trackingPassword, MAX_ACCOUNT, false},
            {"gvx_url", &gvxUrl, MAX_URL, true},
            {"shop_url", &shopUrl, MAX_URL, true},
            {"proxy_host", &proxyHost, MAX_URL, false},
            {"proxy_user", &proxyUser, MAX_ACCOUNT, false},
            {"proxy_password", &proxyPassword, MAX_ACCOUNT, false},
        };
        bool known = false;
        u32 index = 0;
        for (const Field& f : fields)
        {
            if (key == f.key)
            {
                known = true;
                if (seen & (1u << index))
                    return fail(where + "repeated key " + f.key);
                seen |= 1u << index;
                if (value.size() > f.limit)
                    return fail(where + f.key + " too long");
                // An empty value fails here as well, so an optional address is left out by
                // dropping its line, not by writing "shop_url=".
                if (f.url && httpsHost(value).empty())
                    return fail(where + f.key + " is not an https address");
                f.target->assign(value);
            }
            ++index;
        }
        if (key == "proxy_port")
        {
            known = true;
            // At most five digits reach std::stoul, and the range test makes the cast to u16
            // lossless.
            if (value.empty() || value.size() > 5 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                std::stoul(std::string(value)) == 0 || std::stoul(std::string(value)) > 65535)
                return fail(where + "proxy_port is not a port");
            proxyPort = static_cast<u16>(std::stoul(std::string(value)));
        }
        if (!known)
            return fail(where + "unknown key");
    }
    // Keys may come in any order, so checks across fields wait until all lines are read.
    if (loginUrl.empty() || tokenUrl.empty())
        return fail("login_url and token_url are required");
    // The proxy is a bare host name: a scheme, slash or colon in it is refused, and its port comes
    // from proxy_port.
    if (!proxyHost.empty() &&
        (proxyPort == 0 || !std::all_of(proxyHost.begin(), proxyHost.end(), isHostChar)))
        return fail("proxy_host needs a host name and proxy_port");
    return true;
}

bool OnlineConfig::load(const char* path, std::string* error)
{
    *this = OnlineConfig{};
    struct Closer
    {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // A null path is treated like a file that cannot be opened. unique_ptr does not call its
    // deleter for null, so fclose only gets an open file.
    std::unique_ptr<std::FILE, Closer> file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
    {
        if (error)
            *error = "cannot open the file";
        return false;
    }
    // One byte more than allowed tells a file that is too long.
    std::string bytes(MAX_FILE_BYTES + 1, '\0');
    // A short count is normal, as most files are smaller than the buffer; ferror tells a failed
    // read from the end of the file. A count of 8193 makes parse refuse the file as too long.
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()))
    {
        if (error)
            *error = "read error";
        return false;
    }
    return parse(bytes.data(), got, error);
}

void OnlineConfig::apply() const
{
    // Optional addresses left out of the file are skipped. Only the host name is passed on,
    // without port or path.
    for (const std::string* url : {&loginUrl, &tokenUrl, &trackingUrl, &gvxUrl, &shopUrl})
        if (!url->empty())
            http::addAllowedHost(httpsHost(*url).c_str());
    net::setServices(loginUrl.c_str(), tokenUrl.c_str(), accountUser.c_str(), accountPassword.c_str());
    net::setProxy(proxyHost.c_str(), proxyPort, proxyUser.c_str(), proxyPassword.c_str());
    net::setBackend(net::BACKEND_HOST);
    NHTTPREQUEST::mo_instance.SetCredentials(requestUser.c_str(), requestPassword.c_str());
    TRKPLOVERA::GetInstance().SetService(trackingUrl.c_str(), trackingProduct.c_str(), trackingPassword.c_str());
    // The shop knows the console by its login account, as the console's shop does.
    ec::setServer(shopUrl, accountUser, accountPassword);
}

} // namespace QAN
