/*
 * Brings up a simulated console network: socket start-up, a login, then a service token, each step
 * able to fail on demand through a fault switch. All of it works on one shared state behind one
 * mutex. Login and token follow the same pattern: an Async call starts an HTTP form request, and
 * the matching Process call is polled until the state leaves STATE_HTTP. The token path needs
 * dwcInit and then svlInit first. Transport failures, malformed replies and errors sent by the
 * service all end up in one last-error pair, which getLastErrorEx reports.
 */
#include "platform/net/net.h"

#include "platform/http/http.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace net
{

namespace
{

// A switch counts as set when code is non-zero, so a default-constructed entry lets its step run
// normally.
struct Fault
{
    s32 code = 0;
    ErrorType type = ETYPE_NO_ERROR;
};

// Network errors of the service requests, above the codes a service sends.
constexpr s32 kTransportErrorBase = 20000;
constexpr s32 kNoServiceError = 20100;

// One service request on the HTTP stand-in.
struct Request
{
    // Non-null only while a request is in flight; endRequest sets it back to null.
    http::Connection* connection = nullptr;
    // One byte longer than the capacity given to the HTTP layer. The buffer is zeroed before each
    // request, so the last byte stays zero and strlen in pollRequest has a terminator even for a
    // reply of exactly MAX_REPLY_BYTES.
    char reply[MAX_REPLY_BYTES + 1] = {};
};

struct State
{
    // Guards every other member. It is not recursive, so code already holding it uses helpers that
    // take State& and must not call the public functions that lock.
    std::mutex lock;
    Backend backend = BACKEND_NULL;
    std::array<Fault, STEP_COUNT> faults{};
    bool socketsUp = false;
    bool dwcUp = false;
    s32 errorCode = 0;
    ErrorType errorType = ETYPE_NO_ERROR;
    std::string loginUrl, tokenUrl, user, password, gameCode;
    std::string proxyHost, proxyUser, proxyPassword;
    u16 proxyPort = 0;
    Request login;
    ProcessState loginState = STATE_IDLE;
    Request token;
    ProcessState tokenState = STATE_IDLE;
    // Owned by the caller of svlGetTokenAsync. It must stay valid until svlProcess reports an end
    // state or svlCleanup drops the pointer.
    SvlResult* tokenResult = nullptr;
    bool svlUp = false;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe, so callers can take the lock inside it at once.
State& state()
{
    static State s_state;
    return s_state;
}

// The caller must hold the lock. Code and type are always stored together, so a reader never sees
// the code of one error with the type of another.
void setErrorLocked(State& s, s32 code, ErrorType type)
{
    s.errorCode = code;
    s.errorType = type;
}

// Does nothing when no connection exists, so start, completion, clean-up and reset may all call it
// without checking first.
void endRequest(Request& request)
{
    if (request.connection)
        http::deleteConnection(request.connection);
    request.connection = nullptr;
}

// Starts one form request; false (with the error set) when it cannot start.
bool startRequest(State& s, Request& request, const std::string& url, const char* action, const char* name,
                  const char* value)
{
    // Any earlier connection was given this same reply buffer, so it is deleted before the buffer
    // is zeroed and reused.
    endRequest(request);
    std::memset(request.reply, 0, sizeof(request.reply));
    if (url.empty())
    {
        setErrorLocked(s, kNoServiceError, ETYPE_HEAVY);
        return false;
    }
    http::startup(14);
    request.connection =
        http::createConnection(url.c_str(), http::METHOD_POST, request.reply, MAX_REPLY_BYTES, nullptr, nullptr);
    http::Connection* c = request.connection;
    // The chain stops at the first failing step, and startConnection comes last so that nothing is
    // sent before credentials, form fields and proxy are in place. An empty proxy host skips the
    // proxy step.
    const bool ok = c && http::setBufferFullIsError(c) == 0 &&
                    http::setBasicAuthorization(c, s.user.c_str(), s.password.c_str()) == 0 &&
                    http::addPostDataAscii(c, "action", action) == 0 && http::addPostDataAscii(c, name, value) == 0 &&
                    (s.proxyHost.empty() || http::setProxy(c, s.proxyHost.c_str(), s.proxyPort, s.proxyUser.c_str(),
                                                           s.proxyPassword.c_str()) == 0) &&
                    http::startConnection(c) == http::ERROR_NONE;
    if (!ok)
    {
        // With no connection, http::getError() supplies the cause; a failure in a later step is
        // reported as ERROR_UNKNOWN. Either is added to 20000.
        setErrorLocked(s, kTransportErrorBase + (c ? http::ERROR_UNKNOWN : http::getError()), ETYPE_HEAVY);
        endRequest(request);
    }
    return ok;
}

// Polls a request: HTTP while it runs, then the reply read into `out`.
ProcessState pollRequest(State& s, Request& request, ServiceReply& out)
{
    // Reached when nothing was started; the stored error is left as it was.
    if (!request.connection)
        return STATE_ERROR;
    const http::Status status = http::getConnectionStatus(request.connection);
    if (status != http::STATUS_COMPLETE && status != http::STATUS_ERROR)
        return STATE_HTTP;
    // The error has to be read before endRequest deletes the connection. The reply text belongs to
    // the Request, so it can still be parsed afterwards.
    const http::Error error = http::getConnectionError(request.connection);
    endRequest(request);
    if (error != http::ERROR_NONE)
    {
        setErrorLocked(s, kTransportErrorBase + error, ETYPE_HEAVY);
        return STATE_ERROR;
    }
    std::string reason;
    if (!parseServiceReply(request.reply, std::strlen(request.reply), out, &reason))
    {
        setErrorLocked(s, kTransportErrorBase + http::ERROR_PROTOCOL, ETYPE_HEAVY);
        return STATE_ERROR;
    }
    if (!out.ok)
    {
        // A well-formed refusal keeps the service's own numbers: "code=23400" with "type=light" is
        // stored as 23400 and ETYPE_LIGHT, without the 20000 base.
        setErrorLocked(s, out.code, out.type);
        return STATE_ERROR;
    }
    return STATE_SUCCESS;
}

// Cuts text that does not fit and always terminates it: a 65-byte field takes at most 64
// characters. The capacity must be at least 1, because capacity - 1 is unsigned.
void copyText(char* to, size_t capacity, const std::string& from)
{
    const size_t n = std::min(capacity - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Accepts 0x20 to 0x7E. A carriage return is therefore refused, so reply lines must end in a bare
// '\n'.
bool isPrintable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; });
}

} // namespace

void setBackend(Backend backend)
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().backend = backend;
}

