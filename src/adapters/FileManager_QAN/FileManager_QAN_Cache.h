#pragma once

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class File;
class Filepack;

// Packed files kept in memory ahead of their use, by path. An open hands the
// file over to its reader (the entry leaves the cache), so two readers never
// share one position and clean() can never free a file being read; the
// reader's close destroys it. Every operation takes the cache's own lock.
class FileManager_QAN::Cache
{
public:
    struct File
    {
        Filepack* m_file = nullptr;
        // Counted when added, so removal subtracts what was added even if
        // the file was inflated meanwhile.
        u32 m_size = 0;
    };

    Cache() = default;
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // 0: no limit.
    void init(u64 size);

    // Opens the file through the bundle manager and keeps it (unlocked).
    // Null, nothing opened, when `size` would pass the limit. A file that
    // does not fit once opened comes back uncached: the caller owns it.
    // `kept` (optional) tells which, decided under the cache's lock: once
    // the call returns, a reader may already have taken a kept file.
    QAN::File* readFile(const Path& path, u64 size, u32 mode, bool* kept = nullptr);
    // Takes an open packed file; false, nothing changed, when it would pass
    // the limit. A path already held is replaced (the old file destroyed).
    bool addFile(const Path& path, Filepack* file, int lock);
    // The file held for the path, handed over to the caller, or null.
    Filepack* openFile(const Path& path);
    // Destroys the file when the cache holds it.
    bool closeFile(const Filepack* file);
    // Destroys the path's entry only while it still holds that file: a file
    // a reader took may be gone, and its address reused by another entry.
    bool closeFile(const Path& path, const Filepack* file);
    // Frees every file not locked in the cache.
    void clean();
    bool isFileCached(const QAN::File* file) const;
    // Frees every file, locked or not.
    void destroy();

    u64 getLimit() const { return m_size; }
    u64 getUsedSize() const;
    u32 getFileCount() const;

private:
    void releaseEntry(File& entry);

    mutable OSMutex m_cs;
    u64 m_size = 0;
    u64 m_usedSize = 0;
    map<Path, File> m_fileCached;
};

} // namespace QAN
