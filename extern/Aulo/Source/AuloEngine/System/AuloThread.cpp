/*
 * Connects the library's threads and clock to the host. startThread goes through
 * Thread::beginThread to the installed ThreadClient, which runs internalRun on a thread of its
 * own; endThread hands the same object back to be released. The client must therefore be set
 * before the first thread starts.
 */
#include "AuloEngine/System/AuloThread.h"

#include "platform/os/os.h"

#include <atomic>

namespace aulo
{

namespace
{
std::atomic<ThreadClient*> s_auloThreadClient{nullptr};
std::atomic<bool> s_auloTimeStarted{false};
std::atomic<os::Tick> s_auloTimeBase{0};
} // namespace

bool ThreadBase::startThread() { return Thread::beginThread(this); }

void ThreadBase::internalRun()
{
    // isRunning turns true only here, so it can still be false just after startThread succeeds.
    m_isRunning.set(1);
    preRun();
    run();
    postRun();
    m_isRunning.set(0);
}

void Thread::setClient(ThreadClient* client) { s_auloThreadClient.store(client); }
ThreadClient* Thread::getClient() { return s_auloThreadClient.load(); }

bool Thread::beginThread(ThreadBase* thread)
{
    ThreadClient* client = getClient();
    return client && thread && client->beginThread(*thread);
}

bool Thread::endThread(ThreadBase* thread, u32 timeoutMs)
{
    // No handle means nothing to wait for, which succeeds even without a client.
    if (!thread || !thread->m_clientHandle)
        return true;
    ThreadClient* client = getClient();
    return client && client->endThread(*thread, timeoutMs);
}

void Thread::sleep(u32 milliseconds) { os::sleepMilliseconds(milliseconds); }

f32 Time::getTime()
{
    const os::Tick now = os::getTime();
    bool expected = false;
    if (s_auloTimeStarted.compare_exchange_strong(expected, true))
        s_auloTimeBase.store(now);
    return static_cast<f32>(os::ticksToSeconds(now - s_auloTimeBase.load()));
}

} // namespace aulo
