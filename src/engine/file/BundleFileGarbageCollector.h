#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"

#include <atomic>

namespace QAN
{

class BundleFile;
class BundleManager;
class Thread;

// The bundle closer: a thread that closes the bundles of engine threads that
// have ended. Each queued bundle becomes delete pending and goes at once when
// no packed file of it is open, else with its last packed file.
class BundleFileGarbageCollector
{
public:
    explicit BundleFileGarbageCollector(BundleManager* manager);
    // Stops the thread, then closes what is still queued.
    ~BundleFileGarbageCollector();
    BundleFileGarbageCollector(const BundleFileGarbageCollector&) = delete;
    BundleFileGarbageCollector& operator=(const BundleFileGarbageCollector&) = delete;

    // Null is ignored.
    void addFileToClose(BundleFile* bundle);
    bool isRunning() const;

private:
    static u32 workerThreadFunc(void* collector);
    // Moves the queue to the work list; whether there is work.
    bool getWork();
    void closeWorkList();

    vector<BundleFile*> m_filesToClose;
    OSMutex m_filesToCloseCS;
    QAN_THREAD_EVENT m_hasWorkEvent;
    vector<BundleFile*> m_filesToCloseWorkList;
    Thread* m_workerThread = nullptr;
    std::atomic<u32> m_exitRequested{0};
    BundleManager* m_manager;
};

} // namespace QAN
