#pragma once

// Host stand-in for the console's HTTP client library, on libcurl: HTTP/1.1
// and HTTPS, names resolved by the host. Each started connection runs on a
// worker thread of its own, so callers poll its status and error (or wait for
// it) and never block on the network. The body is handed to the connection's
// callback through the caller's receive buffer. Secure connections always
// verify the server's certificate chain and host name against the system's
// CA store (plus an optional CA file set by setExtraCaFile); a secure request
// is never redirected to a plain address. Time-outs are counted on the
// console clock's real-time base (platform/os), not by libcurl's own timers.

#include "core/Types.h"

namespace http
{

// Results of the calls and the error of a connection.
enum Error : s32
{
    ERROR_SYSTEM = -1,
    ERROR_NONE = 0,
    ERROR_ALLOC = 1,
    ERROR_DNS = 3,          // the host name did not resolve
    ERROR_CONNECT = 4,      // no address accepted the connection
    ERROR_SEND = 5,
    ERROR_RECEIVE = 6,      // the connection broke or ended before the reply did
    ERROR_PROTOCOL = 7,     // a reply that is not well-formed HTTP, or too large a header
    ERROR_CANCELED = 8,
    ERROR_HTTP_STATUS = 9,  // the final reply's status is not 2xx
    ERROR_REDIRECT = 10,    // too many redirects, or one without a usable address
    ERROR_UNKNOWN = 11,
    ERROR_TIMEOUT = 12,     // nothing moved for the idle time-out
    ERROR_CALLBACK = 13,    // the body callback refused the bytes
    ERROR_SSL = 14,         // the secure layer failed: certificate or host not verified, handshake broke
    ERROR_BUSY = 15,        // the connection is still running
    ERROR_URL = 16,         // a malformed address
    ERROR_NOT_STARTED = 17, // the library is not started
    ERROR_BUFFER_FULL = 18, // the body did not fit a buffer that had to hold all of it
    ERROR_HOST_REFUSED = 19, // the host is not on the allow-list
    ERROR_MAX = 20,
};

enum Status : s32
{
    STATUS_ERROR = -1,
    STATUS_IDLE = 0,
    STATUS_CONNECTING = 1,
    STATUS_SENDING = 2,
    STATUS_RECEIVING_HEADER = 3,
    STATUS_RECEIVING_BODY = 4,
    STATUS_COMPLETE = 5,
};

enum Event : s32
{
    EVENT_NONE = 0,
    EVENT_POST_SEND = 1,
    EVENT_BODY_RECV_FULL = 2, // the receive buffer is full
    EVENT_BODY_RECV_DONE = 3, // the body ended (or broke off); the buffer holds its last bytes
    EVENT_COMPLETE = 4,       // the connection ended, whatever the outcome
};

enum Method : s32
{
    METHOD_GET = 0,
    METHOD_POST = 1,
    METHOD_HEAD = 2,
};

struct Connection;

// The receive buffer as the body events describe it. The callback consumes
// `received` bytes at `buffer` and sets `received` back to 0.
struct BufferInfo
{
    char* buffer;
    u32 size;
    u32 received;
};

// Called on the connection's worker thread. `arg` is a BufferInfo* for the
// body events, null otherwise. A negative answer to a body event ends the
// connection with ERROR_CALLBACK.
using ConnectionCallback = s32 (*)(Connection* connection, Event event, void* arg);
using CleanupCallback = void (*)();

// Starts the library; 0 on success (a second start is harmless).
s32 startup(s32 threadPriority);
// Deletes every connection left, stops the library, then calls `done`
// (before returning: the host shuts down at once).
void cleanupAsync(CleanupCallback done);
bool isStarted();

// A connection for `url` ("http[s]://host[:port]/path"). `buffer` of
// `bufferSize` bytes receives the body (null: the body is counted and
// dropped). Null on failure, the reason in getError(): among others
// ERROR_URL for a malformed address, ERROR_HOST_REFUSED for a host off the
// allow-list (see addAllowedHost).
Connection* createConnection(const char* url, Method method, char* buffer, u32 bufferSize, ConnectionCallback callback,
                             void* userParam);
// The reason the calling thread's last createConnection failed.
Error getError();
// Starts the request on its worker; ERROR_BUSY when already started.
Error startConnection(Connection* connection);
// Asks the running request to stop; it ends with ERROR_CANCELED.
Error cancelConnection(Connection* connection);
// Blocks until the request has ended (at once when it never started).
Error waitForConnection(Connection* connection);
// Cancels, waits and frees the connection.
Error deleteConnection(Connection* connection);

void* getUserParam(const Connection* connection);
// ERROR_BUSY while running; ERROR_NONE before the start and after success.
Error getConnectionError(const Connection* connection);
// The certificate check's result of an ended secure connection (0: the chain
// verified), -1 for a plain connection or while running.
s32 getConnectionSSLError(const Connection* connection);
Status getConnectionStatus(const Connection* connection);
// Body bytes received so far and the length the reply announced (0 while
// unknown or when it announced none).
Error getConnectionProgress(const Connection* connection, u32* received, u32* contentLength);
// The HTTP status of the last reply received (0 before one arrived).
s32 getResultCode(const Connection* connection);

// Settings, before the start; 0 on success, negative when refused.
s32 setSocketBufferSize(Connection* connection, u32 size);
// Recorded only: the console's built-in roots have no host meaning, so
// servers are always checked against the host's store (see setExtraCaFile).
s32 setBuiltinRootCA(Connection* connection, u32 id);
// Refused for names or values holding line breaks or other control bytes.
s32 addHeaderField(Connection* connection, const char* name, const char* value);
// Asked on the connection's worker thread before each redirect is followed,
// with the address it leaves and the absolute address it names (as the
// Location field gave it when it does not resolve). A false answer ends the
// connection with ERROR_REDIRECT. Whatever it answers, a redirect to another
// scheme than http or https, or from a secure address to a plain one, is
// never followed.
using RedirectCheck = bool (*)(const char* from, const char* to, void* param);
s32 setRedirectCheck(Connection* connection, RedirectCheck check, void* param);

// Form fields of a POST body ("name=value&..." percent-encoded, in the order
// added); printable ASCII only, a name not empty. -1 when refused.
s32 addPostDataAscii(Connection* connection, const char* name, const char* value);
// Basic authorisation with this user (no ':') and password; printable ASCII.
s32 setBasicAuthorization(Connection* connection, const char* user, const char* password);
// Sends the request through this HTTP proxy (a secure request tunnels
// through it and is still checked end to end); user and password may be
// empty. No proxy unless set: the host's environment is never consulted.
s32 setProxy(Connection* connection, const char* host, u16 port, const char* user, const char* password);
// The body must fit the buffer: a body longer than it ends the connection
// with ERROR_BUFFER_FULL instead of handing the full buffer to the callback.
s32 setBufferFullIsError(Connection* connection);

// Hosts connections may reach. While the list is empty every host may be
// reached; once a host is on it, connections to (and redirects towards) any
// other host are refused. startup() adds the hosts of QK_HTTP_ALLOWED_HOSTS
// ("host" or "host:port" entries separated by commas or spaces; the port is
// the content policy's business). Names compare without regard to case.
void addAllowedHost(const char* host);
void clearAllowedHosts();
bool isHostAllowed(const char* host);

// Each started connection counts on the work lane "http" until it has
// ended, so a fixed-step pass can wait for its reply; the console clock at
// the start goes out in this header field (milliseconds), so a test server's
// scripted clock can follow the run's own.
inline constexpr const char* CONSOLE_TIME_FIELD = "X-QK-Console-Time";

// A connection fails with ERROR_TIMEOUT once nothing was sent or received
// for this long (connecting included). 30 seconds at start-up.
void setIdleTimeoutMilliseconds(u32 milliseconds);
// Trusts the certificates of this PEM file besides the system's CA store, for
// connections created afterwards; null or "" goes back to the system store
// alone. False, and the setting unchanged, when the file cannot be read or
// holds no certificate. startup() takes it from QK_HTTP_CA_FILE when set.
bool setExtraCaFile(const char* path);
// Redirects followed before ERROR_REDIRECT.
inline constexpr u32 MAX_REDIRECTS = 5;
// Largest status line plus header fields accepted.
inline constexpr u32 MAX_HEADER_BYTES = 16384;

} // namespace http
