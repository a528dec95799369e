#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "engine/resources/PreloadManager.h"

#include <atomic>

namespace QAN
{

class ArchiveMemory;
class Filepack;
class MetaPreres;
class Thread;

// The preload thread: each pass loads the queued maps' logic data from their
// preload lists, then reads ahead into the file manager's second cache the
// cooked files that the maps which may come next use, the most shared first
// and each group in disc order.
class PreLoadManagerThread
{
public:
    // Reading ahead looks at a changed candidate list after this many bytes.
    static constexpr u64 CandidateCheckBytes = 10000;

    // One cooked file to read ahead.
    struct ResourceToPreload
    {
        bbool treated = 0;
        // The resource's source file, as the table names it.
        Path filePath;
        StringID cookedFilePathID;
        Path cookedFilePath;
        // Stored size in its bundle.
        u64 fileSize = 0;
    };

    // A file held in the second cache for the current candidates. The path
    // is kept so that the file is closed only while the cache still holds
    // that very file under it: once a loader took it, the address may
    // already belong to another file.
    struct PreloadedFile
    {
        Path m_path;
        Filepack* m_file = nullptr;
    };

    explicit PreLoadManagerThread(PreloadManager& owner);
    // Stops a thread still running, then frees the table and the lists
    // (read-ahead files stay in the cache).
    ~PreLoadManagerThread();
    PreLoadManagerThread(const PreLoadManagerThread&) = delete;
    PreLoadManagerThread& operator=(const PreLoadManagerThread&) = delete;

    // Starts the thread on its row of the thread table; false when it cannot.
    bool start();
    // Asks the thread to leave after its pass, wakes it and waits a bounded
    // time. False when it did not end in time: it is then let go and this
    // object must never be freed.
    bool stop();
    bool isRunning() const { return m_threadPre.load() != nullptr; }
    bool isStuck() const { return m_stuck; }

    // Queues a lock for the next pass and wakes the thread.
    void pushLockLogic(PreloadManager::LockLogicData* lock);
    // Replaces the candidate list and wakes the thread.
    void setPotentialNextMaps(const vector<StringID>& maps);

    // A preload list: a u32 count, then that many paths in their archive
    // form. False, with the paths read before it kept, at the first damaged
    // or missing entry.
    static bool readPreloadList(ArchiveMemory& archive, vector<Path>& paths);

    // ---- the pass's parts, run by the thread
    void processLogicData();
    void loadLogicData(PreloadManager::LockLogicData& lock);
    void run_resPreload();

    // ---- inspection (tests)
    // Passes completed (read from any thread).
    u32 getPassCount() const { return m_passes.load(); }
    bool hasMetaPreres() const { return m_metaPreres != nullptr; }
    // Cooked file ids held for the candidates, in key order (thread idle).
    vector<StringID> getPreloadedIds() const;
    // Files read into the cache by the last pass, in read order (thread idle).
    const vector<Path>& getLastPassReads() const { return m_lastPassReads; }

private:
    static u32 run(void* self);
    void run();
    void loadEntry(PreloadManager::LogicData& entry);
    // Step 6 of the read-ahead for one group of resource indices.
    void appendGroup(const vector<u32>& group, vector<ResourceToPreload>& out);

    PreloadManager& m_owner;
    std::atomic<Thread*> m_threadPre{nullptr};
    OSMutex m_csPre;
    QAN_THREAD_EVENT m_processEvent;
    QAN_THREAD_EVENT m_exitEvent;
    vector<PreloadManager::LockLogicData*> m_pendingLockLogic;
    vector<PreloadManager::LockLogicData*> m_tmpProcess;
    vector<StringID> m_newPotentialNextMaps;
    std::atomic<bbool> m_potentialNextMapsModified{0};
    MetaPreres* m_metaPreres = nullptr;
    map<StringID, PreloadedFile> m_preloadedResources;
    std::atomic<bbool> m_exit{0};
    // Wakes asked for since the last pass took them (under m_csPre).
    u32 m_queuedWork = 0;
    bool m_stuck = false;
    std::atomic<u32> m_passes{0};
    vector<Path> m_lastPassReads;
};

} // namespace QAN
