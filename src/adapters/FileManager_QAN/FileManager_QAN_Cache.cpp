/*
 * Keeps packed files in a map by path, with a running byte total checked against an optional
 * limit. Files enter through readFile or addFile and leave either through openFile, which passes
 * ownership to the reader, or through releaseEntry, which destroys them. The total has to change
 * with the map, so both are touched under m_cs. readFile calls addFile with that lock held, so the
 * mutex must let one thread take it twice.
 */
#include "adapters/FileManager_QAN/FileManager_QAN_Cache.h"

#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleManager.h"
#include "engine/file/Filepack.h"

namespace QAN
{

FileManager_QAN::Cache::~Cache() { destroy(); }

// Evicts nothing: a limit below the present total only refuses later additions.
void FileManager_QAN::Cache::init(u64 size)
{
    csAutoLock lock(m_cs);
    m_size = size;
}

// The caller holds m_cs and must then erase or overwrite the entry, which stays in the map with a
// null file.
void FileManager_QAN::Cache::releaseEntry(File& entry)
{
    m_usedSize -= entry.m_size;
    deleteCategory(entry.m_file);
    entry.m_file = nullptr;
}

QAN::File* FileManager_QAN::Cache::readFile(const Path& path, u64 size, u32 mode, bool* kept)
{
    if (kept)
        *kept = false;
    csAutoLock lock(m_cs);
    // Tested with the caller's size before opening. With a limit of 100 and 90 used, 10 passes and
    // 11 returns null. addFile tests again with the file's real size.
    if (m_size && m_usedSize + size > m_size)
        return nullptr;
    BundleManager* bundles = BundleManager::getptr();
    QAN::File* file = bundles ? bundles->fileOpen(path, fileMode(mode)) : nullptr;
    if (file && !file->isCached())
        if (Filepack* packed = dynamic_cast<Filepack*>(file))
            if (addFile(path, packed, 0) && kept)
                *kept = true;
    return file;
}

bool FileManager_QAN::Cache::addFile(const Path& path, Filepack* file, int lock)
{
    if (!file)
        return false;
    csAutoLock guard(m_cs);
    const u32 size = file->getFileSize();
    auto existing = m_fileCached.find(path);
    // At most one of these two is nonzero: the old size of a different file, or of the same file
    // added again. With a limit of 100, 90 used and an old entry of 30, a new file of 35 fits,
    // since 90 - 30 + 35 is 95.
    const u64 replaced = existing != m_fileCached.end() && existing->second.m_file != file ? existing->second.m_size : 0;
    const u64 kept = existing != m_fileCached.end() && existing->second.m_file == file ? existing->second.m_size : 0;
    if (m_size && m_usedSize - replaced - kept + size > m_size)
        return false;
    if (existing != m_fileCached.end())
    {
        // A second add of one path replaces the entry; its old file is not
        // leaked.
        if (existing->second.m_file != file)
            releaseEntry(existing->second);
        else
            m_usedSize -= kept;
    }
    File& entry = m_fileCached[path];
    entry.m_file = file;
    entry.m_size = size;
    m_usedSize += size;
    file->setLockInCache(lock);
    file->setCached();
    file->seek(0, SEEKMODE_BEGIN);
    return true;
}

Filepack* FileManager_QAN::Cache::openFile(const Path& path)
{
    csAutoLock lock(m_cs);
    auto it = m_fileCached.find(path);
    if (it == m_fileCached.end() || !it->second.m_file)
        return nullptr;
    // The reader owns it from now on: nobody else can read from the same
    // position or free it under the reader.
    Filepack* file = it->second.m_file;
    // Subtracted by hand because releaseEntry would also destroy the file being handed over.
    m_usedSize -= it->second.m_size;
    m_fileCached.erase(it);
    file->setLockInCache(1);
    file->setCached(0);
    return file;
}

bool FileManager_QAN::Cache::closeFile(const Filepack* file)
{
    if (!file)
        return false;
    csAutoLock lock(m_cs);
    // Without a path the whole map is searched; the pointer is compared, not followed.
    for (auto it = m_fileCached.begin(); it != m_fileCached.end(); ++it)
    {
        if (it->second.m_file == file)
        {
            releaseEntry(it->second);
            m_fileCached.erase(it);
            return true;
        }
    }
    return false;
}

bool FileManager_QAN::Cache::closeFile(const Path& path, const Filepack* file)
{
    if (!file)
        return false;
    csAutoLock lock(m_cs);
    auto it = m_fileCached.find(path);
    if (it == m_fileCached.end() || it->second.m_file != file)
        return false;
    releaseEntry(it->second);
    m_fileCached.erase(it);
    return true;
}

void FileManager_QAN::Cache::clean()
{
    csAutoLock lock(m_cs);
    for (auto it = m_fileCached.begin(); it != m_fileCached.end();)
    {
        // Locked files stay and still count towards the limit.
        if (it->second.m_file && it->second.m_file->isLockedInCache())
        {
            ++it;
            continue;
        }
        releaseEntry(it->second);
        it = m_fileCached.erase(it);
    }
}

bool FileManager_QAN::Cache::isFileCached(const QAN::File* file) const
{
    csAutoLock lock(m_cs);
    // Answers from the flag that addFile sets and openFile clears, without searching the map.
    return file && file->isCached();
}

void FileManager_QAN::Cache::destroy()
{
    csAutoLock lock(m_cs);
    for (auto& element : m_fileCached)
        if (element.second.m_file)
            releaseEntry(element.second);
    m_fileCached.clear();
    m_usedSize = 0;
}

u64 FileManager_QAN::Cache::getUsedSize() const
{
    csAutoLock lock(m_cs);
    return m_usedSize;
}

u32 FileManager_QAN::Cache::getFileCount() const
{
    csAutoLock lock(m_cs);
    return m_fileCached.size();
}

} // namespace QAN
