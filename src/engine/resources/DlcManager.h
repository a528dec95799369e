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

class Thread;
class ThreadSettings;

// Hears of every downloaded-content root mounted or unmounted. Called on the
// enumeration thread: implementations do their own locking.
class DLCEnumerationObserver
{
public:
    virtual ~DLCEnumerationObserver() = default;
    virtual void onAddDlc(const Path& root) = 0;
    virtual void onRemoveDlc(const Path& root) = 0;
};

// The mounted downloaded contents ("dlc/<index>" roots). On request its
// thread asks the file manager which contents are present, mounts the new
// ones (their file table merged into the global one, their root opened to
// content access, their atlas container loaded, observers told) and
// unmounts, in reverse, the ones that went away.
//
// Locks: m_dlcListLock is held for a whole merge, mounts and unmounts
// included, and m_observerListLock is taken inside it; nothing takes them
// the other way round.
class DlcManager : public TemplateSingleton<DlcManager>
{
public:
    // Files of a content root.
    static constexpr const char* SecureFatName = "/secure_fat.gf";
    static constexpr const char* AtlasContainerName = "/atlascontainer";
    static constexpr const char* SceneConfigContainerName = "/sgscontainer";

    // Starts the enumeration thread, which sleeps until the first request.
    DlcManager();
    // Stops the thread in order (an enumeration in progress ends first).
    ~DlcManager() override;
    DlcManager(const DlcManager&) = delete;
    DlcManager& operator=(const DlcManager&) = delete;

    // Asks for one more enumeration (any thread).
    void startEnumeration();
    // Requests not yet answered by a finished enumeration.
    bool isEnumerating() const { return m_enumerating.load() > 0; }

    // With `notifyMounted` non-zero the observer first hears of every root
    // already mounted, in list order.
    void addObserver(DLCEnumerationObserver* observer, int notifyMounted);
    // Nothing when absent; the order of the others is not kept.
    void removeObserver(DLCEnumerationObserver* observer);

    // Stops the thread: asked to leave, woken, waited a bounded time (never
    // cancelled). `fastExit` is the power-off path, which waits as briefly.
    void destroyThread(int fastExit);
    void stopThread() { destroyThread(1); }
    bool isStopped() const { return m_enumerationThread.load() == nullptr; }

    // The mounted roots, in list order (a copy taken under the lock).
    vector<Path> getMountedRoots();

    // Mount and unmount of one root; run by the enumeration thread.
    bool onAddDlc(const Path& root);
    void onRemoveDlc(const Path& root);

    // The enumeration thread's own settings (it has no row of the table).
    static ThreadSettings& getThreadSettings();

private:
    static u32 enumerationThreadProxy(void* manager);
    void initThread();
    void enumerateLoop();
    void enumerate();
    // Ends every request not taken by an enumeration.
    void answerPendingRequests();

    std::atomic<Thread*> m_enumerationThread{nullptr};
    QAN_THREAD_EVENT m_wakeupThread;
    QAN_THREAD_EVENT m_hasExited;
    std::atomic<bbool> m_mustExit{0};
    std::atomic<s32> m_enumerating{0};
    // Requests no enumeration has taken yet.
    std::atomic<s32> m_pendingRequests{0};
    vector<Path> m_dlcList;
    OSMutex m_dlcListLock;
    vector<DLCEnumerationObserver*> m_observers;
    OSMutex m_observerListLock;
};

} // namespace QAN
