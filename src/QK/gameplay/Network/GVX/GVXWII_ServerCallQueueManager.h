#pragma once

#include "QK/gameplay/Network/GVX/GVXWII_ServerCall.h"

namespace QAN
{

enum eGVXWii_ServerCallRetryStatus : u32
{
    GVXWII_RETRY_DONE = 0,
    GVXWII_RETRY_FAIL_TOO_MUCH_PREVIOUS_FAILS = 1,
    GVXWII_RETRY_NO_ACTIVE_CALL_FOUND = 2,
    GVXWII_RETRY_TAKE_CONTROL_FAIL = 3,
};

enum eGVXWII_QueueStatus : u32
{
    GVXWII_QS_IDLE = 0,
    GVXWII_QS_LAUNCHED_NEW_REQUEST = 1,
    GVXWII_QS_NEW_REQUEST_READY_BUT_TAKE_CONTROL_FAILED = 2,
};

// The online dance floor's calls, sent strictly one at a time over the
// shared HTTP connection, which the queue borrows at the dance floor's
// priority and gives back after every call that ended, so tracking and
// downloads run between calls. A failed or timed-out call is resent once.
// The queue knows nothing of the methods: its owner makes the calls and
// reads the replies.
class GVXWII_ServerCallQueueManager
{
public:
    using InterruptionCallback = void (*)();
    // The reply of a completed call and its method id. `overflowed`: the
    // reply did not fit the reply buffer, so `reply` is not the whole of it.
    using ResponseCallback = void (*)(const char* reply, u32 methodId, bool overflowed);

    // Seconds every pending call slides when the connection could not be
    // had, and the ready call's extra slide.
    static constexpr f64 TAKE_CONTROL_DELAY = 0.25;
    static constexpr f64 READY_CALL_EXTRA_DELAY = 0.025;

    GVXWII_ServerCallQueueManager() = default;
    // Frees the calls still queued with their fields.
    ~GVXWII_ServerCallQueueManager();
    GVXWII_ServerCallQueueManager(const GVXWII_ServerCallQueueManager&) = delete;
    GVXWII_ServerCallQueueManager& operator=(const GVXWII_ServerCallQueueManager&) = delete;

    // A call to the service's address, not queued yet: the creator adds its
    // fields and then queues it. The delay is whole seconds.
    GVXWII_ServerCall* newServerCall(const String8& name, u32 methodId, u32 delaySeconds, int exact);
    // Queues the call unless one of the same method is queued already; then
    // the new call is destroyed at once (false).
    bool AddToQueue(GVXWII_ServerCall* call);
    eGVXWII_QueueStatus SendNewRequest();
    eGVXWII_RequestStatus UpdateActiveRequest();
    eGVXWii_ServerCallRetryStatus retryRequest();
    void OnRequestKilled();
    void DelayAllPendingRequets(f64 seconds);
    // Deletes every call (a call on the wire loses its connection) and gives
    // the shared connection back.
    void CleanQueue();
    bool RemoveFromQueue(GVXWII_ServerCall* call);
    bool DoRequest(GVXWII_ServerCall* call);

    void SetBaseURL(const char* url) { m_baseURL = url ? url : ""; }
    const String8& GetBaseURL() const { return m_baseURL; }
    u32 GetQueueSize() const { return m_CallQueue.size(); }
    GVXWII_ServerCall* GetCall(u32 index) const { return index < m_CallQueue.size() ? m_CallQueue[index] : nullptr; }
    GVXWII_ServerCall* FindCall(u32 methodId) const;
    u32 GetKillByShopCount() const { return m_KillByShopCount; }

    InterruptionCallback m_GVX_IntrerruptionCallback = nullptr;
    ResponseCallback m_processResponseCallback = nullptr;

private:
    vector<GVXWII_ServerCall*> m_CallQueue;
    u32 m_KillByShopCount = 0;
    String8 m_baseURL;
};

} // namespace QAN
