#include "platform/http/http.h"

#include "platform/os/os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace http
{

// A parsed address (internal to this file; named so Connection can hold it).
struct Url
{
    std::string host;
    u16 port = 80;
    std::string target;     // path and query, at least "/"
    std::string hostHeader; // host[:port] as the Host field carries it
};

namespace
{

constexpr int kPollSliceMs = 20;

std::atomic<bool> s_started{false};
std::atomic<u32> s_idleTimeoutMs{30000};
thread_local Error t_lastError = ERROR_NONE;

std::mutex s_registryLock;
std::set<Connection*> s_connections;

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Accepts "http://host[:port][/path][?query][#fragment]" with a name, an
// IPv4 address or a bracketed IPv6 address; no user information, no bytes
// outside printable ASCII (nothing that could split the request line).
Error parseUrl(const std::string& text, Url& out)
{
    if (startsWithNoCase(text, "https://"))
        return ERROR_SSL;
    if (!startsWithNoCase(text, "http://"))
        return ERROR_URL;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return ERROR_URL;
    const std::string rest = text.substr(7);
    const size_t authorityEnd = rest.find_first_of("/?#");
    const std::string authority = rest.substr(0, authorityEnd);
    std::string target = authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    const size_t fragment = target.find('#');
    if (fragment != std::string::npos)
        target.resize(fragment);
    if (target.empty() || target[0] != '/')
        target.insert(0, "/");
    if (authority.empty() || authority.find('@') != std::string::npos)
        return ERROR_URL;

    std::string host;
    std::string portText;
    if (authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close == std::string::npos || close < 2)
            return ERROR_URL;
        host = authority.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return ERROR_URL;
        if (close + 1 < authority.size())
        {
            if (authority[close + 1] != ':')
                return ERROR_URL;
            portText = authority.substr(close + 2);
        }
    }
    else
    {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isHostChar))
            return ERROR_URL;
    }
    u32 port = 80;
    if (authority.find(':') != std::string::npos && authority.back() != ']')
    {
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return ERROR_URL;
        port = static_cast<u32>(std::stoul(portText));
        if (port == 0 || port > 65535)
            return ERROR_URL;
    }
    out.host = host;
    out.port = static_cast<u16>(port);
    out.target = target;
    out.hostHeader = authority[0] == '[' ? "[" + host + "]" : host;
    if (port != 80)
        out.hostHeader += ":" + std::to_string(port);
    return ERROR_NONE;
}

// The address a Location field names, relative to the current one.
Error resolveLocation(const Url& base, const std::string& location, Url& out)
{
    if (location.empty())
        return ERROR_REDIRECT;
    if (startsWithNoCase(location, "http://") || startsWithNoCase(location, "https://"))
        return parseUrl(location, out);
    if (location.size() > 1 && location[0] == '/' && location[1] == '/')
        return parseUrl("http:" + location, out);
    std::string authority = "http://" + base.hostHeader;
    if (location[0] == '/')
        return parseUrl(authority + location, out);
    std::string directory = base.target.substr(0, base.target.find('?'));
    directory.resize(directory.rfind('/') + 1);
    return parseUrl(authority + directory + location, out);
}

bool isTokenOrValue(const char* text, bool value)
{
    if (!text || (!value && *text == '\0'))
        return false;
    for (const char* p = text; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || (!value && (c == ':' || c == ' ')))
            return false;
    }
    return true;
}

} // namespace

struct Connection
{
    Url url;
    Method method = METHOD_GET;
    char* buffer = nullptr;
    u32 bufferSize = 0;
    ConnectionCallback callback = nullptr;
    void* userParam = nullptr;
    std::vector<std::pair<std::string, std::string>> headers;
    u32 socketBufferSize = 0;
    u32 rootCA = 0;

    std::atomic<s32> status{STATUS_IDLE};
    std::atomic<s32> error{ERROR_NONE};
    std::atomic<u32> received{0};
    std::atomic<u32> contentLength{0};
    std::atomic<s32> resultCode{0};
    std::atomic<bool> cancel{false};
    bool started = false;
    std::thread worker;
    std::mutex joinLock;
    BufferInfo bufferInfo{};
};