Backend getBackend()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().backend;
}

// Both allocator arguments are ignored; only the fault switch can make this step fail.
s32 soInit(SoAlloc, SoFree)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.faults[STEP_SO_INIT].code != 0)
        return s.faults[STEP_SO_INIT].code;
    return 0;
}

// The fault is checked first, then the back end, then whether sockets are already up. A second
// call on the host back end answers SO_EALREADY and leaves them up.
s32 soStartup()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.faults[STEP_SO_STARTUP].code != 0)
        return s.faults[STEP_SO_STARTUP].code;
    if (s.backend == BACKEND_NULL)
        return SO_ENETDOWN;
    if (s.socketsUp)
        return SO_EALREADY;
    s.socketsUp = true;
    return 0;
}

s32 soCleanup()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.socketsUp = false;
    return 0;
}

// The sign of the result is dropped before the base is added: SO_ENETDOWN (-50) becomes -50050,
// while 0 stays 0.
s32 getStartupErrorCode(s32 result) { return result == 0 ? 0 : -(50000 + std::abs(result)); }

s32 dwcInit(const char* gameCode, DwcAlloc, DwcFree)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.faults[STEP_DWC_INIT].code != 0)
        return s.faults[STEP_DWC_INIT].code;
    // Reached only without a fault, so a failed call keeps the earlier game code, started flag and
    // last error.
    s.gameCode = gameCode ? gameCode : "";
    s.dwcUp = true;
    s.errorCode = 0;
    s.errorType = ETYPE_NO_ERROR;
    return 0;
}

void setReportLevel(u32) {}

