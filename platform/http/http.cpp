/*
 * Runs HTTP and HTTPS requests through libcurl, one worker thread for each started connection. A
 * connection is created after its address and host pass the checks, configured by setters that
 * work until it starts, then started, polled or waited for, and deleted. On the worker, a transfer
 * object drives libcurl in short slices; libcurl's callbacks check the headers, fill the caller's
 * buffer and call the caller back from that same thread. Results reach other threads through
 * atomic fields, while a registry of live connections lets the public functions test a pointer
 * before using it. The host list, the extra certificates and the idle time-out are shared
 * settings.
 */
#include "platform/http/http.h"

#include "platform/os/os.h"
#include "platform/os/work.h"

#include <curl/curl.h>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace http
{

namespace
{

// The longest a poll waits when no socket stirs, so a cancel or time-out is noticed after about
// this long even on a silent line.
constexpr long kPollSliceMs = 20;
// The largest value a u32 holds. The received count and the content length are u32, so this cap
// keeps both conversions free of loss.
constexpr curl_off_t kMaxBodyBytes = 0xFFFFFFFF;

// Set as the last step of startup and cleared once cleanupAsync has deleted the connections;
// createConnection refuses while it is false.
std::atomic<bool> s_started{false};
std::atomic<u32> s_idleTimeoutMs{30000};
// Written by createConnection on success and on failure, one value per thread: getError has to be
// called on the thread that made the attempt.
thread_local Error t_lastError = ERROR_NONE;

// Guards the set itself, not the connections in it. It must not be held while a worker is joined,
// because a callback on that worker may call a function that takes it.
std::mutex s_registryLock;
// Pointers handed out by createConnection and not yet deleted. Membership is what makes a pointer
// usable in the public functions.
std::set<Connection*> s_connections;

// The trust store handed to secure connections when an extra CA file is set:
// the system bundle followed by the file's certificates. Null: libcurl's
// default, the system store alone.
std::mutex s_caLock;
// Replaced as a whole, its text being const. Connections copy the pointer when created, so a new
// bundle leaves earlier connections with the one they hold.
std::shared_ptr<const std::string> s_caBundle;

std::once_flag s_curlInit;

// Lower-case host names connections may reach; empty: any.
std::mutex s_hostsLock;
std::set<std::string> s_allowedHosts;

os::WorkLane* httpLane()
{
    // A local static: the lane is looked up on the first call, and C++ makes that initialization
    // happen once even when threads race.
    static os::WorkLane* s_lane = os::workLane("http");
    return s_lane;
}

std::string lowerCase(std::string_view text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 0x7F can be.
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool hostAllowed(std::string_view host)
{
    std::lock_guard<std::mutex> lock(s_hostsLock);
    return s_allowedHosts.empty() || s_allowedHosts.count(lowerCase(host)) != 0;
}

void initCurl()
{
    // Both startup and setExtraCaFile come through here, in either order, and the global set-up
    // still runs once.
    std::call_once(s_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The prefix must be given in lower case, since only the text is folded before the comparison.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool isHostChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool isDigits(std::string_view text)
{
    // False for empty text, so a number parsed after this check has at least one digit. Callers
    // bound the length themselves to stay in range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts "http[s]://host[:port][/path][?query][#fragment]" with a name, an
// IPv4 address or a bracketed IPv6 address; no user information, no bytes
// outside printable ASCII (nothing that could split the request line). The
// address then goes to libcurl as it is.
Error checkUrl(std::string_view text, bool& secure, std::string* hostOut = nullptr)
{
    // Written before anything is checked, so it is set on failure too; hostOut is written on
    // success alone.
    secure = startsWithNoCase(text, "https://");
    if (!secure && !startsWithNoCase(text, "http://"))
        return ERROR_URL;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return ERROR_URL;
    const std::string_view rest = text.substr(secure ? 8 : 7);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return ERROR_URL;

    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    if (authority[0] == '[')
    {
        // In "[::1]:80" the bracket closes at 4, so the host is the 3 characters "::1" and the
        // port text starts at 6. A position below 2 means "[]", an empty address.
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close < 2)
            return ERROR_URL;
        host = authority.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return ERROR_URL;
        // Nothing after the bracket means no port. Anything else must start with a colon; "[::1]:"
        // leaves an empty port text, which the digit check below refuses.
        if (close + 1 < authority.size())
        {
            if (authority[close + 1] != ':')
                return ERROR_URL;
            hasPort = true;
            portText = authority.substr(close + 2);
        }
    }
    else
    {
        // The split is at the first colon, so an IPv6 address without brackets fails: "fe80::1"
        // gives the host "fe80" and the port text ":1", which is not all digits.
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isHostChar))
            return ERROR_URL;
        if (colon != std::string_view::npos)
        {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
    }
    if (hasPort)
    {
        // Five digits at most keep stoul from overflowing: the largest input is 99999, which the
        // range check then refuses.
        if (!isDigits(portText) || portText.size() > 5)
            return ERROR_URL;
        const unsigned long port = std::stoul(std::string(portText));
        if (port == 0 || port > 65535)
            return ERROR_URL;
    }
    if (hostOut)
        hostOut->assign(host);
    return ERROR_NONE;
}

bool isTokenOrValue(const char* text, bool value)
{
    // A name (value false) must not be empty or hold a colon or space; a value may be empty and
    // may hold both. Control characters are refused in either, so a carriage return or line feed
    // cannot begin another header line.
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

// Printable ASCII, nothing else (form fields and credentials).
bool isPrintableAscii(const char* text)
{
    // Null is refused but an empty string passes; a caller that needs some text has to test for it
    // as well.
    if (!text)
        return false;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) >= 0x7F)
            return false;
    return true;
}

bool readWholeFile(const char* path, std::string& out)
{
    // Binary mode keeps the bytes as they are. Reaching the end of the file is the normal way out,
    // so the result tests bad(), which reports a read error, and not the end-of-file state.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// The state of one request, shared by the caller's threads and the worker. Plain fields are filled
// in before the start and then belong to the worker, which reads them without a lock; that is why
// the setters refuse once started is true. The atomic fields are what the worker publishes while
// it runs. The receive buffer is the caller's memory and must outlive the transfer.
struct Connection
{
    std::string url;
    bool secure = false;
    Method method = METHOD_GET;
    char* buffer = nullptr;
    u32 bufferSize = 0;
    ConnectionCallback callback = nullptr;
    void* userParam = nullptr;
    std::vector<std::string> headers; // "Name: value"
    u32 socketBufferSize = 0;
    u32 rootCA = 0;
    // Keeps the certificate text alive for the transfer, since libcurl is given a pointer to it
    // and not a copy.
    std::shared_ptr<const std::string> caBundle;
    RedirectCheck redirectCheck = nullptr;
    void* redirectParam = nullptr;
    std::vector<std::pair<std::string, std::string>> postFields;
    bool basicAuth = false;
    std::string authUser;
    std::string authPassword;
    std::string proxyHost;
    u16 proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool bufferFullIsError = false;
    // The console clock in milliseconds, taken at the start and sent as a header field of the
    // request.
    s64 consoleTimeMs = 0;
    // A member and not a local of the function that builds it, because libcurl reads the body from
    // here during the transfer.
    std::string postBody;

    std::atomic<s32> status{STATUS_IDLE};
    std::atomic<s32> error{ERROR_NONE};
    // Stays -1 until a secure transfer has left its loop.
    std::atomic<s32> sslError{-1};
    // Counts the body bytes of the whole reply, whereas bufferInfo.received counts those now in
    // the buffer.
    std::atomic<u32> received{0};
    std::atomic<u32> contentLength{0};
    std::atomic<s32> resultCode{0};
    std::atomic<bool> cancel{false};
    // Goes from false to true once and is not reset: a connection serves a single request.
    bool started = false;
    std::thread worker;
    // Guards the start and the join of the worker, so two threads cannot both start it or both
    // join it.
    std::mutex joinLock;
    // The view of the buffer passed to the callback: its address, its size and how much of it is
    // filled.
    BufferInfo bufferInfo{};
};

namespace
{

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The request of one connection, driven through a libcurl multi handle in
// short poll slices so a cancel is seen quickly and the idle time-out is kept
// on the console clock. libcurl reads the replies; the header and body
// callbacks add the limits of this stand-in and hand the body over.
class Transfer
{
public:
    explicit Transfer(Connection& c) : m_c(c)
    {
        if (!c.proxyHost.empty())
            m_proxy = "http://" + (c.proxyHost.find(':') != std::string::npos ? "[" + c.proxyHost + "]" : c.proxyHost) +
                      ":" + std::to_string(c.proxyPort);
    }

    Error run()
    {
        // The idle period starts here, so time spent on name resolution and connecting counts
        // towards it.
        m_lastActivity = os::getRealTime();
        m_easy.reset(curl_easy_init());
        m_multi.reset(curl_multi_init());
        if (!m_easy || !m_multi || !configure())
            return ERROR_ALLOC;
        if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK)
            return ERROR_SYSTEM;

        CURLcode result = CURLE_OK;
        // Starts at 1 to enter the loop. If it is still non-zero afterwards, the loop was left
        // before libcurl had finished.
        int running = 1;
        while (running)
        {
            if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK)
            {
                m_fault = ERROR_SYSTEM;
                break;
            }
            // A finished transfer leaves before the abort check, so a late cancel or time-out does
            // not replace its result.
            if (!running)
                break;
            // Name resolution, handshakes and header lines that arrive a few
            // bytes at a time call nothing back: checked here too.
            noteSocketTraffic();
            if (checkAbort() != ERROR_NONE)
                break;
            // Returns as soon as a socket is ready; the slice is only the upper limit.
            curl_multi_poll(m_multi.get(), nullptr, 0, kPollSliceMs, nullptr);
        }
        int left = 0;
        // The multi handle reports its own failures from perform; the result of the transfer comes
        // as a message. After an early stop there may be none, and result keeps CURLE_OK, which is
        // why outcome is also told whether the loop stopped early.
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left))
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        if (m_c.secure)
        {
            long verify = -1;
            curl_easy_getinfo(m_easy.get(), CURLINFO_SSL_VERIFYRESULT, &verify);
            m_c.sslError = static_cast<s32>(verify);
        }
        // Detached first, because the multi handle is destroyed before the easy handle.
        curl_multi_remove_handle(m_multi.get(), m_easy.get());

        Error e = outcome(result, running != 0);
        // m_body is set by the header of a 2xx reply that may carry a body. After ERROR_CALLBACK
        // the callback is not asked again. The buffer may be empty here, for instance when the
        // body's length is an exact multiple of the buffer's size.
        if (m_body && e != ERROR_CALLBACK && m_c.buffer && m_c.callback)
        {
            // The body's last bytes, also when it broke off: what arrived is
            // handed over and the error tells it is short.
            BufferInfo& info = m_c.bufferInfo;
            const s32 answer = m_c.callback(&m_c, EVENT_BODY_RECV_DONE, &info);
            info.received = 0;
            // A refusal turns a success into a callback error; an error that is already there is
            // kept, as it came first.
            if (answer < 0 && e == ERROR_NONE)
                e = ERROR_CALLBACK;
        }
        return e;
    }

private:
    bool configure()
    {
        // Prepares the easy handle; the first option that fails ends the chain, and run reports
        // ERROR_ALLOC. Several options keep pointers to data of this object or the connection, so
        // that data must stay unchanged until the transfer ends.
        CURL* h = m_easy.get();
        curl_slist* fields = nullptr;
        // A copy, so the console time field is added to this request without changing the
        // connection's own list.
        std::vector<std::string> headers = m_c.headers;
        headers.push_back(std::string(CONSOLE_TIME_FIELD) + ": " + std::to_string(m_c.consoleTimeMs));
        for (const std::string& field : headers)
        {
            // On failure curl_slist_append returns null and leaves the old list intact, so that
            // list still has to be freed.
            curl_slist* next = curl_slist_append(fields, field.c_str());
            if (!next)
            {
                curl_slist_free_all(fields);
                return false;
            }
            fields = next;
        }
        // The member owns the list from here on: libcurl does not copy it and reads it while the
        // request is sent.
        m_fields.reset(fields);
        // Plain addresses may be redirected to secure ones, never the reverse.
        const char* const redirects = m_c.secure ? "https" : "http,https";
        // NOSIGNAL is needed because transfers run on several threads and signals belong to the
        // whole process. An empty proxy string turns off proxies taken from environment variables.
        // MAXFILESIZE acts on a length known to libcurl; body() also counts what really arrives.
        bool ok = curl_easy_setopt(h, CURLOPT_URL, m_c.url.c_str()) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, redirects) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(MAX_REDIRECTS)) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  // No proxy from the host's environment: requests go where
                  // the address says, or through the proxy set for them.
                  curl_easy_setopt(h, CURLOPT_PROXY, m_proxy.c_str()) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  // Error replies end the transfer before their body.
                  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, kMaxBodyBytes) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_fields.get()) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::onHeader) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_HEADERDATA, this) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onBody) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_WRITEDATA, this) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this) == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
        // These two hooks keep m_sockets equal to the sockets now open, which noteSocketTraffic
        // needs.
        ok = ok && curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onCloseSocket) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this) == CURLE_OK;
        if (ok && m_c.caBundle)
        {
            // NOCOPY makes libcurl use the text in place; the shared pointer in the connection
            // keeps it valid.
            curl_blob blob{const_cast<char*>(m_c.caBundle->data()), m_c.caBundle->size(), CURL_BLOB_NOCOPY};
            ok = curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
        }
        if (ok && m_c.method == METHOD_HEAD)
            ok = curl_easy_setopt(h, CURLOPT_NOBODY, 1L) == CURLE_OK;
        if (ok && m_c.method == METHOD_POST)
        {
            if (!buildPostBody())
                return false;
            // The size is given explicitly, so a form without fields is sent as a body of length
            // 0.
            ok = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_c.postBody.size())) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_c.postBody.c_str()) == CURLE_OK;
        }
        if (ok && m_c.basicAuth)
            ok = curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_USERNAME, m_c.authUser.c_str()) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_PASSWORD, m_c.authPassword.c_str()) == CURLE_OK;
        // A secure request asks the proxy for a tunnel, so TLS runs between this side and the
        // server; a plain request is handed to the proxy itself.
        if (ok && !m_c.proxyHost.empty())
            ok = curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, m_c.proxyUser.c_str()) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, m_c.proxyPassword.c_str()) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK &&
                 curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, m_c.secure ? 1L : 0L) == CURLE_OK;
        return ok;
    }

    // The form body: fields percent-encoded, in the order they were added.
    bool buildPostBody()
    {
        // The field "a b" with the value "1&2" becomes "a%20b=1%262"; the '&' inside a value is
        // escaped and so cannot be taken for the one that separates fields.
        m_c.postBody.clear();
        for (const auto& [name, value] : m_c.postFields)
        {
            // For a length of 0 curl_easy_escape measures the string itself, so an empty value
            // gives an empty string and not an error.
            char* n = curl_easy_escape(m_easy.get(), name.c_str(), static_cast<int>(name.size()));
            char* v = curl_easy_escape(m_easy.get(), value.c_str(), static_cast<int>(value.size()));
            const bool escaped = n && v;
            if (escaped)
            {
                if (!m_c.postBody.empty())
                    m_c.postBody += '&';
                m_c.postBody.append(n).append("=").append(v);
            }
            // Freed before the failure is returned, since one of the two may exist when the other
            // could not be made.
            curl_free(n);
            curl_free(v);
            if (!escaped)
                return false;
        }
        return true;
    }

    void touch() { m_lastActivity = os::getRealTime(); }

    // Any byte the kernel received or had acknowledged on the transfer's
    // sockets counts as activity, also bytes libcurl keeps to itself (a
    // header line not yet complete, TLS records).
    void noteSocketTraffic()
    {
        // Summed afresh over the open sockets and compared for any difference, not for growth:
        // when a socket holding 300 of 800 bytes closes, the total drops to 500, which counts as
        // activity once.
        u64 total = 0;
        for (const int fd : m_sockets)
        {
            // The kernel writes as much of the structure as it knows and returns that length. The
            // byte counts are used only when it reaches past tcpi_bytes_received.
            tcp_info info{};
            socklen_t length = sizeof(info);
            if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
                length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
                total += info.tcpi_bytes_received + info.tcpi_bytes_acked;
        }
        if (total != m_socketBytes)
        {
            m_socketBytes = total;
            touch();
        }
    }

    // A cancel or the idle time-out, remembered once seen.
    Error checkAbort()
    {
        // The first cause seen is kept: a cancel that comes after a time-out does not change the
        // error. When both hold at the same check, the cancel wins.
        if (m_abort == ERROR_NONE)
        {
            if (m_c.cancel)
                m_abort = ERROR_CANCELED;
            else if (os::getRealTime() - m_lastActivity > os::millisecondsToTicks(s_idleTimeoutMs.load()))
                m_abort = ERROR_TIMEOUT;
        }
        return m_abort;
    }

    // The connection's error from libcurl's result and the last reply.
    Error outcome(CURLcode result, bool stoppedEarly)
    {
        // The order matters. Aborts and faults are raised by making a callback fail, which libcurl
        // then reports with a general code of its own; the cause noted here is more exact, so it
        // is returned before that code is looked at.
        if (m_abort != ERROR_NONE)
            return m_abort;
        if (m_fault != ERROR_NONE)
            return m_fault;
        if (stoppedEarly)
            return ERROR_SYSTEM;
        switch (result)
        {
        case CURLE_OK:
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_DNS;
        case CURLE_COULDNT_CONNECT:
            return ERROR_CONNECT;
        case CURLE_SEND_ERROR:
            return ERROR_SEND;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return ERROR_RECEIVE;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_TIMEOUT;
        // Comes from FAILONERROR, for replies with a status of 400 or above.
        case CURLE_HTTP_RETURNED_ERROR:
            return ERROR_HTTP_STATUS;
        case CURLE_TOO_MANY_REDIRECTS:
            return ERROR_REDIRECT;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // A redirect to a scheme not allowed, or a reply that is no HTTP.
            return isRedirect(m_code) ? ERROR_REDIRECT : ERROR_PROTOCOL;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_BAD_CONTENT_ENCODING:
            return ERROR_PROTOCOL;
        case CURLE_WRITE_ERROR:
            return ERROR_CALLBACK;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_ALLOC;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return ERROR_SSL;
        default:
            return ERROR_UNKNOWN;
        }
        // Reached only when libcurl reports success. Statuses such as 304 also arrive here and,
        // being in the 3xx range, end as ERROR_REDIRECT.
        if (m_code >= 200 && m_code <= 299)
            return ERROR_NONE;
        // A redirect libcurl did not follow has no usable address.
        return isRedirect(m_code) ? ERROR_REDIRECT : ERROR_HTTP_STATUS;
    }

    static bool isRedirect(long code) { return code >= 300 && code <= 399; }

    // One header line of a reply (redirects and interim replies included).
    size_t header(const char* data, size_t size)
    {
        // libcurl calls this with one complete line at a time. Returning size lets it go on;
        // returning 0 for a line makes it end the transfer, with the reason left in m_fault.
        touch();
        m_c.status = STATUS_RECEIVING_HEADER;
        // Reset at the blank line that ends a header, so the limit holds for each reply and not
        // for a chain of redirects together.
        m_headerBytes += size;
        if (m_headerBytes > MAX_HEADER_BYTES)
        {
            m_fault = ERROR_PROTOCOL;
            return 0;
        }
        const std::string_view line(data, size);
        if (startsWithNoCase(line, "http/"))
        {
            // A status line: the code tells whether a Location is followed.
            const size_t space = line.find(' ');
            const std::string_view digits = space == std::string_view::npos ? "" : line.substr(space + 1, 3);
            m_replyCode = isDigits(digits) ? std::stol(std::string(digits)) : 0;
        }
        else if (isRedirect(m_replyCode) && startsWithNoCase(line, "location:") && !redirectAllowed(line.substr(9)))
        {
            // The refused reply is the last one: its status is the result.
            m_code = m_replyCode;
            // The transfer ends before the blank line that would publish the status, so it is
            // published here.
            m_c.resultCode = static_cast<s32>(m_replyCode);
            m_fault = ERROR_REDIRECT;
            return 0;
        }
        if (line == "\r\n" || line == "\n")
        {
            // The end of a reply's header: libcurl has its status and length.
            long code = 0;
            curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
            m_code = code;
            m_c.resultCode = static_cast<s32>(code);
            // Both start anew for the next reply, so the length of a redirect is not compared with
            // that of its target.
            m_headerBytes = 0;
            m_replyLength = -1;
            if (code >= 200 && code <= 299)
            {
                curl_off_t length = -1;
                curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                // libcurl gives -1 for an unknown length, which becomes 0 here: a reader of 0
                // cannot tell an unknown length from an empty body.
                m_c.contentLength = length > 0 ? static_cast<u32>(std::min(length, kMaxBodyBytes)) : 0;
                m_body = m_c.method != METHOD_HEAD && code != 204;
                if (m_body)
                    m_c.status = STATUS_RECEIVING_BODY;
            }
            return size;
        }
        // Repeated lengths that differ leave the body's end ambiguous.
        if (startsWithNoCase(line, "content-length:"))
        {
            // 15 is the length of "content-length:". "Content-Length: 42" with its line end leaves
            // "42" after both trims.
            std::string_view value = line.substr(15);
            // For a value of blanks alone, find_first_not_of returns npos; min limits that to the
            // whole length. In the next step npos + 1 wraps to 0 and leaves an empty value.
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            value = value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
            // 18 digits fit a signed 64-bit number, so stoll cannot overflow.
            if (isDigits(value) && value.size() <= 18)
            {
                const s64 length = std::stoll(std::string(value));
                if (m_replyLength >= 0 && m_replyLength != length)
                {
                    m_fault = ERROR_PROTOCOL;
                    return 0;
                }
                m_replyLength = length;
            }
        }
        return size;
    }

    // Whether the redirect a Location field names may be followed: checked
    // here, before libcurl follows it, so no request reaches a refused hop.
    bool redirectAllowed(std::string_view value)
    {
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        value = value.substr(0, value.find_last_not_of(" \t\r\n") + 1);
        const std::string location(value);
        char* from = nullptr;
        // The string belongs to libcurl, so it is copied at once. It names the hop being left,
        // which after several redirects is not the address the connection was created with.
        curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &from);
        const std::string source = from ? from : m_c.url;
        // The absolute address, resolved against the one it leaves.
        std::string target = location;
        if (CURLU* u = curl_url())
        {
            char* resolved = nullptr;
            if (curl_url_set(u, CURLUPART_URL, source.c_str(), 0) == CURLUE_OK &&
                curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                curl_url_get(u, CURLUPART_URL, &resolved, 0) == CURLUE_OK)
                target = resolved;
            curl_free(resolved);
            curl_url_cleanup(u);
        }
        // The caller's check is asked even about a target that the rules below refuse; without a
        // check there is no objection.
        const bool answer = !m_c.redirectCheck || m_c.redirectCheck(source.c_str(), target.c_str(), m_c.redirectParam);
        bool secure = false;
        std::string host;
        // The target must pass the same address and host rules as in createConnection, so a
        // redirect cannot lead past the host list. A connection created with a secure address also
        // needs a secure target.
        const bool usable =
            checkUrl(target, secure, &host) == ERROR_NONE && (secure || !m_c.secure) && hostAllowed(host);
        return answer && usable;
    }

    // Body bytes into the receive buffer; the callback empties it when full.
    size_t body(const char* data, size_t size)
    {
        // As with headers, returning size goes on and returning 0 for data ends the transfer.
        touch();
        // The body of a redirect or other non-2xx reply is not the file.
        if (m_code < 200 || m_code > 299)
            return size;
        // Added in 64 bits, because the sum of two 32-bit counts could wrap and slip under the
        // limit.
        if (static_cast<u64>(m_c.received) + size > static_cast<u64>(kMaxBodyBytes))
        {
            m_fault = ERROR_PROTOCOL;
            return 0;
        }
        m_c.received += static_cast<u32>(size);
        // Without a buffer the bytes are counted and dropped; progress can still be polled.
        if (!m_c.buffer || m_c.bufferSize == 0)
            return size;
        BufferInfo& info = m_c.bufferInfo;
        if (m_c.bufferFullIsError)
        {
            // Everything must fit: the buffer is never handed over half way.
            if (static_cast<u64>(info.received) + size > info.size)
            {
                m_fault = ERROR_BUFFER_FULL;
                return 0;
            }
            std::memcpy(info.buffer + info.received, data, size);
            info.received += static_cast<u32>(size);
            return size;
        }
        // With a buffer of 8 holding 3, a block of 10 is copied as 5, the full buffer is handed
        // over, and the last 5 go to its start. A full buffer is emptied at once, so there is room
        // on each pass and the loop ends.
        for (size_t left = size; left > 0;)
        {
            const size_t take = std::min<size_t>(left, info.size - info.received);
            std::memcpy(info.buffer + info.received, data, take);
            info.received += static_cast<u32>(take);
            data += take;
            left -= take;
            if (info.received == info.size)
            {
                // Runs on the worker and holds up the transfer meanwhile. The callback must have
                // used or copied the bytes when it returns, as the next ones overwrite them.
                const s32 answer = m_c.callback ? m_c.callback(&m_c, EVENT_BODY_RECV_FULL, &info) : 0;
                // The buffer counts as consumed, whatever the callback did.
                info.received = 0;
                if (answer < 0)
                {
                    m_fault = ERROR_CALLBACK;
                    return 0;
                }
            }
        }
        return size;
    }

    int progress(curl_off_t downloaded, curl_off_t uploaded)
    {
        // Sent bytes count as activity too, so a slow upload is not taken for an idle connection.
        if (downloaded != m_downloaded || uploaded != m_uploaded)
        {
            m_downloaded = downloaded;
            m_uploaded = uploaded;
            touch();
        }
        // A non-zero answer makes libcurl abort; outcome then returns the cause that checkAbort
        // has stored.
        return checkAbort() == ERROR_NONE ? 0 : 1;
    }

    // libcurl takes plain function pointers, so the static functions from here on receive the
    // object as user data and forward to it. The block's length is size times count.
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->header(data, size * count);
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->body(data, size * count);
    }
    static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
    {
        return static_cast<Transfer*>(self)->progress(downloaded, uploaded);
    }
    static int onSocket(void* self, curl_socket_t fd, curlsocktype)
    {
        Transfer& t = *static_cast<Transfer*>(self);
        // Called when the socket exists but is not yet connected, which is the time to set the
        // receive buffer, as TCP settles its window scale while connecting. A size of 0 keeps the
        // system's default.
        t.m_sockets.push_back(fd);
        if (t.m_c.socketBufferSize)
        {
            const int size = static_cast<int>(t.m_c.socketBufferSize);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        }
        return CURL_SOCKOPT_OK;
    }
    static int onCloseSocket(void* self, curl_socket_t fd)
    {
        // With this hook set, libcurl leaves the closing to it. The number is dropped first,
        // because the system may give it to another socket once it is closed.
        std::vector<int>& sockets = static_cast<Transfer*>(self)->m_sockets;
        sockets.erase(std::remove(sockets.begin(), sockets.end(), fd), sockets.end());
        return ::close(fd);
    }

    Connection& m_c;
    std::string m_proxy;
    os::Tick m_lastActivity = 0;
    std::vector<int> m_sockets;
    u64 m_socketBytes = 0;
    curl_off_t m_downloaded = 0;
    curl_off_t m_uploaded = 0;
    size_t m_headerBytes = 0;
    // The length named by the reply whose header is arriving; -1 when none has been seen.
    s64 m_replyLength = -1;
    // The status of the last reply whose header has ended, or of a refused redirect; it decides
    // whether body bytes are kept and how the request ends.
    long m_code = 0;
    // The status of the reply whose header is arriving.
    long m_replyCode = 0;
    bool m_body = false;
    Error m_abort = ERROR_NONE;
    // Why a callback or the loop stopped the transfer, kept because libcurl's own code would not
    // tell.
    Error m_fault = ERROR_NONE;
    // Last, so they go first: closing the handles closes sockets through
    // onCloseSocket, which still needs the members above.
    std::unique_ptr<curl_slist, ListDeleter> m_fields;
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
};

