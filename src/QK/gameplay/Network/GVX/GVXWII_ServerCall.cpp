/*
 * Carries one HTTP call from creation to its end: the constructor fixes the address and the
 * earliest send moment, the fields are added, and DoRequest posts them. From then on Update polls
 * the connection held under NHTTP::eGVX and turns its error code into a verdict. Failure, timeout
 * or interruption moves a sent call to waiting for a retry. Completion leaves the status at sent,
 * so the owner has to remove the call at that point.
 */
#include "QK/gameplay/Network/GVX/GVXWII_ServerCall.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"
#include "platform/os/os.h"

#include <cinttypes>
#include <cstdio>

namespace QAN
{

bool GVXWII_ServerCall::s_fixedDelayFactor = false;

f64 GVXWII_ServerCall::Now()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : os::ticksToSeconds(os::getTime());
}

// A new generator is built on each use, so earlier draws cannot change the value.
f32 GVXWII_ServerCall::FixedDelayFactor() { return Seeder(0).GetFloat(); }

GVXWII_ServerCall::GVXWII_ServerCall(const String8& baseUrl, const String8& methodName, u32 methodId,
                                     f32 delaySeconds, int exact)
    : m_methodId(methodId)
{
    m_URL.setTextFormat("%s?d=%s", baseUrl.cStr(), methodName.cStr());
    const f64 now = Now();
    // Only a positive, non-exact delay is scaled: 2 s with a factor of 0.25 is due 0.5 s from now,
    // while an exact 2 s waits in full.
    if (delaySeconds > 0.0f && exact == 0)
    {
        const f32 factor = s_fixedDelayFactor ? FixedDelayFactor() : Seeder::getSharedSeeder().GetFloat();
        m_sendTime = now + f64(delaySeconds * factor);
    }
    else
        m_sendTime = now + f64(delaySeconds);
}

GVXWII_ServerCall::~GVXWII_ServerCall() { ClearRequestParameters(); }

void GVXWII_ServerCall::AddRequestParameter(const char* name, const char* value)
{
    if (TRKPLOVERA_RequestParameters* p = new (MemoryId::mId_WiiNetwork) TRKPLOVERA_RequestParameters(name, value))
        m_requestParameters.push_back(p);
}

void GVXWII_ServerCall::AddRequestParameter(const char* name, s32 value)
{
    // The longest text, -2147483648, takes 11 characters plus the terminator, so 16 bytes hold it.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(value));
    AddRequestParameter(name, text);
}

void GVXWII_ServerCall::AddRequestParameter(const char* name, u64 value)
{
    char text[24];
    // The cast makes values from 2^63 upward print as negative; 20 characters plus the terminator
    // still fit.
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    AddRequestParameter(name, text);
}

void GVXWII_ServerCall::ClearRequestParameters()
{
    for (u32 i = 0; i < m_requestParameters.size(); ++i)
        deleteCategory(m_requestParameters[i]);
    m_requestParameters.clear();
}

void GVXWII_ServerCall::DoRequest()
{
    // A resend passes here too, so its timeout is measured from the resend and not from the first
    // post.
    m_sendTime = Now();
    m_replyOverflowed = 0;
    (void)NHTTPREQUEST::mo_instance.DoRequest(NHTTP::eGVX, m_URL.cStr(), m_requestParameters);
    m_status = GVXWII_SENT;
}

bool GVXWII_ServerCall::IsReady() const { return m_status == GVXWII_PENDING_NOTSENT && Now() >= m_sendTime; }

void GVXWII_ServerCall::Delay(f64 seconds)
{
    if (m_status == GVXWII_PENDING_NOTSENT)
        m_sendTime += seconds;
}

eGVXWII_RequestStatus GVXWII_ServerCall::Update()
{
    if (m_status != GVXWII_SENT)
        return GVXWII_RS_IDLE;
    const NHTTPError error = NHTTPREQUEST::mo_instance.GetConnectionError(NHTTP::eGVX);
    if (error == NHTTP_ERROR_NONE)
        return GVXWII_RS_REQUEST_COMPLETED;
    if (error == http::ERROR_BUFFER_FULL)
    {
        // The service answered, but more than the reply buffer holds: a
        // resend would get the same. The owner refuses what it cannot check.
        m_replyOverflowed = 1;
        return GVXWII_RS_REQUEST_COMPLETED;
    }
    if (error == NHTTP_ERROR_BUSY)
    {
        // Busy is normal until more than 20 s have passed since the post. The connection itself is
        // left for the queue to delete.
        if (Now() - m_sendTime > TIMEOUT_SECONDS)
        {
            m_status = GVXWII_WAITING_RETRY;
            return GVXWII_RS_REQUEST_TIMEOUT;
        }
        return GVXWII_RS_REQUEST_IN_PROGRESS;
    }
    m_status = GVXWII_WAITING_RETRY;
    return GVXWII_RS_REQUEST_FAILED;
}

bool GVXWII_ServerCall::OnRequestKilled()
{
    if (m_status != GVXWII_SENT)
    {
        Delay(0.5);
        return false;
    }
    m_status = GVXWII_WAITING_RETRY;
    // From 0 the next IncRetry gives 1, so the interruption does not use up the one resend.
    m_retryCount = 0;
    NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eGVX);
    return true;
}

void GVXWII_ServerCall::Clean()
{
    // The connection is shared by the queued calls, so a call that is not on the wire must leave
    // it alone.
    if (m_status == GVXWII_SENT)
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eGVX);
}

} // namespace QAN
