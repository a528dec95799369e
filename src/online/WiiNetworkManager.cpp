/*
 * Brings the console's network up and keeps its state, one step per call of Update: socket
 * start-up, library initialisation, login, service token, then the HTTP library. The socket
 * start-up runs on a worker thread, which Update asks through m_workerState and which answers
 * there and in m_workerErrorCode. The other steps are started and polled from Update itself. A
 * serious failure ends in eError, and both eError and eRunning are left only through ForceReinit,
 * which makes Update begin again at eInit.
 */
#include "online/WiiNetworkManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <cstdlib>
#include <new>

namespace QAN
{

WiiNetworkManager* WiiNetworkManager::s_instance = nullptr;

namespace
{

// The worker's start-ups count here, so a fixed-step pass waits for the
// socket start-up it asked for and every run reaches each state on the same
// frame.
os::WorkLane* networkLane()
{
    // Looked up once and then shared by Update, the worker and the destructor, which must all
    // count on the same lane.
    static os::WorkLane* s_lane = os::workLane("network");
    return s_lane;
}

const char* stateName(s32 state)
{
    // Indexed by the state's number, so the order must follow DWCManagerStates. The nine names
    // cover states 0 to 8, the range tested below.
    static const char* const names[] = {"eInit",          "eWaitForNetworkThread", "eInitDWC",
                                        "eStartLogin",    "eWaitForLogin",         "eStartTokenGet",
                                        "eWaitForToken",  "eRunning",              "eError"};
    return state >= 0 && state <= 8 ? names[state] : "?";
}

} // namespace

WiiNetworkManager* WiiNetworkManager::Instance()
{
    if (!s_instance)
    {
        // Returns null when the memory is not available; the next call tries again.
        void* block = Memory::mallocCategory(sizeof(WiiNetworkManager), MemoryId::mId_WiiNetwork);
        if (!block)
            return nullptr;
        s_instance = new (block) WiiNetworkManager();
        // The worker thread must be stopped before the program's heaps go at
        // exit, also where no owner destroys the manager (a test, an early
        // return): left running it would touch freed memory.
        static bool s_exitHookSet = false;
        if (!s_exitHookSet)
        {
            s_exitHookSet = true;
            std::atexit(&WiiNetworkManager::destroy);
        }
    }
    return s_instance;
}

void WiiNetworkManager::destroy()
{
    if (!s_instance)
        return;
    WiiNetworkManager* instance = s_instance;
    // Cleared first, so a second call, such as the exit hook after an explicit destroy, returns at
    // once. The object was built with placement new, so it is destructed by hand and its block
    // goes back to Memory.
    s_instance = nullptr;
    instance->~WiiNetworkManager();
    Memory::free(instance);
}

WiiNetworkManager::WiiNetworkManager()
{
    void* block = Memory::mallocCategory(sizeof(os::Mutex), MemoryId::mId_WiiNetwork);
    if (block)
    {
        m_mutex = new (block) os::Mutex();
        os::initMutex(*m_mutex);
    }
}

WiiNetworkManager::~WiiNetworkManager()
{
    if (m_thread)
    {
        // The worker locks m_mutex in SetWorkerThreadState, so it is stopped before the mutex is
        // destroyed below.
        m_thread->stop();
        // A start-up asked for but never begun is still counted on the
        // lane (one begun is always finished before the worker looks at its
        // stop request).
        if (m_workerState == eWorkerStartReinit)
            os::workDone(networkLane());
        m_thread->~Thread();
        Memory::free(m_thread);
        m_thread = nullptr;
    }
    if (m_mutex)
    {
        os::destroyMutex(*m_mutex);
        m_mutex->~Mutex();
        Memory::free(m_mutex);
    }
}

void WiiNetworkManager::setState(DWCManagerStates state)
{
    // Setting the current state again does nothing, so each change is logged once.
    if (state == m_state)
        return;
    m_state = state;
    if (state == eRunning)
        QAN_LOG_INFO("WiiNetwork: running");
    else if (state == eError)
        QAN_LOG_INFO("WiiNetwork: error %d", GetLastUserErrorCode());
    else
        QAN_LOG_VERBOSE("WiiNetwork: %s", stateName(state));
}

// The stored code may be negative; callers get its magnitude.
s32 WiiNetworkManager::GetLastUserErrorCode() const { return std::abs(m_lastError); }

void WiiNetworkManager::ForceReinit()
{
    // In any other state the request is dropped, since a start-up is already under way. The flag
    // is only acted on by a later Update.
    if (m_state == eRunning || m_state == eError)
        m_reinitRequested = true;
}

s32 WiiNetworkManager::GetResultError()
{
    s32 code = 0;
    net::ErrorType type = net::ETYPE_NO_ERROR;
    if (net::getLastErrorEx(&code, &type) == 0)
        return 0;
    // Reading an error also consumes it. One of type ETYPE_LIGHT or lower is cleared and reported
    // as 0, so it does not stop the start-up.
    net::clearError();
    return type > net::ETYPE_LIGHT ? code : 0;
}

bool WiiNetworkManager::CheckDWCErrors()
{
    const s32 code = GetResultError();
    if (code == 0)
        return false;
    // A true result means the state is already eError; the caller must leave its step without
    // setting another state.
    SetUserError(code);
    return true;
}

void WiiNetworkManager::SetError(s32 code)
{
    // Socket codes from the worker are translated first, while SetUserError stores its code as it
    // is. Both store the code before setState, which logs it.
    m_lastError = net::getStartupErrorCode(code);
    setState(eError);
}

void WiiNetworkManager::SetUserError(s32 code)
{
    m_lastError = code;
    setState(eError);
}

void WiiNetworkManager::SetWorkerThreadState(WorkerThreadState state)
{
    // Without a mutex, when its allocation failed, the state is still written. Readers use
    // m_workerState without taking the lock.
    if (m_mutex)
        os::lockMutex(*m_mutex);
    m_workerState = state;
    if (m_mutex)
        os::unlockMutex(*m_mutex);
}

void WiiNetworkManager::Update()
{
    // A state set in one call is acted on in the next, so the start-up spreads over several
    // frames.
    switch (m_state)
    {
    case eInit:
        // A reinitialisation's shutdown of the HTTP library has not ended.
        if (NHTTP::IsInitialized())
            return;
        // Drops the request that led here; left set, it would restart the network again as soon as
        // eRunning is reached.
        m_reinitRequested = false;
        // The thread is made once and kept for later reinitialisations. If it cannot be made, the
        // state stays eInit and the next Update tries again.
        if (!m_thread)
        {
            void* block = Memory::mallocCategory(sizeof(Thread), MemoryId::mId_WiiNetwork);
            if (!block)
                return;
            m_thread = new (block) Thread();
            if (!m_thread->create(&WiiNetworkManager::ThreadEntry, this,
                                  ThreadSettings::m_settings[eThreadId_WiiNetwork]))
            {
                m_thread->~Thread();
                Memory::free(m_thread);
                m_thread = nullptr;
                return;
            }
        }
        // Counted before the worker can see the request; otherwise it could call workDone for work
        // not yet queued.
        os::workQueued(networkLane());
        SetWorkerThreadState(eWorkerStartReinit);
        setState(eWaitForNetworkThread);
        break;
    case eWaitForNetworkThread:
    {
        // Read once, so both tests see the same value. While the worker has not finished, neither
        // matches and the state stays.
        const WorkerThreadState worker = m_workerState.load();
        if (worker == eWorkerOk)
            setState(eInitDWC);
        else if (worker == eWorkerError)
            SetError(m_workerErrorCode.load());
        break;
    }
    case eInitDWC:
    {
        const s32 result = net::dwcInit(GAME_CODE, &WiiNetworkManager::AllocFunc, &WiiNetworkManager::FreeFunc);
        if (result == 0)
            setState(eStartLogin);
        else
            SetUserError(result);
        net::setReportLevel(0);
        break;
    }
    case eStartLogin:
        // A start that returns false stops here only if CheckDWCErrors finds a serious error;
        // otherwise the state moves on to polling.
        if (!net::nasLoginAsync() && CheckDWCErrors())
            break;
        setState(eWaitForLogin);
        break;
    case eWaitForLogin:
    {
        const net::ProcessState login = net::nasLoginProcess();
        // Relies on the order of ProcessState: values up to STATE_HTTP mean the login is still
        // going on.
        if (login <= net::STATE_HTTP)
            break;
        // After a success the error is not looked at, as || stops at the first true operand.
        if (login == net::STATE_SUCCESS || !CheckDWCErrors())
            setState(eStartTokenGet);
        break;
    }
    case eStartTokenGet:
        if (!net::svlInit() && CheckDWCErrors())
        {
            net::svlCleanup();
            break;
        }
        // The token goes into a member, not a local, because the request continues after this call
        // returns. Both error paths here release the service locator before leaving.
        if (!net::svlGetTokenAsync("", &m_ServiceLocatorToken) && CheckDWCErrors())
        {
            net::svlCleanup();
            break;
        }
        setState(eWaitForToken);
        break;
    case eWaitForToken:
    {
        const net::ProcessState token = net::svlProcess();
        if (token <= net::STATE_HTTP)
            break;
        if (token != net::STATE_SUCCESS && CheckDWCErrors())
        {
            net::svlCleanup();
            break;
        }
        // The token request is over, so its resources go before the HTTP library starts. Clearing
        // m_lastError keeps an earlier failure from being reported while running.
        net::svlCleanup();
        NHTTP::Startup();
        m_lastError = 0;
        setState(eRunning);
        break;
    }
    case eRunning:
    case eError:
        if (!m_reinitRequested)
            break;
        // The shop's transfer is never cut: try again next frame.
        if (NHTTP::IsInitialized() && NHTTP::IsInControl(NHTTP::eSHOP))
            break;
        // m_reinitRequested stays set until eInit, which also waits until the HTTP library reports
        // itself shut down.
        if (NHTTP::IsInitialized())
            NHTTP::Cleanup();
        setState(eInit);
        break;
    }
}

u32 WiiNetworkManager::ThreadEntry(void* self)
{
    auto* manager = static_cast<WiiNetworkManager*>(self);
    // A stop request is only looked at between rounds, so a start-up once begun runs to its end,
    // including its workDone.
    while (!Thread::isCurrentThreadStopRequested())
    {
        if (manager->m_workerState.load() == eWorkerStartReinit)
        {
            // Marks the request as taken before any work. The destructor relies on this:
            // eWorkerStartReinit there means the start-up never began and still needs its
            // workDone.
            manager->SetWorkerThreadState(eWorkerStillWorking);
            ++manager->m_workerStartups;
            // Clears what an earlier start-up left, so a reinitialisation begins afresh.
            net::soCleanup();
            s32 result = net::soInit(&WiiNetworkManager::SO_Alloc, &WiiNetworkManager::SO_Free);
            // The code is stored before the state changes, so Update finds it in place when it
            // sees eWorkerError. SO_EALREADY counts as success in both steps.
            manager->m_workerErrorCode = result;
            if (result != 0 && result != net::SO_EALREADY)
                manager->SetWorkerThreadState(eWorkerError);
            else
            {
                result = net::soStartup();
                manager->m_workerErrorCode = result;
                if (result == 0 || result == net::SO_EALREADY)
                    manager->SetWorkerThreadState(eWorkerOk);
                else
                {
                    // Undoes the successful soInit when the second step fails.
                    net::soCleanup();
                    manager->SetWorkerThreadState(eWorkerError);
                }
            }
            // Comes after the result is set, so whoever waits on the lane finds the outcome ready.
            // It balances the one workQueued made in eInit.
            os::workDone(networkLane());
        }
        else
            os::sleepMilliseconds(200);
    }
    return 0;
}

void* WiiNetworkManager::AllocFunc(s32, u32 size, s32 alignment)
{
    // An alignment of zero or less becomes 16. The block must be released with alignedFree, as
    // FreeFunc does.
    return Memory::alignedMallocCategory(size, alignment > 0 ? static_cast<u32>(alignment) : 16u,
                                         MemoryId::mId_WiiNetwork);
}

void WiiNetworkManager::FreeFunc(s32, void* pointer, u32) { Memory::alignedFree(pointer); }

void* WiiNetworkManager::SO_Alloc(u32, s32 size)
{
    // The size is signed: a negative one cast to u32 would ask for a huge block, so zero and below
    // give null.
    return size > 0 ? Memory::alignedMallocCategory(static_cast<u32>(size), 32, MemoryId::mId_WiiNetwork) : nullptr;
}

void WiiNetworkManager::SO_Free(u32, void* pointer, s32) { Memory::alignedFree(pointer); }

} // namespace QAN
