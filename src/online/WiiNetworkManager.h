#pragma once

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "core/Types.h"
#include "platform/net/net.h"

#include <atomic>

namespace os
{
struct Mutex;
}

namespace QAN
{

class Thread;

// Brings the console online and keeps the outcome: the socket start-up on a
// worker thread, then on the main thread the online-services library, the
// server login, the service token and the shared HTTP connection. One step
// per Update; a failure keeps one error code for the player until a
// ForceReinit starts everything over.
class WiiNetworkManager : public OnlineNetworkStatus
{
public:
    enum DWCManagerStates : s32
    {
        eInit = 0,
        eWaitForNetworkThread = 1,
        eInitDWC = 2,
        eStartLogin = 3,
        eWaitForLogin = 4,
        eStartTokenGet = 5,
        eWaitForToken = 6,
        eRunning = 7,
        eError = 8,
    };
    enum WorkerThreadState : s32
    {
        eWorkerStartReinit = 0,
        eWorkerStillWorking = 1,
        eWorkerOk = 2,
        eWorkerError = 3,
    };

    static WiiNetworkManager* Instance();
    // Stops the worker and removes the instance (program end, tests).
    static void destroy();

    void Update() override;
    bool IsRunning() const override { return m_state == eRunning; }
    bool HasError() const { return m_state == eError; }
    const char* GetAuthenticationToken() const { return m_ServiceLocatorToken.svltoken; }
    s32 GetLastUserErrorCode() const;
    void ForceReinit();
    bool CheckDWCErrors();
    s32 GetResultError();
    void SetError(s32 code);
    void SetUserError(s32 code);
    void SetWorkerThreadState(WorkerThreadState state);

    DWCManagerStates GetState() const { return m_state; }
    WorkerThreadState GetWorkerState() const { return m_workerState.load(); }
    bool HasWorkerThread() const { return m_thread != nullptr; }
    // Worker start-ups done since the program began (tests, logs).
    u32 GetWorkerStartups() const { return m_workerStartups.load(); }

    static u32 ThreadEntry(void* self);
    static void* AllocFunc(s32 type, u32 size, s32 alignment);
    static void FreeFunc(s32 type, void* pointer, u32 size);
    static void* SO_Alloc(u32 name, s32 size);
    static void SO_Free(u32 name, void* pointer, s32 size);

    // The console game code handed to the online-services library.
    static constexpr const char* GAME_CODE = "QKDE";

    ~WiiNetworkManager() override;

private:
    WiiNetworkManager();
    void setState(DWCManagerStates state);

    DWCManagerStates m_state = eInit;
    net::SvlResult m_ServiceLocatorToken{};
    Thread* m_thread = nullptr;
    os::Mutex* m_mutex = nullptr;
    // Written by the worker, read by the main thread without the lock: the
    // error code is stored before the state that publishes it.
    std::atomic<WorkerThreadState> m_workerState{eWorkerOk};
    std::atomic<s32> m_workerErrorCode{0};
    bool m_reinitRequested = false;
    s32 m_lastError = 0;
    std::atomic<u32> m_workerStartups{0};

    static WiiNetworkManager* s_instance;
};

} // namespace QAN
