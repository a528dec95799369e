/*
 * Hands opened packed files from a pushing thread to one worker, which inflates them and passes
 * the results back. Requests move from the pending list to the worker's current batch and then to
 * the done list; one lock guards the first two, another the third. The run event wakes the worker,
 * while the all-done and idle events tell waiting threads how far it has come. With no worker
 * running, a push does the same processing on the caller's thread.
 */
#include "engine/resources/unCompressManager.h"

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/BundleManager.h"
#include "engine/file/Filepack.h"
#include "engine/resources/WorkerThread.h"

namespace QAN
{

unCompressManager::unCompressManager()
{
    m_runEvent.init("m_runEventExit", 0);
    m_allDoneEvent.init("m_allDoneEvent", 0);
    m_exitEvent.init("m_exitEvent", 0);
    m_idleEvent.init("m_idleEvent", 0);
    // Nothing is queued yet, so waitUntilIdle must succeed even before the first push.
    m_idleEvent.set();
}

unCompressManager::~unCompressManager()
{
    destroy(0);
    // Requests nobody collected: their files were cached or closed already.
    for (FileUnCompressRequest& request : m_pendingFiles)
        closePackedFile(request.file);
}

void unCompressManager::init()
{
    if (m_pThread.load())
        return;
    // A worker that ended leaves its events and the exit flag set. They are cleared before the new
    // thread starts, since runPending would otherwise skip its loop.
    m_runEvent.reset();
    m_allDoneEvent.reset();
    m_exitEvent.reset();
    m_requestExit = 0;
    m_hasBeenTriggered = 0;
    m_hasCurrentPendingWorking = 0;
    m_pThread = WorkerThread::start(eThreadId_UnCompressManager, &unCompressManager::unCompressManager_run, this,
                                    &m_runEvent);
}

void unCompressManager::destroy(int)
{
    // The exchange lets a single caller take the thread, so a repeated destroy returns early, and
    // later pushes see null and process inline.
    Thread* thread = m_pThread.exchange(nullptr);
    if (!thread)
        return;
    // The flag goes up before the event, so the woken worker finds it set.
    m_requestExit = 1;
    m_runEvent.set();
    WorkerThread::stop(thread);
}

void unCompressManager::start()
{
    m_allDoneEvent.reset();
    m_hasBeenTriggered = 1;
    // While this is 0, a queue that runs empty between two pushes does not count as the end of the
    // batch.
    m_TriggerIsFinish = 0;
}

void unCompressManager::pushFile(const Path& path)
{
    FileUnCompressRequest request;
    request.filename = path;
    BundleManager* bundles = BundleManager::getptr();
    File* opened = bundles ? bundles->fileOpen(path, eFile_keepCompressed) : nullptr;
    request.file = dynamic_cast<Filepack*>(opened);
    if (opened && !request.file)
    {
        // Not a packed file (nothing to inflate): the resource reads it itself.
        if (FileManager* files = FileManager::getptr())
            files->closeFile(opened);
        else
            deleteCategory(opened);
    }
    if (!m_pThread.load())
    {
        processRequest(request);
        csAutoLock lock(m_csDone);
        m_doneFiles.push_back(request);
        return;
    }
    {
        csAutoLock lock(m_csPending);
        m_pendingFiles.push_back(request);
        // Reset under the lock that runPending holds when it sets this event, so the event cannot
        // say idle with this request queued.
        m_idleEvent.reset();
    }
    m_runEvent.set();
}

void unCompressManager::checkRequestDone(vector<FileUnCompressRequest>& out)
{
    out.clear();
    csAutoLock lock(m_csDone);
    out.swap(m_doneFiles);
}

void unCompressManager::waitToComplete()
{
    if (m_hasBeenTriggered.load() && m_pThread.load())
    {
        // Raised before the wake-up: even with an empty queue the worker makes one more pass, sees
        // the flag and signals all-done.
        m_TriggerIsFinish = 1;
        m_runEvent.set();
        m_allDoneEvent.wait();
    }
    m_hasBeenTriggered = 0;
}

u32 unCompressManager::getPendingCount()
{
    csAutoLock lock(m_csPending);
    // The current batch counts whole until its last file is finished: with 2 of 3 files done and 1
    // newly queued, the answer is 4.
    return m_pendingFiles.size() + m_current_workingPendingFiles.size();
}

bool unCompressManager::waitUntilIdle(u32 timeoutMilliseconds)
{
    return m_idleEvent.waitTimeout(timeoutMilliseconds);
}

u32 unCompressManager::unCompressManager_run(void* manager)
{
    static_cast<unCompressManager*>(manager)->update();
    return 0;
}

void unCompressManager::update()
{
    for (;;)
    {
        m_runEvent.wait();
        // Reset before the queue is read: a push during the pass sets the event again and causes
        // another pass, where a later reset would lose that wake-up.
        m_runEvent.reset();
        runPending();
        if (m_TriggerIsFinish.load())
        {
            csAutoLock lock(m_csPending);
            if (!m_hasCurrentPendingWorking.load() && m_pendingFiles.empty())
                m_allDoneEvent.set();
        }
        if (m_requestExit.load() || Thread::isCurrentThreadStopRequested())
            break;
    }
    // A loader still waiting for its batch must not wait for a worker that
    // is gone.
    m_allDoneEvent.set();
    m_exitEvent.set();
}

void unCompressManager::runPending()
{
    while (!m_requestExit.load())
    {
        {
            csAutoLock lock(m_csPending);
            if (m_pendingFiles.empty())
            {
                m_idleEvent.set();
                return;
            }
            // Taking the whole list at once lets the worker inflate without holding the lock, so
            // pushes go on meanwhile.
            m_current_workingPendingFiles.swap(m_pendingFiles);
            m_pendingFiles.clear();
            m_hasCurrentPendingWorking = 1;
        }
        u32 done = 0;
        for (; done < m_current_workingPendingFiles.size() && !m_requestExit.load(); ++done)
        {
            FileUnCompressRequest& request = m_current_workingPendingFiles[done];
            processRequest(request);
            csAutoLock lock(m_csDone);
            m_doneFiles.push_back(request);
        }
        // A stop abandons the rest of the batch: its files are closed, its
        // requests reach neither list.
        for (u32 i = done; i < m_current_workingPendingFiles.size(); ++i)
            closePackedFile(m_current_workingPendingFiles[i].file);
        csAutoLock lock(m_csPending);
        m_current_workingPendingFiles.clear();
        m_hasCurrentPendingWorking = 0;
    }
}

void unCompressManager::closePackedFile(Filepack* file)
{
    if (!file)
        return;
    if (FileManager* files = FileManager::getptr())
        files->closeFile(file);
    else
        deleteCategory(file);
}

void unCompressManager::processRequest(FileUnCompressRequest& request)
{
    Filepack* file = request.file;
    if (!file)
    {
        // The bundle no longer holds it (or never did): a failed request,
        // never a crash of the worker.
        request.failed = 1;
        return;
    }
    FileManager_QAN* files = dynamic_cast<FileManager_QAN*>(FileManager::getptr());
    const bool cached = files && (files->getCache(FileManager_QAN::CacheID_Uncompress).isFileCached(file) ||
                                  files->getCache(FileManager_QAN::CacheID_Preload).isFileCached(file));
    if (cached)
    {
        // A cache holds it already; it stays there.
        request.file = nullptr;
        return;
    }
    // The request gives up its file before any outcome below, so a collected request never points
    // to a closed or cached file.
    request.file = nullptr;
    if (file->getCompressedSize() == 0)
    {
        // Stored plain: nothing to inflate, nothing to keep.
        closePackedFile(file);
        return;
    }
    // The size check comes first, so an implausible length never reaches uncompress.
    if (!BundleEntryReader::inflatedSizeIsPlausible(file->getCompressedSize(), file->getLength()) || !file->uncompress())
    {
        QAN_LOG_ERROR("unCompressManager: '%s' does not inflate to its %llu bytes",
                      request.filename.toString8().cStr(), static_cast<unsigned long long>(file->getLength()));
        request.failed = 1;
        closePackedFile(file);
        return;
    }
    ++m_inflatedCount;
    // Locked in the cache: only the resource's own open takes it out.
    if (!files || !files->getCache(FileManager_QAN::CacheID_Uncompress).addFile(request.filename, file, 1))
        closePackedFile(file);
}

} // namespace QAN
