/*
 * Owns a list of calls and moves them one by one through a connection that has to be acquired
 * before each post. The caller polls UpdateActiveRequest first, then uses SendNewRequest when
 * nothing is on the wire, or retryRequest after a failure or timeout. Both senders go through
 * DoRequest, which takes control of the connection if it is not already held. A completed call
 * hands its reply to the response callback and is then deleted.
 */
#include "QK/gameplay/Network/GVX/GVXWII_ServerCallQueueManager.h"

#include "core/memory/Memory.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"

namespace QAN
{

GVXWII_ServerCallQueueManager::~GVXWII_ServerCallQueueManager()
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
        deleteCategory(m_CallQueue[i]);
    m_CallQueue.clear();
}

GVXWII_ServerCall* GVXWII_ServerCallQueueManager::newServerCall(const String8& name, u32 methodId, u32 delaySeconds,
                                                                int exact)
{
    return new (MemoryId::mId_WiiNetwork) GVXWII_ServerCall(m_baseURL, name, methodId, f32(delaySeconds), exact);
}

GVXWII_ServerCall* GVXWII_ServerCallQueueManager::FindCall(u32 methodId) const
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
        if (m_CallQueue[i]->GetMethodId() == methodId)
            return m_CallQueue[i];
    return nullptr;
}

bool GVXWII_ServerCallQueueManager::AddToQueue(GVXWII_ServerCall* call)
{
    if (!call)
        return false;
    // The call already queued keeps its place and its fields. After a false return the caller's
    // pointer is dangling and must not be used.
    if (FindCall(call->GetMethodId()))
    {
        deleteCategory(call);
        return false;
    }
    m_CallQueue.push_back(call);
    return true;
}

bool GVXWII_ServerCallQueueManager::DoRequest(GVXWII_ServerCall* call)
{
    // Control may still be held from before, and then it is not requested again. The callback is
    // registered with the request so the queue's owner learns when the connection is taken away.
    if (!NHTTP::IsInControl(NHTTP::eGVX) && !NHTTP::TakeControl(NHTTP::eGVX, m_GVX_IntrerruptionCallback))
    {
        DelayAllPendingRequets(TAKE_CONTROL_DELAY);
        return false;
    }
    call->DoRequest();
    return true;
}

eGVXWII_QueueStatus GVXWII_ServerCallQueueManager::SendNewRequest()
{
    // Nothing here checks for a call already on the wire, so the caller must have polled
    // UpdateActiveRequest first. The first ready call in list order wins.
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
    {
        GVXWII_ServerCall* call = m_CallQueue[i];
        if (!call->IsReady())
            continue;
        if (DoRequest(call))
            return GVXWII_QS_LAUNCHED_NEW_REQUEST;
        // DoRequest has already moved every pending call by 0.25 s, so this one slides 0.275 s in
        // total and a call that was due at the same moment gets ahead of it.
        call->Delay(READY_CALL_EXTRA_DELAY);
        return GVXWII_QS_NEW_REQUEST_READY_BUT_TAKE_CONTROL_FAILED;
    }
    return GVXWII_QS_IDLE;
}

eGVXWII_RequestStatus GVXWII_ServerCallQueueManager::UpdateActiveRequest()
{
    GVXWII_ServerCall* active = nullptr;
    eGVXWII_RequestStatus result = GVXWII_RS_IDLE;
    // Calls that are not on the wire answer idle, so the loop stops at the one that is, with its
    // verdict kept in result.
    for (u32 i = 0; i < m_CallQueue.size() && !active; ++i)
    {
        result = m_CallQueue[i]->Update();
        if (result != GVXWII_RS_IDLE)
            active = m_CallQueue[i];
    }
    if (!active)
        return GVXWII_RS_IDLE;
    if (result == GVXWII_RS_REQUEST_COMPLETED)
    {
        // The reply is read from the connection's buffer, so the callback has to run before
        // DeleteConnection below, and before the call that supplies the id is deleted.
        if (m_processResponseCallback)
            m_processResponseCallback(NHTTPREQUEST::mo_instance.GetBuffer(NHTTP::eGVX), active->GetMethodId(),
                                      active->ReplyOverflowed());
        RemoveFromQueue(active);
    }
    // A failed or timed-out call stays queued for retryRequest, but gives the connection up first;
    // the resend has to take control again.
    if (result != GVXWII_RS_REQUEST_IN_PROGRESS)
    {
        NHTTPREQUEST::mo_instance.DeleteConnection(NHTTP::eGVX);
        NHTTP::ReleaseControl(NHTTP::eGVX);
    }
    return result;
}

eGVXWii_ServerCallRetryStatus GVXWII_ServerCallQueueManager::retryRequest()
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
    {
        GVXWII_ServerCall* call = m_CallQueue[i];
        if (!call->CanRetry())
            continue;
        // A call goes out at most twice: once, and one resend.
        if (call->IncRetry() > 1)
        {
            RemoveFromQueue(call);
            return GVXWII_RETRY_FAIL_TOO_MUCH_PREVIOUS_FAILS;
        }
        return DoRequest(call) ? GVXWII_RETRY_DONE : GVXWII_RETRY_TAKE_CONTROL_FAIL;
    }
    return GVXWII_RETRY_NO_ACTIVE_CALL_FOUND;
}

void GVXWII_ServerCallQueueManager::OnRequestKilled()
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
        if (m_CallQueue[i]->OnRequestKilled())
            ++m_KillByShopCount;
}

void GVXWII_ServerCallQueueManager::DelayAllPendingRequets(f64 seconds)
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
        m_CallQueue[i]->Delay(seconds);
}

void GVXWII_ServerCallQueueManager::CleanQueue()
{
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
    {
        // Clean asks the call whether it is on the wire, so it must come before the call is
        // deleted.
        m_CallQueue[i]->Clean();
        deleteCategory(m_CallQueue[i]);
    }
    m_CallQueue.clear();
    NHTTP::ReleaseControl(NHTTP::eGVX);
}

bool GVXWII_ServerCallQueueManager::RemoveFromQueue(GVXWII_ServerCall* call)
{
    // The pointer is only compared until a match is found, so a call that is no longer queued
    // gives false without being read.
    for (u32 i = 0; i < m_CallQueue.size(); ++i)
    {
        if (m_CallQueue[i] != call)
            continue;
        deleteCategory(call);
        m_CallQueue.removeAt(i);
        return true;
    }
    return false;
}

} // namespace QAN