void runConnection(Connection* c)
{
    // The transfer is a temporary, so its handles and sockets are gone before the status below
    // says that the request has ended.
    const Error e = Transfer(*c).run();
    // The error is settled before the status, so a poller that sees the
    // status complete also sees the final error.
    c->error = e;
    c->status = e == ERROR_NONE ? STATUS_COMPLETE : STATUS_ERROR;
    if (c->callback)
        c->callback(c, EVENT_COMPLETE, nullptr);
    os::workDone(httpLane());
}

bool known(const Connection* c)
{
    // The pointer is compared and not followed, so null, or a pointer that is not in the set, can
    // be tested.
    std::lock_guard<std::mutex> lock(s_registryLock);
    return c && s_connections.count(const_cast<Connection*>(c)) != 0;
}

} // namespace

s32 startup(s32)
{
    // The certificates and the host list are set up before s_started becomes true, so no
    // connection can be created ahead of these limits. An extra certificate file that cannot be
    // used makes the start fail.
    initCurl();
    if (const char* caFile = std::getenv("QK_HTTP_CA_FILE"); caFile && *caFile && !setExtraCaFile(caFile))
        return -1;
    // The engine's content policy reads the same setting: "host" or
    // "host:port" entries separated by commas or spaces. This layer checks
    // the host; the policy above it also checks the port.
    if (const char* hosts = std::getenv("QK_HTTP_ALLOWED_HOSTS"))
    {
        std::string_view list(hosts);
        while (!list.empty())
        {
            // "a.com:80, [::1]:443" gives "a.com:80", an empty entry between the comma and the
            // space, and "[::1]:443". Empty entries are skipped.
            const size_t end = list.find_first_of(", \t");
            std::string_view entry = list.substr(0, end);
            list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
            // "[::1]:443" becomes "::1", and an entry without its closing bracket becomes empty
            // and is dropped. Otherwise an entry with a single colon is cut there; one with
            // several is taken as a bare IPv6 address and kept whole.
            if (!entry.empty() && entry[0] == '[')
                entry = entry.substr(1, entry.find(']') == std::string_view::npos ? 0 : entry.find(']') - 1);
            else if (entry.find(':') == entry.rfind(':'))
                entry = entry.substr(0, entry.find(':'));
            if (!entry.empty())
                addAllowedHost(std::string(entry).c_str());
        }
    }
    s_started = true;
    return 0;
}