namespace
{

// One TCP connection; closed with the object.
class Socket
{
public:
    Socket() = default;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// The request of one connection: connects, sends, reads the reply header,
// follows redirects and delivers the body. Every wait polls in short slices
// so a cancel is seen quickly and the idle time-out is kept.
class Transfer
{
public:
    explicit Transfer(Connection& c) : m_c(c) {}

    Error run()
    {
        Url url = m_c.url;
        for (u32 redirects = 0;; ++redirects)
        {
            Error e = connectTo(url);
            if (e == ERROR_NONE)
                e = sendRequest(url);
            if (e == ERROR_NONE)
                e = readHeader();
            if (e != ERROR_NONE)
                return e;
            m_c.resultCode = m_code;
            const bool redirect = m_code == 301 || m_code == 302 || m_code == 303 || m_code == 307 || m_code == 308;
            if (redirect)
            {
                if (redirects >= MAX_REDIRECTS)
                    return ERROR_REDIRECT;
                Url next;
                e = resolveLocation(url, m_location, next);
                if (e != ERROR_NONE)
                    return e == ERROR_SSL ? ERROR_SSL : ERROR_REDIRECT;
                url = next;
                continue;
            }
            if (m_code < 200 || m_code > 299)
                return ERROR_HTTP_STATUS;
            if (m_hasLength && !m_chunked)
                m_c.contentLength = m_length;
            if (m_c.method == METHOD_HEAD || m_code == 204)
                return ERROR_NONE;
            m_c.status = STATUS_RECEIVING_BODY;
            return readBody();
        }
    }

private:
    bool timedOut() const
    {
        return os::getRealTime() - m_lastActivity > os::millisecondsToTicks(s_idleTimeoutMs.load());
    }

    // Waits for the socket to be ready for `events`; ERROR_NONE when it is.
    Error waitFor(short events)
    {
        for (;;)
        {
            if (m_c.cancel)
                return ERROR_CANCELED;
            pollfd p{m_socket.fd(), events, 0};
            const int r = ::poll(&p, 1, kPollSliceMs);
            if (r > 0)
                return ERROR_NONE;
            if (r < 0 && errno != EINTR)
                return ERROR_SYSTEM;
            if (timedOut())
                return ERROR_TIMEOUT;
        }
    }

