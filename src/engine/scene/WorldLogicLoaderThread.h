#pragma once

#include "core/Types.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "engine/scene/WorldLogicLoaderRequest.h"

#include <atomic>

namespace QAN
{

class Thread;
class WorldManager;

// The world loader thread. The main thread hands it the frame's request set;
// the thread takes it in one piece and runs it as one batch: worlds to load,
// actors to build, templates to load, placed objects to delete, worlds to
// delete. Finished loads are reported to the world manager. The file
// manager's exclusive access is held across back-to-back batches.
class WorldLogicLoaderThread
{
public:
    // Reports go to `manager` (the world manager's instance when null).
    explicit WorldLogicLoaderThread(WorldManager* manager = nullptr);
    ~WorldLogicLoaderThread();
    WorldLogicLoaderThread(const WorldLogicLoaderThread&) = delete;
    WorldLogicLoaderThread& operator=(const WorldLogicLoaderThread&) = delete;

    // Starts the thread on its row of the thread table; false (logged) when
    // it cannot start.
    bool start();
    bool isRunning() const { return m_worldLoaderThread.load() != nullptr; }
    // Main thread: merges `requests` into what waits for the thread and
    // wakes it; `requests` is emptied. Nothing happens for an empty set.
    void syncRequests(WorldLogicLoaderRequests& requests);
    // Main thread: returns once everything handed over before the call has
    // run. At once when no thread runs.
    void flush();
    // Main thread: ends the thread. Gracefully (`fast` 0) everything handed
    // over runs first; fast, the batch stops at its next request. Never an
    // asynchronous cancel: the thread is asked, woken and waited for a
    // bounded time. False when it did not end in time (it is then let go).
    bool stop(int fast);

    // Batches run so far (tests).
    u32 getBatchCount() const { return m_batches.load(); }

    // Runs one batch on the calling thread in the loader's order, reporting
    // to `manager`; stops early once `quit` (when given) is set. The thread
    // runs its batches with it; the world manager too when no thread runs.
    static void executeBatch(const WorldLogicLoaderRequests& batch, WorldManager* manager,
                             const std::atomic<bool>* quit);

private:
    static u32 run(void* argument);
    void run();
    void processBatch();
    bool quitRequested() const;
    void releaseFileAccess();
    // Waits for the idle event, giving up when the thread has gone.
    void waitIdle();

    WorldManager* m_manager = nullptr;
    std::atomic<Thread*> m_worldLoaderThread{nullptr};
    OSMutex m_eventDataLocker;
    QAN_THREAD_EVENT m_event;
    QAN_THREAD_EVENT m_endLoopEvent;
    QAN_THREAD_EVENT m_exitEvent;
    std::atomic<bool> m_quit{false};
    // Touched by the loader thread only.
    int m_hasExclusiveAccess = 0;
    WorldLogicLoaderRequests m_requests;
    WorldLogicLoaderRequests m_processing;
    std::atomic<u32> m_batches{0};
};

} // namespace QAN