void cleanupAsync(CleanupCallback done)
{
    // The pointers are copied out first, because deleteConnection takes the registry lock itself
    // and this mutex cannot be locked twice by one thread.
    std::vector<Connection*> left;
    {
        std::lock_guard<std::mutex> lock(s_registryLock);
        left.assign(s_connections.begin(), s_connections.end());
    }
    for (Connection* c : left)
        deleteConnection(c);
    // The work is finished when this function returns: the connections have been cancelled and
    // joined, and done is called on the calling thread.
    s_started = false;
    if (done)
        done();
}

bool isStarted() { return s_started; }

bool setExtraCaFile(const char* path)
{
    // Null or an empty path goes back to libcurl's default store. Either change reaches
    // connections created afterwards.
    if (!path || !*path)
    {
        std::lock_guard<std::mutex> lock(s_caLock);
        s_caBundle.reset();
        return true;
    }
    std::string extra;
    // A file that cannot be read or holds no PEM certificate marker leaves the present bundle in
    // place.
    if (!readWholeFile(path, extra) || extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return false;
    // The system bundle libcurl would use by default comes first, so the
    // file adds to the store instead of replacing it.
    initCurl();
    std::string bundle;
    std::unique_ptr<CURL, EasyDeleter> probe(curl_easy_init());
    char* systemBundle = nullptr;
    // The line break keeps the first added certificate on a line of its own if the system bundle
    // does not end with one.
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle &&
        readWholeFile(systemBundle, bundle))
        bundle += '\n';
    bundle += extra;
    // Locked for the swap alone, so reading the files does not hold up createConnection.
    std::lock_guard<std::mutex> lock(s_caLock);
    s_caBundle = std::make_shared<const std::string>(std::move(bundle));
    return true;
}

