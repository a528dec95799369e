/*
 * Serves reads of one installed content package through a FileCache block. The constructor takes
 * the content handle, open adds a file record and a cache over it, and read and seek go to that
 * cache, which calls back into hwRead when its block must be refilled. close drops the record and
 * the cache but keeps the handle, so one object can open several files in turn.
 */
#include "core/file/WII/DLCFile.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsolePathRules.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <atomic>

namespace QAN
{

namespace
{
std::atomic<u64> s_shopTitleId{0};
} // namespace

// A later change leaves existing objects with the title they were built for.
void DLCFile::setShopTitleId(u64 titleId) { s_shopTitleId.store(titleId); }

u64 DLCFile::getShopTitleId() { return s_shopTitleId.load(); }

DLCFile::DLCFile(u32 contentIndex, dlcAccessType type) : m_contentIndex(contentIndex)
{
    // Contents on the disc have no library on this platform: such a file
    // stays uninitialised and never opens.
    if (type == dlcNAND &&
        cnt::initHandle(getShopTitleId(), contentIndex, cnt::Location_Nand, m_contentHandle) == cnt::Result_Ok)
        m_isInit = 1;
}

DLCFile::~DLCFile()
{
    if (m_isOpened)
        close();
    if (m_isInit)
        cnt::releaseHandle(m_contentHandle);
}

bool DLCFile::open(const Path& path, u32, u32)
{
    if (!m_isInit)
        return false;
    if (m_isOpened)
        close();
    if (!isConsolePathUsable(path))
        return false;
    const String8 text = path.toString8();
    if (cnt::open(m_contentHandle, std::string_view(text.cStr(), text.getLen()), m_fileInfo) != cnt::Result_Ok)
        return false;
    m_fileCache = new (MemoryId::mId_FileSystem) FileCache(BlockSize, cnt::getLength(m_fileInfo), this);
    if (!m_fileCache || !m_fileCache->isValid())
    {
        QAN_LOG_ERROR_ONCE("content: no memory for the read block of an opened file");
        deleteCategory(m_fileCache);
        m_fileCache = nullptr;
        // m_isOpened is still 0 here, so the destructor would not close this record.
        cnt::close(m_fileInfo);
        return false;
    }
    // Set only once the cache exists, because read and seek use m_fileCache on the strength of
    // this flag alone.
    m_isOpened = 1;
    return true;
}

void DLCFile::close()
{
    if (m_fileInfo.impl)
        cnt::close(m_fileInfo);
    deleteCategory(m_fileCache);
    m_fileCache = nullptr;
    m_isOpened = 0;
}

bool DLCFile::read(void* buffer, u32 size, u32* readCount)
{
    u32 count = 0;
    bool ok = false;
    if (m_isOpened && (buffer || size == 0))
        ok = m_fileCache->readThrough(buffer, size, ReadAhead, count);
    if (readCount)
        *readCount = count;
    return ok;
}

u64 DLCFile::getLength() const { return m_isOpened ? cnt::getLength(m_fileInfo) : 0; }

u64 DLCFile::seek(s64 offset, u16 mode) { return m_isOpened ? m_fileCache->seek(offset, mode) : 0; }

void* DLCFile::getHandle() { return &m_fileInfo; }

u32 DLCFile::hwRead(void* buffer, u32 position, u32 size)
{
    if (!m_isOpened)
        return 0;
    // An error becomes 0 bytes, which FileCache::fill takes as a failed transfer wherever file
    // data was due.
    const s32 result = cnt::readAt(m_fileInfo, buffer, size, position);
    return result > 0 ? static_cast<u32>(result) : 0;
}

} // namespace QAN
