#pragma once

#include "core/Types.h"
#include "platform/http/http.h"

#include <atomic>

namespace os
{
struct Mutex;
}

namespace QAN
{

// Values of the HTTP library that the wrapper answers and its users compare;
// the library defines them.
using NHTTPError = http::Error;
inline constexpr NHTTPError NHTTP_ERROR_SYSTEM = http::ERROR_SYSTEM;
inline constexpr NHTTPError NHTTP_ERROR_NONE = http::ERROR_NONE;
inline constexpr NHTTPError NHTTP_ERROR_CANCELED = http::ERROR_CANCELED;
inline constexpr NHTTPError NHTTP_ERROR_UNKNOWN = http::ERROR_UNKNOWN;
inline constexpr NHTTPError NHTTP_ERROR_SSL = http::ERROR_SSL;
inline constexpr NHTTPError NHTTP_ERROR_BUSY = http::ERROR_BUSY;
inline constexpr NHTTPError NHTTP_ERROR_MAX = http::ERROR_MAX;

using NHTTPConnectionStatus = http::Status;
inline constexpr NHTTPConnectionStatus NHTTP_STATUS_ERROR = http::STATUS_ERROR;
inline constexpr NHTTPConnectionStatus NHTTP_STATUS_COMPLETE = http::STATUS_COMPLETE;

using NHTTPConnectionEvent = http::Event;
inline constexpr NHTTPConnectionEvent NHTTP_EVENT_BODY_RECV_FULL = http::EVENT_BODY_RECV_FULL;
inline constexpr NHTTPConnectionEvent NHTTP_EVENT_BODY_RECV_DONE = http::EVENT_BODY_RECV_DONE;
inline constexpr NHTTPConnectionEvent NHTTP_EVENT_COMPLETE = http::EVENT_COMPLETE;

using NHTTPReqMethod = http::Method;
inline constexpr NHTTPReqMethod NHTTP_REQMETHOD_GET = http::METHOD_GET;
inline constexpr NHTTPReqMethod NHTTP_REQMETHOD_POST = http::METHOD_POST;
inline constexpr NHTTPReqMethod NHTTP_REQMETHOD_HEAD = http::METHOD_HEAD;

// The game's one HTTP connection, shared by its online services. Each
// service ("owner") has a connection slot of its own; only the holder of the
// shared connection may start, cancel or wait for its request, and an owner
// of higher priority takes the connection from a lower one (cancelling the
// loser's request, then calling the loser's interruption callback).
class NHTTP
{
public:
    // A larger value is a higher priority.
    enum eOwnerPriority : s32
    {
        eNONE = -1,
        eTRACKING = 0,
        eDOWNLOAD = 1,
        eGVX = 2,
        eSHOP = 4,
        eMAX = 5,
    };

    using ConnectionCallback = int (*)(eOwnerPriority owner, NHTTPConnectionEvent event, void* arg);
    using InterruptionCallback = void (*)();

    static void Startup();
    // Deletes every slot's connection and stops the library; the holder stays.
    // Take and release are refused while it runs.
    static void Cleanup();
    static bool IsInitialized();

    // True when `owner` now holds the connection (never for the holder
    // itself asking again).
    static bool TakeControl(eOwnerPriority owner, InterruptionCallback callback);
    static void ReleaseControl(eOwnerPriority owner);
    static bool IsInControl(eOwnerPriority owner);
    // Whether the owner's slot holds a connection.
    static bool HasConnection(eOwnerPriority owner);

    static NHTTPError CreateConnection(eOwnerPriority owner, const char* url, NHTTPReqMethod method, char* buffer,
                                       u32 bufferLength, ConnectionCallback callback, void* userParam);
    static NHTTPError StartConnection(eOwnerPriority owner);
    static NHTTPError CancelConnection(eOwnerPriority owner);
    static NHTTPError WaitForConnection(eOwnerPriority owner);
    static NHTTPError DeleteConnection(eOwnerPriority owner);

    static NHTTPError GetConnectionError(eOwnerPriority owner);
    static s32 GetConnectionSSLError(eOwnerPriority owner);
    static NHTTPConnectionStatus GetConnectionStatus(eOwnerPriority owner);
    static s32 SetBuiltinRootCA(eOwnerPriority owner, u32 id);
    static s32 AddHeaderField(eOwnerPriority owner, const char* name, const char* value);
    // Form fields of a POST, in the order added; -1 without a handle or when refused.
    static s32 AddPostDataAscii(eOwnerPriority owner, const char* label, const char* value);
    static s32 SetBasicAuthorization(eOwnerPriority owner, const char* user, const char* password);
    static s32 SetProxy(eOwnerPriority owner, const char* host, u16 port, const char* user, const char* password);
    // A reply longer than the buffer fails with http::ERROR_BUFFER_FULL.
    static s32 SetBufferFullIsError(eOwnerPriority owner);
    // Each redirect of the owner's connection is asked of `check` before it
    // is followed (see http::setRedirectCheck).
    static s32 SetRedirectCheck(eOwnerPriority owner, bool (*check)(const char* from, const char* to, void* param),
                                void* param);
    static NHTTPError GetConnectionProgress(eOwnerPriority owner, u32* received, u32* contentLength);
    static NHTTPError SetSocketBufferSize(eOwnerPriority owner, u32 size);
    static void* GetUserParam(eOwnerPriority owner);

    // The one callback the library calls for every connection: forwards to
    // the owner named by the connection's user parameter when that owner's
    // slot holds this very connection and has a callback; -1 otherwise.
    static int InternalConnectionCalback(void* handle, NHTTPConnectionEvent event, void* arg);

private:
    struct ConnectionInfo
    {
        void* m_handle;
        ConnectionCallback m_cb;
        void* m_userParam;
    };

    static void cleanupCallback();
    static void cancelAndWait(eOwnerPriority owner);
    static ConnectionInfo* slot(eOwnerPriority owner);

    // Read without the lock from any thread: atomic on the host.
    static std::atomic<bool> m_initialized;
    // Made by the first Startup and kept for the program's life, so a take
    // or release racing with Cleanup never finds it gone.
    static os::Mutex* m_libLockMutex;
    // Set under the lock while Cleanup runs.
    static bool m_shuttingDown;
    static std::atomic<eOwnerPriority> m_ownerPriority;
    static InterruptionCallback m_IntrerruptionCallback;
    static ConnectionInfo m_connection[eMAX];
};

} // namespace QAN