Connection* createConnection(const char* url, Method method, char* buffer, u32 bufferSize, ConnectionCallback callback,
                             void* userParam)
{
    // Checks and registers a connection without any network traffic; that begins with
    // startConnection. The result stays valid until deleteConnection.
    if (!s_started)
    {
        t_lastError = ERROR_NOT_STARTED;
        return nullptr;
    }
    // The range test relies on METHOD_GET being the lowest and METHOD_HEAD the highest method.
    // These argument errors share the code for a bad address. A null buffer is accepted with a
    // size of 0.
    if (!url || method < METHOD_GET || method > METHOD_HEAD || (!buffer && bufferSize != 0))
    {
        t_lastError = ERROR_URL;
        return nullptr;
    }
    auto c = std::make_unique<Connection>();
    std::string host;
    const Error e = checkUrl(url, c->secure, &host);
    if (e != ERROR_NONE)
    {
        t_lastError = e;
        return nullptr;
    }
    if (!hostAllowed(host))
    {
        t_lastError = ERROR_HOST_REFUSED;
        return nullptr;
    }
    c->url = url;
    c->method = method;
    c->buffer = buffer;
    c->bufferSize = buffer ? bufferSize : 0;
    c->bufferInfo = BufferInfo{buffer, c->bufferSize, 0};
    c->callback = callback;
    c->userParam = userParam;
    {
        // The block releases this lock before the registry lock is taken, so the two are not held
        // together.
        std::lock_guard<std::mutex> lock(s_caLock);
        c->caBundle = s_caBundle;
    }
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
    // Makes the test and the setting of started one step: of two callers, the second gets
    // ERROR_BUSY.
    std::lock_guard<std::mutex> lock(c->joinLock);
    if (c->started)
        return ERROR_BUSY;
    c->started = true;
    // Set before the thread exists; done later, these lines could overwrite the worker's own
    // results.
    c->error = ERROR_BUSY;
    c->status = STATUS_CONNECTING;
    c->consoleTimeMs = os::ticksToMilliseconds(os::getTime());
    // Announced before the thread is created, so its workDone cannot come ahead of this call.
    os::workQueued(httpLane());
    c->worker = std::thread(runConnection, c);
    return ERROR_NONE;
}

