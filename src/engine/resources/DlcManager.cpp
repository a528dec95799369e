#include "engine/resources/DlcManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/file/BundleManager.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/FileManager.h"
#include "engine/resources/WorkerThread.h"
#include "platform/os/work.h"

#include <algorithm>

namespace QAN
{

namespace DlcManagerImpl
{

// Fixed-step runs wait on this lane: each request is one item, done when the
// enumeration that took it has finished.
os::WorkLane* lane()
{
    static os::WorkLane* s_lane = os::workLane("dlc enumeration");
    return s_lane;
}

// An orderly stop lets the enumeration in progress end; mounting reads a
// file table and an atlas container, so this is far more than it needs.
constexpr u32 ORDERLY_EXIT_WAIT_MS = 30000;

} // namespace DlcManagerImpl

ThreadSettings& DlcManager::getThreadSettings()
{
    // Not a row of the thread table. The host gives every thread a stack of
    // its own minimum size at least; this one asks for 64 KiB. The owner
    // joins it, so it is neither detached nor destroyed on its own.
    static ThreadSettings s_settings("Dlc Manager", Thread_HardwareThread3, Thread_Priority_Normal, 0, 4, 4, 65536,
                                     eThreadId_invalid, 1, 0, 0);
    return s_settings;
}

DlcManager::DlcManager()
{
    initThread();
}

DlcManager::~DlcManager()
{
    destroyThread(0);
    csAutoLock lock(m_dlcListLock);
    m_dlcList.clear();
    csAutoLock observers(m_observerListLock);
    m_observers.clear();
}

void DlcManager::initThread()
{
    m_wakeupThread.init(nullptr, 1);
    m_hasExited.init(nullptr, 1);
    m_mustExit = 0;
    ThreadManager* manager = ThreadManager::getptr();
    Thread* thread = manager ? WorkerThread::start(getThreadSettings(), &DlcManager::enumerationThreadProxy, this,
                                                   &m_wakeupThread)
                             : nullptr;
    if (!thread)
        QAN_LOG_ERROR("DlcManager: the enumeration thread did not start; downloaded content stays unmounted");
    m_enumerationThread = thread;
}

void DlcManager::startEnumeration()
{
    m_enumerating.fetch_add(1);
    m_pendingRequests.fetch_add(1);
    os::workQueued(DlcManagerImpl::lane());
    if (m_enumerationThread.load())
    {
        m_wakeupThread.set();
        return;
    }
    // No thread will answer: the request is not left pending for whoever
    // waits on it.
    answerPendingRequests();
}

void DlcManager::answerPendingRequests()
{
    const s32 left = m_pendingRequests.exchange(0);
    if (left > 0)
    {
        m_enumerating.fetch_sub(left);
        os::workDone(DlcManagerImpl::lane(), u32(left));
    }
}

void DlcManager::destroyThread(int fastExit)
{
    Thread* thread = m_enumerationThread.exchange(nullptr);
    if (!thread)
        return;
    m_mustExit = 1;
    m_wakeupThread.set();
    if (!fastExit)
        m_hasExited.waitTimeout(DlcManagerImpl::ORDERLY_EXIT_WAIT_MS);
    if (!WorkerThread::stop(thread))
        QAN_LOG_ERROR("DlcManager: the enumeration thread did not end");
    // Requests the thread will never answer.
    answerPendingRequests();
}

u32 DlcManager::enumerationThreadProxy(void* manager)
{
    static_cast<DlcManager*>(manager)->enumerateLoop();
    return 0;
}

void DlcManager::enumerateLoop()
{
    for (;;)
    {
        m_wakeupThread.wait();
        if (m_mustExit || Thread::isCurrentThreadStopRequested())
            break;
        // Requests made before or during an enumeration are all answered by
        // the next one: a wake-up can stand for several requests, and the
        // counter must come back to 0 for those waiting on it.
        for (;;)
        {
            const s32 taken = m_pendingRequests.exchange(0);
            if (taken <= 0)
                break;
            enumerate();
            m_enumerating.fetch_sub(taken);
            os::workDone(DlcManagerImpl::lane(), u32(taken));
            if (m_mustExit)
                break;
        }
    }
    m_hasExited.set();
}

void DlcManager::enumerate()
{
    FileManager* files = FileManager::getptr();
    vector<Path> found;
    if (!files || !files->enumerateDownloadContents(found))
        return;
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    csAutoLock lock(m_dlcListLock);
    vector<Path> merged;
    u32 f = 0;
    u32 m = 0;
    while (f < found.size() || m < m_dlcList.size())
    {
        if (m < m_dlcList.size() && (f == found.size() || m_dlcList[m] < found[f]))
        {
            onRemoveDlc(m_dlcList[m++]);
        }
        else if (f < found.size() && (m == m_dlcList.size() || found[f] < m_dlcList[m]))
        {
            if (onAddDlc(found[f]))
                merged.push_back(found[f]);
            ++f;
        }
        else
        {
            merged.push_back(found[f]);
            ++f;
            ++m;
        }
    }
    m_dlcList = merged;
}

bool DlcManager::onAddDlc(const Path& root)
{
    FileManager* files = FileManager::getptr();
    BundleManager* bundles = BundleManager::getptr();
    if (!files || !bundles)
        return false;
    files->takeExclusiveAccess();
    // The content's table names its bundles; a table that does not load
    // (missing, damaged, or naming a bundle outside its root) mounts nothing.
    if (!bundles->appendSecureFat(root.copyAndAppend(String8(SecureFatName))))
    {
        files->releaseExclusiveAccess();
        QAN_LOG_WARNING("DlcManager: content '%s' has no usable file table; not mounted",
                        root.toString8().cStr());
        return false;
    }
    ContentAccessPolicy::registerDownloadContentRoot(root);
    if (UVAtlasManager* atlases = UVAtlasManager::getptr())
        atlases->load(root.copyAndAppend(String8(AtlasContainerName)), 1);
    {
        csAutoLock lock(m_observerListLock);
        for (DLCEnumerationObserver* observer : m_observers)
            observer->onAddDlc(root);
    }
    files->releaseExclusiveAccess();
    return true;
}

void DlcManager::onRemoveDlc(const Path& root)
{
    {
        csAutoLock lock(m_observerListLock);
        for (DLCEnumerationObserver* observer : m_observers)
            observer->onRemoveDlc(root);
    }
    if (UVAtlasManager* atlases = UVAtlasManager::getptr())
        atlases->unload(root.copyAndAppend(String8(AtlasContainerName)));
    if (BundleManager* bundles = BundleManager::getptr())
        bundles->detachSecureFat(root.copyAndAppend(String8(SecureFatName)));
    ContentAccessPolicy::unregisterDownloadContentRoot(root);
}

void DlcManager::addObserver(DLCEnumerationObserver* observer, int notifyMounted)
{
    if (!observer)
        return;
    // Both locks in the enumeration's order, the second inside the first, so
    // that no root mounted between the catch-up and the registration is
    // missed.
    csAutoLock lock(m_dlcListLock);
    if (notifyMounted)
        for (const Path& root : m_dlcList)
            observer->onAddDlc(root);
    csAutoLock observers(m_observerListLock);
    m_observers.push_back(observer);
}

void DlcManager::removeObserver(DLCEnumerationObserver* observer)
{
    csAutoLock lock(m_observerListLock);
    for (u32 i = 0; i < m_observers.size(); ++i)
    {
        if (m_observers[i] == observer)
        {
            m_observers[i] = m_observers.back();
            m_observers.pop_back();
            return;
        }
    }
}

vector<Path> DlcManager::getMountedRoots()
{
    csAutoLock lock(m_dlcListLock);
    return m_dlcList;
}

} // namespace QAN