bool nasLoginAsync()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.loginState = STATE_HTTP;
    // A faulted login runs and then ends in the error, as a refused one would.
    if (s.faults[STEP_LOGIN].code != 0)
        return true;
    if (!s.dwcUp || !startRequest(s, s.login, s.loginUrl, "login", "gamecd", s.gameCode.c_str()))
    {
        s.loginState = STATE_IDLE;
        // startRequest records its own error, but it is skipped when dwcInit has not run. This
        // fills in an error for that case, unless an earlier one is still stored.
        if (s.errorCode == 0)
            setErrorLocked(s, kNoServiceError, ETYPE_HEAVY);
        return false;
    }
    return true;
}

ProcessState nasLoginProcess()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // End states are sticky: further polls return the same answer until another login is started
    // or reset is called.
    if (s.loginState != STATE_HTTP)
        return s.loginState;
    if (const Fault& f = s.faults[STEP_LOGIN]; f.code != 0)
    {
        // A fault typed ETYPE_NO_ERROR ends in STATE_ERROR while leaving the last error untouched.
        if (f.type != ETYPE_NO_ERROR)
            setErrorLocked(s, f.code, f.type);
        return s.loginState = STATE_ERROR;
    }
    ServiceReply reply;
    // Only success or failure matters for a login, so the parsed reply is dropped here.
    return s.loginState = pollRequest(s, s.login, reply);
}

bool svlInit()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.svlUp = s.dwcUp;
    if (!s.svlUp)
        setErrorLocked(s, kNoServiceError, ETYPE_HEAVY);
    return s.svlUp;
}

bool svlGetTokenAsync(const char* serviceId, SvlResult* result)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.svlUp || !result)
        return false;
    s.tokenResult = result;
    s.tokenState = STATE_HTTP;
    if (s.faults[STEP_TOKEN].code != 0)
        return true;
    if (!startRequest(s, s.token, s.tokenUrl, "token", "service", serviceId ? serviceId : ""))
    {
        s.tokenState = STATE_IDLE;
        return false;
    }
    return true;
}

ProcessState svlProcess()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.tokenState != STATE_HTTP)
        return s.tokenState;
    if (const Fault& f = s.faults[STEP_TOKEN]; f.code != 0)
    {
        if (f.type != ETYPE_NO_ERROR)
            setErrorLocked(s, f.code, f.type);
        return s.tokenState = STATE_ERROR;
    }
    ServiceReply reply;
    s.tokenState = pollRequest(s, s.token, reply);
    // The caller's record is filled on success only; after an error it keeps its previous
    // contents.
    if (s.tokenState == STATE_SUCCESS && s.tokenResult)
    {
        s.tokenResult->status = 0;
        copyText(s.tokenResult->svlhost, sizeof(s.tokenResult->svlhost), reply.host);
        copyText(s.tokenResult->svltoken, sizeof(s.tokenResult->svltoken), reply.token);
    }
    return s.tokenState;
}

// Ends a running token request and forgets the caller's record, which may then be released.
// svlInit is needed again before the next token.
void svlCleanup()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    endRequest(s.token);
    s.svlUp = false;
    s.tokenState = STATE_IDLE;
    s.tokenResult = nullptr;
}

s32 getLastErrorEx(s32* code, ErrorType* type)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (code)
        *code = s.errorCode;
    if (type)
        *type = s.errorType;
    // Returns the code itself when it is non-zero, and -1 for a type stored with code 0, so 0
    // always means that no error is stored.
    return s.errorType == ETYPE_NO_ERROR && s.errorCode == 0 ? 0 : (s.errorCode != 0 ? s.errorCode : -1);
}

void clearError()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.errorCode = 0;
    s.errorType = ETYPE_NO_ERROR;
}

bool getCurrentIpConfig(ProxyProfile* httpProxy)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!httpProxy || s.faults[STEP_IP_CONFIG].code != 0)
        return false;
    *httpProxy = ProxyProfile{};
    // The record was just zeroed, so having no proxy is reported as success with mode 0 and empty
    // strings.
    if (s.proxyHost.empty())
        return true;
    httpProxy->mode = 1;
    copyText(httpProxy->server, sizeof(httpProxy->server), s.proxyHost);
    httpProxy->port = s.proxyPort;
    copyText(httpProxy->username, sizeof(httpProxy->username), s.proxyUser);
    copyText(httpProxy->password, sizeof(httpProxy->password), s.proxyPassword);
    return true;
}