Error cancelConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    // Only raises the flag and returns; the worker acts on it at its next check. The flag is not
    // cleared by a start, so a connection cancelled beforehand stops soon after it begins.
    c->cancel = true;
    return ERROR_NONE;
}

Error waitForConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    std::lock_guard<std::mutex> lock(c->joinLock);
    // Not joinable means not started or joined already, and the call returns at once. Since it
    // joins the worker, it must be called from another thread, not from the connection's callback.
    // ERROR_NONE speaks of the wait; the request's own result is in getConnectionError.
    if (c->worker.joinable())
        c->worker.join();
    return ERROR_NONE;
}

Error deleteConnection(Connection* c)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    // The order matters: the cancel shortens the wait, and the worker is joined while the
    // connection is still registered, so its last callbacks can use the public functions. Only
    // then is it taken out of the set and freed.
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

// Reads ERROR_BUSY from the start until the worker has stored the final error.
Error getConnectionError(const Connection* c) { return known(c) ? static_cast<Error>(c->error.load()) : ERROR_UNKNOWN; }

s32 getConnectionSSLError(const Connection* c) { return known(c) ? c->sslError.load() : -1; }

Status getConnectionStatus(const Connection* c)
{
    return known(c) ? static_cast<Status>(c->status.load()) : STATUS_ERROR;
}

