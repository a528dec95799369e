#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"

#include <atomic>

namespace QAN
{

class Filepack;
class Thread;

// Inflates compressed packed files on a worker thread of its own while the
// resource loader goes on reading the next files of its batch, and puts each
// inflated file in the file manager's uncompression cache, where the
// resource's own load then finds it by path.
//
// One batch, on the loader thread: start, then pushFile for each compressed
// file and checkRequestDone to collect the finished ones, then waitToComplete
// and a last checkRequestDone. A file that cannot be opened, whose
// announced size no stream could inflate to, or that does not inflate to
// exactly its size comes back failed and is neither cached nor kept.
class unCompressManager : public TemplateSingleton<unCompressManager>
{
public:
    struct FileUnCompressRequest
    {
        // The path asked for.
        Path filename;
        // The open packed file; null once the worker gave it away (to the
        // cache or closed). The collector uses only the path and the result.
        Filepack* file = nullptr;
        bbool failed = 0;
    };

    unCompressManager();
    ~unCompressManager() override;

    // Starts the worker (nothing when it runs). Without a worker thread
    // every push is inflated at once on the pushing thread.
    void init();
    // Asks the worker to end and waits a bounded time; the requests not yet
    // inflated are dropped. The fast flag changes nothing on the host: no
    // thread is ever cancelled.
    void destroy(int fast);
    bool isRunning() const { return m_pThread.load() != nullptr; }

    void start();
    // Opens the file with its stored bytes and queues it.
    void pushFile(const Path& path);
    // The requests finished since the last call, in the worker's order.
    void checkRequestDone(vector<FileUnCompressRequest>& out);
    // Blocks until everything queued since start is done; at once without
    // a start.
    void waitToComplete();

    // Requests queued or being inflated, for callers that must wait for
    // worker threads at fixed points.
    u32 getPendingCount();
    // True once nothing is queued or being inflated; false on time-out.
    bool waitUntilIdle(u32 timeoutMilliseconds);
    // Files inflated so far.
    u32 getInflatedCount() const { return m_inflatedCount.load(); }

private:
    static u32 unCompressManager_run(void* manager);
    void update();
    void runPending();
    // Inflates one request and gives its file to the cache (or closes it).
    void processRequest(FileUnCompressRequest& request);
    static void closePackedFile(Filepack* file);

    OSMutex m_csPending;
    OSMutex m_csDone;
    QAN_THREAD_EVENT m_runEvent;
    QAN_THREAD_EVENT m_allDoneEvent;
    QAN_THREAD_EVENT m_exitEvent;
    // Set while nothing is queued or being inflated.
    QAN_THREAD_EVENT m_idleEvent;
    vector<FileUnCompressRequest> m_current_workingPendingFiles;
    vector<FileUnCompressRequest> m_pendingFiles;
    vector<FileUnCompressRequest> m_doneFiles;
    std::atomic<bbool> m_hasBeenTriggered{0};
    std::atomic<bbool> m_TriggerIsFinish{0};
    std::atomic<bbool> m_requestExit{0};
    std::atomic<bbool> m_hasCurrentPendingWorking{0};
    std::atomic<Thread*> m_pThread{nullptr};
    std::atomic<u32> m_inflatedCount{0};
};

} // namespace QAN
