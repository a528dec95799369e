#pragma once

#include "core/TemplateSingleton.h"
#include "core/container/vector.h"
#include "core/system/Thread.h"

namespace QAN
{

class ThreadSettings;

// The one place through which engine subsystems start threads from a row of
// the thread table. Each platform supplies one implementation; the instance
// is reached through the service locator or through getptr().
class ThreadManager : public TemplateSingleton<ThreadManager>
{
public:
    ThreadManager() = default;
    ~ThreadManager() override = default;

    // Logs, at verbose level, every listed thread with its priority and
    // hardware thread.
    virtual void dumpThreadsActivity() = 0;
    virtual void registerThread(Thread* thread) = 0;
    // A thread that is not listed changes nothing.
    virtual void unregisterThread(Thread* thread) = 0;
    // Starts and lists a thread described by `settings`, which must outlive
    // it. Null, with an error logged, when the thread could not start.
    virtual Thread* createThread(ThreadFunction function, void* argument, ThreadSettings& settings) = 0;
    // Unlists the thread, asks it to stop, waits a bounded time for it and
    // frees it. Null does nothing.
    virtual void destroyThread(Thread* thread) = 0;
    // Per frame: reclaims at most one listed thread that has finished.
    virtual void CheckActiveThreads() = 0;
    // A copy of the list taken under the lock, so callers may walk it while
    // other threads register or unregister.
    virtual vector<Thread*> getThreads() = 0;
};

} // namespace QAN