Error getConnectionProgress(const Connection* c, u32* received, u32* contentLength)
{
    if (!known(c))
        return ERROR_UNKNOWN;
    // Either pointer may be null. The two counts are read one after the other while the worker may
    // be running, so they need not belong to the same moment.
    if (received)
        *received = c->received;
    if (contentLength)
        *contentLength = c->contentLength;
    return ERROR_NONE;
}

// 0 until a reply's header has been read; after redirects it is the status of the latest reply.
s32 getResultCode(const Connection* c) { return known(c) ? c->resultCode.load() : 0; }

s32 setSocketBufferSize(Connection* c, u32 size)
{
    // As in the other setters, an unknown or already started connection is refused, because the
    // worker reads these fields without a lock.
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
    // libcurl reads "Name:" with nothing after it as "drop this field";
    // "Name;" is its form for a field sent empty.
    c->headers.push_back(*value ? std::string(name) + ": " + value : std::string(name) + ";");
    return 0;
}

s32 setRedirectCheck(Connection* c, RedirectCheck check, void* param)
{
    if (!known(c) || c->started)
        return -1;
    // The check is called on the worker, so param must stay valid until the transfer ends. Null
    // removes the check.
    c->redirectCheck = check;
    c->redirectParam = param;
    return 0;
}

s32 addPostDataAscii(Connection* c, const char* name, const char* value)
{
    if (!known(c) || c->started || c->method != METHOD_POST || !isPrintableAscii(name) || !*name ||
        !isPrintableAscii(value))
        return -1;
    // Stored as given; the escaping happens when the body is built, so callers must not encode the
    // text themselves.
    c->postFields.emplace_back(name, value);
    return 0;
}

