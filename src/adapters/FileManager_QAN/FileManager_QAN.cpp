/*
 * Answers file requests by asking the registered bundles first and, for most calls, falling back
 * to the disc. The bundles are consulted only once registerBundle has set the usage flag, though
 * the compression query asks them regardless. Two caches hold packed files apart from this path:
 * openCachedFile looks a file up in them, and closeFile hands cached files back to them before it
 * deletes anything. Two separate locks guard file access and exclusive access, and a per-thread
 * depth catches them being taken in the wrong order.
 */
#include "adapters/FileManager_QAN/FileManager_QAN.h"

#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/WII/DownloadContentRouter.h"
#include "core/file/WatchDirectoryListener.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleManager.h"
#include "engine/file/DiscFile.h"
#include "engine/file/Filepack.h"
#include "engine/file/HttpFile/HttpFile.h"

namespace QAN
{

namespace
{
// File access held by the calling thread (the mutex is recursive).
thread_local u32 t_fileAccessDepth = 0;
} // namespace

namespace
{
// Directory watchers ask whether a changed file still exists through the
// file manager, which the core file layer cannot include.
bool fileManagerHasFile(const Path& path)
{
    // With no manager alive, a watcher is told the file does not exist.
    FileManager* manager = FileManager::getptr();
    return manager && manager->fileExists(path);
}
} // namespace

FileManager_QAN::FileManager_QAN()
{
    // The function replaced here is kept so that the destructor can put it back.
    m_previousFileExists = WatchDirectoryListener::setFileExistsFunction(&fileManagerHasFile);
    m_processEvent.init("ProcessFilePrefetch", 0);
    m_processEvent.reset();
    m_caches.reserve(2);
    // A cache's position in m_caches is its CacheID: the limit 0 goes to index 0 and
    // PreloadCacheLimit to index 1, so reordering this list would swap the caches.
    for (u64 limit : {u64(0), PreloadCacheLimit})
    {
        Cache* cache = new (MemoryId::mId_FileCache) Cache();
        if (cache)
            cache->init(limit);
        // A null from a failed allocation is pushed too, otherwise the next cache would slide into
        // the wrong index.
        m_caches.push_back(cache);
    }
}

FileManager_QAN::~FileManager_QAN()
{
    // Restored before the caches go, so the watchers stop asking a manager that is being torn
    // down.
    WatchDirectoryListener::setFileExistsFunction(m_previousFileExists);
    for (Cache* cache : m_caches)
    {
        if (cache)
            cache->destroy();
        deleteCategory(cache);
    }
    m_caches.clear();
}

// ---------------------------------------------------------------- bundles

bool FileManager_QAN::loadSecureFat()
{
    BundleManager* bundles = BundleManager::getptr();
    return bundles && bundles->loadSecureFat();
}

bool FileManager_QAN::registerBundle(const Path& bundle, BundleType type, BundlePriority priority, const char* tag)
{
    // Set before the registration is tried and left set if it fails, so from here on lookups go
    // through the bundles.
    m_bBundleUsageEnabled.store(1);
    BundleManager* bundles = BundleManager::getptr();
    return bundles && bundles->registerBundle(bundle, type, priority, tag);
}

bool FileManager_QAN::unregisterBundle(const Path& bundle)
{
    BundleManager* bundles = BundleManager::getptr();
    return bundles && bundles->unregisterBundle(bundle);
}

bool FileManager_QAN::unregisterBundleTag(const char* tag)
{
    BundleManager* bundles = BundleManager::getptr();
    return bundles && bundles->unregisterBundleTag(tag);
}

bool FileManager_QAN::isBundleRegistered(const Path& bundle) const
{
    const BundleManager* bundles = BundleManager::getptr();
    return bundles && bundles->isRegistered(bundle);
}

Path FileManager_QAN::getMapBundle(const Path& map) const
{
    const BundleManager* bundles = BundleManager::getptr();
    const FileServer* server = FileServer::getptr();
    Path bundle;
    // A bundle that really holds the cooked map wins. Otherwise the name is derived from the map:
    // its bare base name for ordinary maps, its own path with the extension changed for downloaded
    // ones.
    if (bundles && server && bundles->getBundleContaining(server->getCookedName(map, 1), bundle))
        return bundle;
    if (!isDownloadContentFile(map))
        return Path(map.getBasenameWithoutExtension());
    return map.copyAndChangeExtension(String8());
}

// ---------------------------------------------------------------- files

File* FileManager_QAN::openDiscFile(const Path& path, u32 mode) { return QAN::openDiscFile(path, mode, 0); }

bool FileManager_QAN::discFileExists(const Path& path) { return QAN::discFileExists(path); }

File* FileManager_QAN::openFile(const Path& path, u32 mode)
{
    // A file missing from the bundles falls through to the disc. The mode reaches only the disc
    // open; bundles always open as eFile_standard.
    if (isBundleUsageEnabled())
        if (BundleManager* bundles = BundleManager::getptr())
            if (File* file = bundles->fileOpen(path, eFile_standard))
                return file;
    return openDiscFile(path, mode);
}

File* FileManager_QAN::openFile(const URL& url, u32 mode)
{
    HttpFile* file = new (MemoryId::mId_System) HttpFile();
    if (!file)
        return nullptr;
    // A failed open frees the object here, so the caller gets either an open file to return
    // through closeFile or null.
    if (!file->open(url, mode, 0))
    {
        deleteCategory(file);
        return nullptr;
    }
    return file;
}

void FileManager_QAN::closeFile(File* file)
{
    if (!file)
        return;
    // A file that a cache takes back must not be closed or deleted here as well. One that no cache
    // recognises is released like any other file.
    if (file->isCached())
    {
        const Filepack* packed = dynamic_cast<const Filepack*>(file);
        if (packed && closeFileInCache(packed))
            return;
    }
    file->close();
    deleteCategory(file);
}

bool FileManager_QAN::fileExists(const Path& path)
{
    if (isBundleUsageEnabled())
        if (BundleManager* bundles = BundleManager::getptr())
            if (bundles->fileExists(path))
                return true;
    return discFileExists(path);
}

bool FileManager_QAN::fileExistsOnFat(const Path& path)
{
    // Once bundles are in use they alone decide, unlike in fileExists: a file present only on the
    // disc gives true there and false here.
    if (isBundleUsageEnabled())
    {
        BundleManager* bundles = BundleManager::getptr();
        return bundles && bundles->fileExists(path);
    }
    return discFileExists(path);
}

bool FileManager_QAN::fileOrCookedFileExists(const Path& path)
{
    const FileServer* server = FileServer::getptr();
    if (!server)
        return false;
    return fileExistsOnFat(server->getCookedNamePlatform(path, Platform::current(), 1));
}

u64 FileManager_QAN::getLastTimeWriteAccess(const Path& path)
{
    // Only bundles supply a time, so 0 also stands for a file that is known only on the disc.
    if (!isBundleUsageEnabled())
        return 0;
    BundleManager* bundles = BundleManager::getptr();
    return bundles ? bundles->fileGetLastTimeWriteAccess(path) : 0;
}

u64 FileManager_QAN::getFileSize(const Path& path)
{
    if (!isBundleUsageEnabled())
        return 0;
    BundleManager* bundles = BundleManager::getptr();
    return bundles ? bundles->fileGetSize(path) : 0;
}

bool FileManager_QAN::isFileCompressed(const Path& path)
{
    BundleManager* bundles = BundleManager::getptr();
    // A compressed size of 0 means the file is not stored compressed.
    return bundles && bundles->fileGetCompressedSize(path) != 0;
}

// The console installs nothing, so a file that exists is available and
// complete.
bool FileManager_QAN::fileAvailable(const Path& path)
{
    if (isBundleUsageEnabled())
        if (BundleManager* bundles = BundleManager::getptr())
            if (bundles->fileExists(path))
                return bundles->fileAvailable(path);
    return fileExists(path);
}

float FileManager_QAN::installProgress(const Path& path)
{
    if (isBundleUsageEnabled())
        if (BundleManager* bundles = BundleManager::getptr())
            if (bundles->fileExists(path))
                return bundles->installProgress(path);
    // Outside the bundles there is no partial state: 1 when the file exists, 0 when it does not.
    return fileExists(path) ? 1.0f : 0.0f;
}

void FileManager_QAN::raiseInstallPriority(const Path& path)
{
    if (isBundleUsageEnabled())
        if (BundleManager* bundles = BundleManager::getptr())
            if (bundles->fileExists(path))
                bundles->raiseInstallPriority(path);
}

void FileManager_QAN::takeExclusiveAccess()
{
    // Exclusive access has to be taken before file access; two threads taking the locks in
    // opposite orders could block each other for good. The wrong order is only logged, and the
    // lock is still taken.
    if (t_fileAccessDepth)
        QAN_LOG_ERROR("file manager: exclusive access taken while holding file access");
    m_csExclusiveAccess.lock();
}

void FileManager_QAN::releaseExclusiveAccess() { m_csExclusiveAccess.unlock(); }

void FileManager_QAN::lockFileAccess()
{
    // The depth belongs to the calling thread and counts nesting: two locks make it 2, and two
    // unlocks are needed to bring it back to 0.
    m_csLockFileAccess.lock();
    ++t_fileAccessDepth;
}

void FileManager_QAN::unlockFileAccess()
{
    --t_fileAccessDepth;
    m_csLockFileAccess.unlock();
}

void FileManager_QAN::prefetchFile(const Path&)
{
    {
        csAutoLock lock(m_csPrefetchFile);
    }
    m_processEvent.set();
}

// ---------------------------------------------------------------- downloaded content

bool FileManager_QAN::isDownloadContentFile(const Path& path) const
{
    return DownloadContentRouter::isDownloadContentFile(path);
}

bool FileManager_QAN::convertDownloadContentPath(const Path& path, String8& packageName, String8& innerPath)
{
    return DownloadContentRouter::convertDownloadContentPath(path, packageName, innerPath);
}

// ---------------------------------------------------------------- caches

FileManager_QAN::Cache& FileManager_QAN::getCache(CacheID id) { return *m_caches[id]; }

Filepack* FileManager_QAN::openCachedFile(const Path& path)
{
    // The uncompress cache is asked first, so it wins when both caches can supply the file.
    if (Filepack* file = openCachedFile(CacheID_Uncompress, path))
        return file;
    return openCachedFile(CacheID_Preload, path);
}

Filepack* FileManager_QAN::openCachedFile(CacheID id, const Path& path)
{
    // An id past the last cache gives null, as does a cache that could not be allocated.
    Cache* cache = id < m_caches.size() ? m_caches[id] : nullptr;
    return cache ? cache->openFile(path) : nullptr;
}

bool FileManager_QAN::closeFileInCache(const Filepack* file)
{
    bool released = false;
    // The loop does not stop at the first match, so every cache gets the chance to release the
    // file.
    for (Cache* cache : m_caches)
        if (cache && cache->closeFile(file))
            released = true;
    return released;
}

} // namespace QAN
