/*
 * Closes bundles on a worker thread. addFileToClose queues a bundle and sets the event; the worker
 * swaps the queue into its work list, then marks each bundle delete pending and lets it go if
 * nothing holds it. The work list needs no lock while it is being closed, because only the worker
 * uses it until the destructor has stopped that thread.
 */
#include "engine/file/BundleFileGarbageCollector.h"

#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleFile.h"
#include "engine/file/BundleManager.h"

namespace QAN
{

BundleFileGarbageCollector::BundleFileGarbageCollector(BundleManager* manager) : m_manager(manager)
{
    m_filesToClose.reserve(16);
    m_filesToCloseWorkList.reserve(16);
    m_hasWorkEvent.init("BundleFileGarbageCollectorHasWork", 0);
    m_hasWorkEvent.reset();

    Thread* thread = new (MemoryId::mId_Bundle) Thread();
    if (!thread)
        return;
    thread->setWakeEvent(&m_hasWorkEvent);
    if (!thread->create(&workerThreadFunc, this, ThreadSettings::m_settings[eThreadId_BundleFileGarbageCollector]))
    {
        deleteCategory(thread);
        return;
    }
    m_workerThread = thread;
}

BundleFileGarbageCollector::~BundleFileGarbageCollector()
{
    if (m_workerThread)
    {
        // The flag is raised before the event, so the woken worker sees it instead of waiting
        // again.
        m_exitRequested.store(1);
        m_hasWorkEvent.set();
        m_workerThread->stop();
        deleteCategory(m_workerThread);
        m_workerThread = nullptr;
    }
    // What the thread did not get to is closed here rather than leaked.
    while (getWork())
        closeWorkList();
}

bool BundleFileGarbageCollector::isRunning() const { return m_workerThread && !m_workerThread->isTerminated(); }

void BundleFileGarbageCollector::addFileToClose(BundleFile* bundle)
{
    if (!bundle)
        return;
    // No worker (it could not start): close on the caller's thread instead
    // of never.
    if (!m_workerThread)
    {
        csAutoLock lock(&m_manager->getLock());
        bundle->setDeletePending();
        bundle->checkNeedDeletion();
        return;
    }
    {
        csAutoLock lock(m_filesToCloseCS);
        m_filesToClose.push_back(bundle);
    }
    m_hasWorkEvent.set();
}

bool BundleFileGarbageCollector::getWork()
{
    csAutoLock lock(m_filesToCloseCS);
    // The work list must be empty here, as closeWorkList leaves it, or closed bundles would return
    // to the queue.
    m_filesToClose.swap(m_filesToCloseWorkList);
    return !m_filesToCloseWorkList.empty();
}

void BundleFileGarbageCollector::closeWorkList()
{
    for (BundleFile* bundle : m_filesToCloseWorkList)
    {
        // The queue lock is not held here: callers may queue while holding the manager's lock, and
        // nesting the two the other way round could deadlock.
        csAutoLock lock(&m_manager->getLock());
        bundle->setDeletePending();
        bundle->checkNeedDeletion();
    }
    m_filesToCloseWorkList.clear();
}

u32 BundleFileGarbageCollector::workerThreadFunc(void* argument)
{
    BundleFileGarbageCollector* self = static_cast<BundleFileGarbageCollector*>(argument);
    while (!self->m_exitRequested.load() && !Thread::isCurrentThreadStopRequested())
    {
        self->m_hasWorkEvent.wait();
        // Resetting before draining loses no wake-up, since a bundle queued later sets the event
        // again.
        self->m_hasWorkEvent.reset();
        while (!self->m_exitRequested.load() && self->getWork())
            self->closeWorkList();
    }
    return 0;
}

} // namespace QAN