// Null arguments become empty strings. An empty address makes startRequest fail with
// kNoServiceError, so the addresses must be set before a login or token request starts.
void setServices(const char* loginUrl, const char* tokenUrl, const char* user, const char* password)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.loginUrl = loginUrl ? loginUrl : "";
    s.tokenUrl = tokenUrl ? tokenUrl : "";
    s.user = user ? user : "";
    s.password = password ? password : "";
}

void setProxy(const char* host, u16 port, const char* user, const char* password)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.proxyHost = host ? host : "";
    s.proxyPort = port;
    s.proxyUser = user ? user : "";
    s.proxyPassword = password ? password : "";
}

// The step indexes an array, so values outside it, STEP_COUNT included, are ignored. A fault stays
// active for every later call until it is replaced or cleared.
void setFault(Step step, s32 code, ErrorType type)
{
    if (step < 0 || step >= STEP_COUNT)
        return;
    std::lock_guard<std::mutex> guard(state().lock);
    state().faults[step] = Fault{code, type};
}

void clearFaults()
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().faults = {};
}

// Takes no lock and touches no shared state, which lets pollRequest call it while holding the
// lock. On failure `out` may hold the fields read before the bad line.
bool parseServiceReply(const char* data, size_t size, ServiceReply& out, std::string* error)
{
    out = ServiceReply{};
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size == 0)
        return fail("empty reply");
    if (size > MAX_REPLY_BYTES)
        return fail("reply too long");
    std::string_view text(data, size);
    bool haveResult = false, haveCode = false, haveType = false;
    while (!text.empty())
    {
        // The last line needs its '\n' too, which exposes a reply cut off in transit:
        // "result=ok\nhost=a" is refused.
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return fail("truncated reply: last line has no end");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!isPrintable(line))
            return fail("control or non-ASCII byte in reply");
        // Splits at the first '=', so a value may contain more of them: "token=ab==" gives "ab==".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return fail("line without key");
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "result")
        {
            if (value != "ok" && value != "error")
                return fail("unknown result");
            out.ok = value == "ok";
            haveResult = true;
        }
        else if (key == "code")
        {
            // Nine digits at most keep the value within s32 (999999999 is below 2147483647), and
            // allowing digits only rules out a sign.
            if (value.empty() || value.size() > 9 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail("bad error code");
            out.code = static_cast<s32>(std::strtol(std::string(value).c_str(), nullptr, 10));
            haveCode = true;
        }
        else if (key == "type")
        {
            if (value != "light" && value != "heavy")
                return fail("unknown error type");
            out.type = value == "light" ? ETYPE_LIGHT : ETYPE_HEAVY;
            haveType = true;
        }
        else if (key == "host")
        {
            if (value.size() > 64)
                return fail("host too long");
            out.host.assign(value);
        }
        else if (key == "token")
        {
            if (value.size() > 300)
                return fail("token too long");
            out.token.assign(value);
        }
        else
            return fail("unknown key");
    }
    if (!haveResult)
        return fail("no result");
    // Checked after the loop because keys may come in any order. Code 0 is refused since it would
    // read as no error.
    if (!out.ok && (!haveCode || !haveType || out.code == 0))
        return fail("error reply without code and type");
    return true;
}

// Deletes both connections before clearing the settings. The game code is kept, but dwcInit
// replaces it before a login can use it again.
void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    endRequest(s.login);
    endRequest(s.token);
    s.backend = BACKEND_NULL;
    s.faults = {};
    s.socketsUp = s.dwcUp = s.svlUp = false;
    s.errorCode = 0;
    s.errorType = ETYPE_NO_ERROR;
    s.loginUrl.clear();
    s.tokenUrl.clear();
    s.user.clear();
    s.password.clear();
    s.proxyHost.clear();
    s.proxyUser.clear();
    s.proxyPassword.clear();
    s.proxyPort = 0;
    s.loginState = s.tokenState = STATE_IDLE;
    s.tokenResult = nullptr;
}

} // namespace net
