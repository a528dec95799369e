#pragma once

// Host stand-in for the console's network bring-up: the socket library's
// start-up, the online-services library's server login and service token,
// the network configuration's HTTP proxy and the start-up error conversion.
//
// Back ends, chosen at start-up:
//  - null (default): no network; the socket start-up fails as on a console
//    without a connection.
//  - host: sockets are the host's; the login and the token are HTTPS form
//    requests (platform/http, certificates always checked) to the service
//    addresses set by setServices, answered in the reply format that
//    parseServiceReply reads.
// Every step has a fault switch, so tests can drive each failure path.

#include "core/Types.h"

#include <cstddef>
#include <string>

namespace net
{

enum Backend : s32
{
    BACKEND_NULL = 0,
    BACKEND_HOST = 1,
};
void setBackend(Backend backend);
Backend getBackend();

// Socket library. 0 succeeds; SO_EALREADY (already started) counts as success.
inline constexpr s32 SO_EALREADY = -7;
inline constexpr s32 SO_ENETDOWN = -50; // the null back end's answer: no network
using SoAlloc = void* (*)(u32 name, s32 size);
using SoFree = void (*)(u32 name, void* pointer, s32 size);
s32 soInit(SoAlloc alloc, SoFree free);
s32 soStartup();
s32 soCleanup();
// The console's network error code for a failed socket start-up: negative,
// -(50000 + |result|), so players see one number for one cause.
s32 getStartupErrorCode(s32 result);

// Online-services library.
enum ErrorType : s32
{
    ETYPE_NO_ERROR = 0,
    ETYPE_LIGHT = 1, // cleared and ignored by its users
    ETYPE_HEAVY = 2, // stops the bring-up
};
enum ProcessState : s32
{
    STATE_DIRTY = 0,
    STATE_IDLE = 1,
    STATE_HTTP = 2,
    STATE_SUCCESS = 3,
    STATE_ERROR = 4,
    STATE_CANCELED = 5,
};
struct SvlResult
{
    s32 status;
    char svlhost[65];
    char svltoken[301];
};
using DwcAlloc = void* (*)(s32 type, u32 size, s32 alignment);
using DwcFree = void (*)(s32 type, void* pointer, u32 size);
// 0 on success, a negative error otherwise.
s32 dwcInit(const char* gameCode, DwcAlloc alloc, DwcFree free);
void setReportLevel(u32 level);
// Starts the login; false when refused (the error is then set).
bool nasLoginAsync();
ProcessState nasLoginProcess();
bool svlInit();
// Starts the token request; `result` is written when it ends.
bool svlGetTokenAsync(const char* serviceId, SvlResult* result);
ProcessState svlProcess();
void svlCleanup();
// The last error: 0 when none, else non-zero with its code and type.
s32 getLastErrorEx(s32* code, ErrorType* type);
void clearError();

// The network configuration's HTTP proxy (the console's record layout).
struct ProxyProfile
{
    u8 mode; // 1: use the proxy
    u8 authType;
    u8 reserved[2];
    char server[256];
    u16 port;
    char username[33];
    char password[33];
};
// False when the configuration cannot be read (fault switch).
bool getCurrentIpConfig(ProxyProfile* httpProxy);

// Host set-up: the service addresses and the account the login presents,
// the proxy the configuration reports (empty host: none).
void setServices(const char* loginUrl, const char* tokenUrl, const char* user, const char* password);
void setProxy(const char* host, u16 port, const char* user, const char* password);

// Fault switches: the step answers `code` (and, for the login and token, an
// error of `type`; ETYPE_NO_ERROR: the state says error while the library
// reports none) instead of doing its work. Code 0 clears the switch.
enum Step : s32
{
    STEP_SO_INIT = 0,
    STEP_SO_STARTUP,
    STEP_DWC_INIT,
    STEP_LOGIN,    // the login ends in STATE_ERROR with this error
    STEP_TOKEN,    // the token request ends in STATE_ERROR with this error
    STEP_IP_CONFIG,
    STEP_COUNT,
};
void setFault(Step step, s32 code, ErrorType type = ETYPE_HEAVY);
void clearFaults();

// The reply of the login and token services: lines "key=value" of printable
// ASCII, at most MAX_REPLY_BYTES. "result" is "ok" or "error"; an error
// gives "code" (a number) and "type" ("light" or "heavy"); a token reply
// gives "host" (at most 64 characters) and "token" (at most 300).
inline constexpr size_t MAX_REPLY_BYTES = 1024;
struct ServiceReply
{
    bool ok = false;
    s32 code = 0;
    ErrorType type = ETYPE_NO_ERROR;
    std::string host;
    std::string token;
};
// False with the reason in `error` for a reply that breaks any of the above.
bool parseServiceReply(const char* data, size_t size, ServiceReply& out, std::string* error);

// Back to the start: null back end, no services, no faults, no error.
void reset();

} // namespace net
