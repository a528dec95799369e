#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class TRKPLOVERA_RequestParameters;

enum eGVXWii_ServerCallStatus : u32
{
    GVXWII_PENDING_NOTSENT = 0,
    GVXWII_SENT = 1,
    GVXWII_WAITING_RETRY = 2,
};

enum eGVXWII_RequestStatus : u32
{
    GVXWII_RS_IDLE = 0,
    GVXWII_RS_REQUEST_IN_PROGRESS = 1,
    GVXWII_RS_REQUEST_TIMEOUT = 2,
    GVXWII_RS_REQUEST_FAILED = 3,
    GVXWII_RS_REQUEST_COMPLETED = 4,
};

// One server call of the online dance-floor service: a form POST to the
// service's address with the method name in the query ("?d=name"), its
// fields in the order added, and the moment it may go out (before it is
// sent) or went out (after). The call owns its fields.
class GVXWII_ServerCall
{
public:
    // A call on the wire longer than this has timed out.
    static constexpr f64 TIMEOUT_SECONDS = 20.0;

    GVXWII_ServerCall(const String8& baseUrl, const String8& methodName, u32 methodId, f32 delaySeconds, int exact);
    ~GVXWII_ServerCall();
    GVXWII_ServerCall(const GVXWII_ServerCall&) = delete;
    GVXWII_ServerCall& operator=(const GVXWII_ServerCall&) = delete;

    void AddRequestParameter(const char* name, const char* value);
    // Integers go out as signed decimal, the text the console printed for them.
    void AddRequestParameter(const char* name, s32 value);
    void AddRequestParameter(const char* name, u64 value);
    void ClearRequestParameters();

    // Posts the call now; it counts as sent whatever the post answered (a
    // post that did not start shows as a failure at the next poll).
    void DoRequest();
    bool IsReady() const;
    bool CanRetry() const { return m_status == GVXWII_WAITING_RETRY; }
    u32 IncRetry() { return ++m_retryCount; }
    // Moves a call that has not gone out yet later; no effect otherwise.
    void Delay(f64 seconds);
    eGVXWII_RequestStatus Update();
    // The connection was taken away by a higher owner: a call on the wire
    // waits for a resend with a fresh count (true), any other one slides 0.5 s.
    bool OnRequestKilled();
    void Clean();

    u32 GetMethodId() const { return m_methodId; }
    u32 GetRetryCount() const { return m_retryCount; }
    f64 GetSendTime() const { return m_sendTime; }
    eGVXWii_ServerCallStatus GetStatus() const { return m_status; }
    const String8& GetURL() const { return m_URL; }
    const vector<TRKPLOVERA_RequestParameters*>& GetRequestParameters() const { return m_requestParameters; }
    // True when the last poll found a reply longer than the reply buffer.
    bool ReplyOverflowed() const { return m_replyOverflowed != 0; }

    // Seconds on the system adapter's clock (the console clock without one).
    static f64 Now();
    // The share of a non-exact delay that is waited: a draw of the engine's
    // shared generator, so consoles spread their calls. Tests pin it to the
    // first draw of a generator seeded with 0 (0.2360679...).
    static void SetFixedDelayFactor(bool fixed) { s_fixedDelayFactor = fixed; }
    static f32 FixedDelayFactor();

private:
    vector<TRKPLOVERA_RequestParameters*> m_requestParameters;
    String8 m_URL;
    u32 m_methodId = 0;
    u32 m_retryCount = 0;
    f64 m_sendTime = 0.0;
    eGVXWii_ServerCallStatus m_status = GVXWII_PENDING_NOTSENT;
    int m_replyOverflowed = 0;

    static bool s_fixedDelayFactor;
};

} // namespace QAN
