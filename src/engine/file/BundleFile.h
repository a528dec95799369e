#pragma once

#include <atomic>

#include "core/Types.h"
#include "core/container/set.h"
#include "core/file/Path.h"
#include "engine/file/FileManager.h"
#include "engine/file/FilesPosition.h"

namespace QAN
{

class BundleManager;
class File;
class FileHeaderRuntimeLight;
class Filepack;
class SharableBundleHeader;

// One opened copy of a bundle: its own file handle and read position, the
// shared file table, and the packed files open from it. A Volatile copy
// belongs to the thread that opened it; a Persistent one holds the whole
// bundle in memory and serves every thread. It is deleted once it is delete
// pending and no packed file of it is open.
class BundleFile
{
public:
    explicit BundleFile(BundleManager* manager);
    virtual ~BundleFile();
    BundleFile(const BundleFile&) = delete;
    BundleFile& operator=(const BundleFile&) = delete;

    // Opens the bundle file (or reads from `file`, which it then owns), and
    // with `readTable` decodes its table into `header`. A Persistent bundle
    // is read whole into memory. False, nothing kept open, when the file is
    // missing, unreadable or not a bundle.
    bool openBundle(const Path& path, FileManager::BundleType type, SharableBundleHeader* header, int readTable,
                    u32& dataSignature, File* file);

    // A new packed file for a member of this bundle, null when the table
    // lacks it, its bytes cannot be read or do not inflate.
    File* fileOpen(const Path& path, fileMode mode);
    // Reads at an absolute position of the bundle file. False when the
    // position cannot be reached or fewer bytes came (count says how many).
    bool fileRead(u64 position, void* buffer, u32 size, u32& count);

    // Fills the file's place on the global line; answers the bytes to read.
    u64 fileGetPosition(const Path& path, FilesPosition* position) const;
    bool fileExists(const Path& path) const;
    u64 fileGetSize(const Path& path) const;
    u64 fileGetCompressedSize(const Path& path) const;
    u64 fileGetLastTimeWriteAccess(const Path& path) const;

    // Open packed files keep the bundle alive. These and checkNeedDeletion
    // run under the bundle manager's lock, so a bundle is deleted once.
    void TrackReference(Filepack* file);
    void UntrackReference(Filepack* file);
    void checkNeedDeletion();

    // The copy of an entry whose absolute position (startData + offset) lies
    // nearest to `current`; a tie takes the later copy.
    static u32 chooseNearestCopy(const FileHeaderRuntimeLight& entry, u64 startData, u64 current);

    const Path& getFilename() const { return m_filename; }
    FileManager::BundleType getType() const { return m_type; }
    void setType(FileManager::BundleType type) { m_type = type; }
    FileManager::BundlePriority getPrio() const { return m_prio; }
    void setPrio(FileManager::BundlePriority prio) { m_prio = prio; }
    SharableBundleHeader* getSharableHeader() const { return m_SharableHeader; }
    void setSharableHeader(SharableBundleHeader* header) { m_SharableHeader = header; }
    u32 getEngineSignature() const { return m_engineSignature; }
    u64 getFileSize() const { return m_fileSize; }
    u64 getGlobalPositionInFat() const { return m_globalPositionInFat; }
    u64 getCurrentPosition() const { return m_CurrentPosition.load(std::memory_order_relaxed); }
    u64 getStartDataPos() const { return m_StartDataPos; }
    // Under the bundle manager's lock.
    void setDeletePending() { m_bDeletePending = 1; }
    bool isDeletePending() const { return m_bDeletePending != 0; }
    u32 getOpenFileCount() const { return m_trackedFiles.size(); }
    // Under the bundle manager's lock: a pinned bundle is not deleted, so a
    // file can be opened on it without holding that lock meanwhile. unpin
    // deletes a bundle that became due while pinned.
    void pin() { ++m_pins; }
    void unpin();
    // The manager is going away: the bundle deletes itself when due.
    void detachManager() { m_manager = nullptr; }

private:
    File* m_FileRead = nullptr;
    u64 m_StartDataPos = 0;
    // Where the bundle's handle stands: moved by reads under the file access
    // lock, read without it to choose the nearest copy of a file.
    std::atomic<u64> m_CurrentPosition{0};
    u32 m_bCompressedBundle = 0;
    u32 m_bDeletePending = 0;
    u32 m_pins = 0;
    Path m_filename;
    SharableBundleHeader* m_SharableHeader = nullptr;
    u32 m_engineSignature = 0;
    u64 m_fileSize = 0;
    u64 m_globalPositionInFat = 0;
    FileManager::BundlePriority m_prio = FileManager::Normal;
    FileManager::BundleType m_type = FileManager::Volatile;
    set<Filepack*> m_trackedFiles;
    BundleManager* m_manager;
};

} // namespace QAN
