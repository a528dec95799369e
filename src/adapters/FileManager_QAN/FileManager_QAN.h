#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "engine/file/FileManager.h"

#include <atomic>

namespace QAN
{

class File;
class Filepack;
class String8;

// The file manager of the engine's data layout: bundles and the global file
// table through the bundle manager, everything else from the disc. Lookup
// order for a file: the two file caches, the registered bundles and the
// global file table, then the disc.
class FileManager_QAN : public FileManager
{
public:
    class Cache;

    enum CacheID : u32
    {
        // Files the decompression worker inflated ahead, no size limit.
        CacheID_Uncompress = 0,
        // Files read ahead for the next maps, bounded.
        CacheID_Preload = 1,
    };
    static constexpr u64 PreloadCacheLimit = 100000000ull;

    FileManager_QAN();
    ~FileManager_QAN() override;

    bool loadSecureFat() override;
    // Switches bundle use on, even when the registration fails.
    bool registerBundle(const Path& bundle, BundleType type, BundlePriority priority, const char* tag) override;
    bool unregisterBundle(const Path& bundle) override;
    bool unregisterBundleTag(const char* tag) override;
    bool isBundleRegistered(const Path& bundle) const override;
    Path getMapBundle(const Path& map) const override;
    bool fileExists(const Path& path) override;
    bool fileOrCookedFileExists(const Path& path) override;
    File* openFile(const Path& path, u32 mode) override;
    // An HttpFile over the HTTP file service.
    File* openFile(const URL& url, u32 mode) override;
    void closeFile(File* file) override;
    u64 getLastTimeWriteAccess(const Path& path) override;
    void flushTimeWriteAccess(const Path&, const u64&) override {}
    u64 getFileSize(const Path& path) override;
    // Data files are never deleted.
    bool deleteFile(const Path&) override { return false; }

    bool enumerateDownloadContents(vector<Path>&) override { return false; }
    bool prepareDownloadContentFile(const Path&, String8&, u32*) override { return false; }
    // Inside "dlc/", or inside the cook folder's "dlc/".
    bool isDownloadContentFile(const Path& path) const override;
    // 'dlc/5/songs/x.tape' gives the package "5" and 'songs/x.tape'; the
    // cook folder in front is dropped first. False when the path has no
    // package folder.
    static bool convertDownloadContentPath(const Path& path, String8& packageName, String8& innerPath);

    // Exclusive access is taken before file access, never while holding it
    // (the other order deadlocks against a loader thread): a wrong order is
    // reported.
    void takeExclusiveAccess() override;
    void releaseExclusiveAccess() override;
    void lockFileAccess() override;
    void unlockFileAccess() override;

    // Only signals the prefetch event: the read-ahead itself is the preload
    // thread's and the decompression worker's work.
    void prefetchFile(const Path& path) override;
    bool fileAvailable(const Path& path) override;
    float installProgress(const Path& path) override;
    void raiseInstallPriority(const Path& path) override;
    virtual bool isFileCompressed(const Path& path);

    // Only the bundle manager's answer while bundles are in use.
    bool fileExistsOnFat(const Path& path);

    // ---- caches
    Filepack* openCachedFile(const Path& path) override;
    Filepack* openCachedFile(CacheID id, const Path& path);
    // Both caches are asked; true when one of them released the file.
    bool closeFileInCache(const Filepack* file);
    Cache& getCache(CacheID id);

    bool isBundleUsageEnabled() const { return m_bBundleUsageEnabled.load() != 0; }
    QAN_THREAD_EVENT& getProcessEvent() { return m_processEvent; }

protected:
    // A file of the disc under the data root, null when it does not open.
    virtual File* openDiscFile(const Path& path, u32 mode);
    virtual bool discFileExists(const Path& path);

private:
    std::atomic<int> m_bBundleUsageEnabled{0};
    QAN_THREAD_EVENT m_processEvent;
    OSMutex m_csPrefetchFile;
    vector<Path> m_FilesToPrefetch;
    vector<Cache*> m_caches;
    OSMutex m_csExclusiveAccess;
    OSMutex m_csLockFileAccess;
    // The watcher's previous existence test, given back on destruction.
    bool (*m_previousFileExists)(const Path& path) = nullptr;
};

} // namespace QAN