    Error connectTo(const Url& url)
    {
        m_c.status = STATUS_CONNECTING;
        m_lastActivity = os::getRealTime();
        m_pending.clear();
        m_pendingAt = 0;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(url.port);
        if (::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            return ERROR_DNS;
        std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
        Error last = ERROR_CONNECT;
        for (addrinfo* a = found; a; a = a->ai_next)
        {
            m_socket.reset(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
            if (m_socket.fd() < 0)
                continue;
            if (m_c.socketBufferSize)
            {
                const int size = static_cast<int>(m_c.socketBufferSize);
                ::setsockopt(m_socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
            }
            if (::connect(m_socket.fd(), a->ai_addr, a->ai_addrlen) == 0)
                return ERROR_NONE;
            if (errno != EINPROGRESS)
                continue;
            const Error e = waitFor(POLLOUT);
            if (e == ERROR_CANCELED || e == ERROR_TIMEOUT)
                return e;
            int soError = 0;
            socklen_t len = sizeof(soError);
            if (e == ERROR_NONE && ::getsockopt(m_socket.fd(), SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                soError == 0)
                return ERROR_NONE;
            last = ERROR_CONNECT;
        }
        m_socket.reset(-1);
        return last;
    }

    Error sendRequest(const Url& url)
    {
        m_c.status = STATUS_SENDING;
        static const char* const methods[] = {"GET", "POST", "HEAD"};
        std::string request = std::string(methods[m_c.method]) + " " + url.target + " HTTP/1.1\r\nHost: " +
                              url.hostHeader + "\r\nAccept: */*\r\nConnection: close\r\n";
        for (const auto& field : m_c.headers)
            request += field.first + ": " + field.second + "\r\n";
        if (m_c.method == METHOD_POST)
            request += "Content-Length: 0\r\n";
        request += "\r\n";
        size_t sent = 0;
        while (sent < request.size())
        {
            const ssize_t n = ::send(m_socket.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
            {
                sent += static_cast<size_t>(n);
                m_lastActivity = os::getRealTime();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return ERROR_SEND;
            const Error e = waitFor(POLLOUT);
            if (e != ERROR_NONE)
                return e == ERROR_SYSTEM ? ERROR_SEND : e;
        }
        return ERROR_NONE;
    }

    // More bytes into m_pending; ERROR_RECEIVE at the end of the stream.
    Error fill()
    {
        if (m_pendingAt > 0)
        {
            m_pending.erase(0, m_pendingAt);
            m_pendingAt = 0;
        }
        char chunk[16384];
        for (;;)
        {
            const ssize_t n = ::recv(m_socket.fd(), chunk, sizeof(chunk), 0);
            if (n > 0)
            {
                m_pending.append(chunk, static_cast<size_t>(n));
                m_lastActivity = os::getRealTime();
                return ERROR_NONE;
            }
            if (n == 0)
            {
                m_eof = true;
                return ERROR_RECEIVE;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return ERROR_RECEIVE;
            const Error e = waitFor(POLLIN);
            if (e != ERROR_NONE)
                return e == ERROR_SYSTEM ? ERROR_RECEIVE : e;
        }
    }

    size_t pendingSize() const { return m_pending.size() - m_pendingAt; }

    // One line without its end (CRLF or LF), at most `limit` bytes.
    Error readLine(std::string& line, size_t limit)
    {
        for (;;)
        {
            const size_t end = m_pending.find('\n', m_pendingAt);
            if (end != std::string::npos)
            {
                if (end - m_pendingAt > limit)
                    return ERROR_PROTOCOL;
                line.assign(m_pending, m_pendingAt, end - m_pendingAt);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_pendingAt = end + 1;
                return ERROR_NONE;
            }
            if (pendingSize() > limit)
                return ERROR_PROTOCOL;
            const Error e = fill();
            if (e != ERROR_NONE)
                return e;
        }
    }

    // A header or trailer line, counted against the header budget `used`.
    Error readFieldLine(std::string& line, size_t& used)
    {
        if (used >= MAX_HEADER_BYTES)
            return ERROR_PROTOCOL;
        const Error e = readLine(line, MAX_HEADER_BYTES - used);
        if (e != ERROR_NONE)
            return e;
        used += line.size() + 2;
        return used > MAX_HEADER_BYTES ? ERROR_PROTOCOL : ERROR_NONE;
    }

    Error readHeader()
    {
        m_c.status = STATUS_RECEIVING_HEADER;
        m_code = 0;
        m_hasLength = false;
        m_chunked = false;
        m_length = 0;
        m_location.clear();
        m_eof = false;
        size_t used = 0;
        std::string line;
        Error e = readFieldLine(line, used);
        if (e != ERROR_NONE)
            return e;
        // "HTTP/1.x NNN reason"
        if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ' ||
            !std::all_of(line.begin() + 9, line.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) ||
            (line.size() > 12 && line[12] != ' '))
            return ERROR_PROTOCOL;
        m_code = std::stoi(line.substr(9, 3));
        for (;;)
        {
            e = readFieldLine(line, used);
            if (e != ERROR_NONE)
                return e;
            if (line.empty())
                return ERROR_NONE;
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0)
                return ERROR_PROTOCOL;
            const std::string name = lowerCase(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            if (name == "content-length")
            {
                if (value.empty() || value.size() > 10 ||
                    !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return ERROR_PROTOCOL;
                const u64 length = std::stoull(value);
                // Lengths beyond 32 bits cannot be reported; differing
                // repeated lengths make the framing ambiguous.
                if (length > 0xFFFFFFFFull || (m_hasLength && length != m_length))
                    return ERROR_PROTOCOL;
                m_length = static_cast<u32>(length);
                m_hasLength = true;
            }
            else if (name == "transfer-encoding")
            {
                const std::string coding = lowerCase(value);
                if (coding == "chunked")
                    m_chunked = true;
                else if (coding != "identity")
                    return ERROR_PROTOCOL;
            }
            else if (name == "location")
                m_location = value;
        }
    }

    // Body bytes into the receive buffer; the callback empties it when full.
    Error deliver(const char* data, size_t size)
    {
        m_c.received += static_cast<u32>(size);
        if (!m_c.buffer || m_c.bufferSize == 0)
            return ERROR_NONE;
        BufferInfo& info = m_c.bufferInfo;
        while (size > 0)
        {
            const size_t take = std::min<size_t>(size, info.size - info.received);
            std::memcpy(info.buffer + info.received, data, take);
            info.received += static_cast<u32>(take);
            data += take;
            size -= take;
            if (info.received == info.size)
            {
                const s32 answer = m_c.callback ? m_c.callback(&m_c, EVENT_BODY_RECV_FULL, &info) : 0;
                // The buffer counts as consumed, whatever the callback did.
                info.received = 0;
                if (answer < 0)
                    return ERROR_CALLBACK;
            }
        }
        return ERROR_NONE;
    }

    // Up to `count` body bytes straight from the stream (all when `toEnd`).
    Error copyBody(u64 count, bool toEnd)
    {
        while (toEnd || count > 0)
        {
            if (pendingSize() == 0)
            {
                const Error e = fill();
                if (e == ERROR_RECEIVE && toEnd && m_eof)
                    return ERROR_NONE;
                if (e != ERROR_NONE)
                    return e;
            }
            const size_t take = toEnd ? pendingSize() : static_cast<size_t>(std::min<u64>(count, pendingSize()));
            const Error e = deliver(m_pending.data() + m_pendingAt, take);
            m_pendingAt += take;
            count -= toEnd ? 0 : take;
            if (e != ERROR_NONE)
                return e;
        }
        return ERROR_NONE;
    }

    Error readChunked()
    {
        std::string line;
        for (;;)
        {
            Error e = readLine(line, 1024);
            if (e != ERROR_NONE)
                return e;
            const std::string size = line.substr(0, line.find(';'));
            if (size.empty() || size.size() > 8 ||
                !std::all_of(size.begin(), size.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                return ERROR_PROTOCOL;
            const u64 count = std::stoull(size, nullptr, 16);
            if (count == 0)
                break;
            e = copyBody(count, false);
            if (e == ERROR_NONE)
                e = readLine(line, 2);
            if (e != ERROR_NONE)
                return e;
            if (!line.empty())
                return ERROR_PROTOCOL;
        }
        // Trailer fields up to the empty line.
        size_t used = 0;
        for (;;)
        {
            const Error e = readFieldLine(line, used);
            if (e != ERROR_NONE)
                return e;
            if (line.empty())
                return ERROR_NONE;
        }
    }

    // The body, then its last bytes with EVENT_BODY_RECV_DONE. A body that
    // breaks off still hands over what arrived; the error tells it is short.
    Error readBody()
    {
        Error e = ERROR_NONE;
        if (m_chunked)
            e = readChunked();
        else if (m_hasLength)
            e = copyBody(m_length, false);
        else
            e = copyBody(0, true);
        if (e == ERROR_CALLBACK)
            return e;
        BufferInfo& info = m_c.bufferInfo;
        if (m_c.buffer && m_c.callback)
        {
            const s32 answer = m_c.callback(&m_c, EVENT_BODY_RECV_DONE, &info);
            info.received = 0;
            if (answer < 0 && e == ERROR_NONE)
                e = ERROR_CALLBACK;
        }
        return e;
    }

    Connection& m_c;
    Socket m_socket;
    os::Tick m_lastActivity = 0;
    std::string m_pending;
    size_t m_pendingAt = 0;
    bool m_eof = false;
    int m_code = 0;
    bool m_hasLength = false;
    bool m_chunked = false;
    u32 m_length = 0;
    std::string m_location;
};

void runConnection(Connection* c)
{
    const Error e = Transfer(*c).run();
    // The error is settled before the status, so a poller that sees the
    // status complete also sees the final error.
    c->error = e;
    c->status = e == ERROR_NONE ? STATUS_COMPLETE : STATUS_ERROR;
    if (c->callback)
        c->callback(c, EVENT_COMPLETE, nullptr);
}

bool known(const Connection* c)
{
    std::lock_guard<std::mutex> lock(s_registryLock);
    return c && s_connections.count(const_cast<Connection*>(c)) != 0;
}

} // namespace

s32 startup(s32)
{
    s_started = true;
    return 0;
}

void cleanupAsync(CleanupCallback done)
{
    std::vector<Connection*> left;
    {
        std::lock_guard<std::mutex> lock(s_registryLock);
        left.assign(s_connections.begin(), s_connections.end());
    }
    for (Connection* c : left)
        deleteConnection(c);
    s_started = false;
    if (done)
        done();
}

bool isStarted() { return s_started; }

Connection* createConnection(const char* url, Method method, char* buffer, u32 bufferSize, ConnectionCallback callback,
                             void* userParam)
{
    if (!s_started)
    {
        t_lastError = ERROR_NOT_STARTED;
        return nullptr;
    }
    if (!url || method < METHOD_GET || method > METHOD_HEAD || (!buffer && bufferSize != 0))
    {
        t_lastError = ERROR_URL;
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    const Error e = parseUrl(url, c->url);
    if (e != ERROR_NONE)
    {
        t_lastError = e;
        return nullptr;
    }
    c->method = method;
    c->buffer = buffer;
    c->bufferSize = buffer ? bufferSize : 0;
    c->bufferInfo = BufferInfo{buffer, c->bufferSize, 0};
    c->callback = callback;
    c->userParam = userParam;
    Connection* raw = c.release();
    std::lock_guard<std::mutex> lock(s_registryLock);
    s_connections.insert(raw);
    t_lastError = ERROR_NONE;
    return raw;
}

Error getError() { return t_lastError; }

Error startConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    std::lock_guard<std::mutex> lock(c->joinLock);
    if (c->started)
        return ERROR_BUSY;
    c->started = true;
    c->error = ERROR_BUSY;
    c->status = STATUS_CONNECTING;
    c->worker = std::thread(runConnection, c);
    return ERROR_NONE;
}

Error cancelConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    c->cancel = true;
    return ERROR_NONE;
}

Error waitForConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    std::lock_guard<std::mutex> lock(c->joinLock);
    if (c->worker.joinable())
        c->worker.join();
    return ERROR_NONE;
}

Error deleteConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    cancelConnection(c);
    waitForConnection(c);
    {
        std::lock_guard<std::mutex> lock(s_registryLock);
        s_connections.erase(c);
    }
    std::unique_ptr<Connection> owned(c);
    return ERROR_NONE;
}

void* getUserParam(const Connection* c) { return known(c) ? c->userParam : nullptr; }

Error getConnectionError(const Connection* c) { return known(c) ? static_cast<Error>(c->error.load()) : ERROR_UNKNOWN; }

s32 getConnectionSSLError(const Connection*) { return -1; }

Status getConnectionStatus(const Connection* c)
{
    return known(c) ? static_cast<Status>(c->status.load()) : STATUS_ERROR;
}

Error getConnectionProgress(const Connection* c, u32* received, u32* contentLength)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    if (received)
        *received = c->received;
    if (contentLength)
        *contentLength = c->contentLength;
    return ERROR_NONE;
}

s32 getResultCode(const Connection* c) { return known(c) ? c->resultCode.load() : 0; }

s32 setSocketBufferSize(Connection* c, u32 size)
{
    if (!known(c) || c->started)
        return -1;
    c->socketBufferSize = size;
    return 0;
}

s32 setBuiltinRootCA(Connection* c, u32 id)
{
    if (!known(c) || c->started)
        return -1;
    c->rootCA = id;
    return 0;
}

s32 addHeaderField(Connection* c, const char* name, const char* value)
{
    if (!known(c) || c->started || !isTokenOrValue(name, false) || !isTokenOrValue(value, true))
        return -1;
    c->headers.emplace_back(name, value);
    return 0;
}

void setIdleTimeoutMilliseconds(u32 milliseconds) { s_idleTimeoutMs = milliseconds; }

} // namespace http