s32 setBasicAuthorization(Connection* c, const char* user, const char* password)
{
    // Basic authorization joins user and password with a colon and is split at the first one, so a
    // user name cannot contain it. The null test inside isPrintableAscii has to come before
    // strchr.
    if (!known(c) || c->started || !isPrintableAscii(user) || std::strchr(user, ':') || !isPrintableAscii(password))
        return -1;
    c->basicAuth = true;
    c->authUser = user;
    c->authPassword = password;
    return 0;
}

s32 setProxy(Connection* c, const char* host, u16 port, const char* user, const char* password)
{
    if (!known(c) || c->started || !host || !*host || port == 0 || !isPrintableAscii(user ? user : "") ||
        !isPrintableAscii(password ? password : ""))
        return -1;
    // A bare host without scheme or port. Colons are let through for IPv6 addresses, which get
    // their brackets when the transfer starts.
    for (const char* p = host; *p; ++p)
        if (!isHostChar(*p) && *p != ':')
            return -1;
    c->proxyHost = host;
    c->proxyPort = port;
    c->proxyUser = user ? user : "";
    c->proxyPassword = password ? password : "";
    return 0;
}

s32 setBufferFullIsError(Connection* c)
{
    if (!known(c) || c->started)
        return -1;
    // The whole body must then fit the buffer and is handed over once, at the end; a larger one
    // fails with ERROR_BUFFER_FULL. Otherwise the buffer is handed over each time it fills.
    c->bufferFullIsError = true;
    return 0;
}

void addAllowedHost(const char* host)
{
    if (!host || !*host)
        return;
    // The first entry changes the rule from any host to the listed ones. Give the host without
    // port or brackets, as that is the form checkUrl extracts.
    std::lock_guard<std::mutex> lock(s_hostsLock);
    s_allowedHosts.insert(lowerCase(host));
}

void clearAllowedHosts()
{
    // An empty list admits any host, so clearing lifts the restriction and does not block
    // requests.
    std::lock_guard<std::mutex> lock(s_hostsLock);
    s_allowedHosts.clear();
}

bool isHostAllowed(const char* host) { return host && hostAllowed(host); }

// Read again at each check, so a new value also applies to transfers that are already running.
void setIdleTimeoutMilliseconds(u32 milliseconds) { s_idleTimeoutMs = milliseconds; }

} // namespace http
