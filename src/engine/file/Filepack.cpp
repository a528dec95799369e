/*
 * Serves one bundle member as a file, either from a buffer held in memory or straight from the
 * bundle at the member's global position. Both read overloads go through readLocked, which clamps
 * the request, takes the file access lock and advances the position. A compressed member is loaded
 * by handing it a buffer of stored bytes, after which uncompress swaps that buffer for the
 * inflated one. The object registers with its bundle on construction and leaves it on destruction.
 */
#include "engine/file/Filepack.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/BundleFile.h"
#include "engine/file/FileManager.h"

#include <cstring>

namespace QAN
{

namespace
{
// Only one packed read runs at a time: seek and read on a shared bundle
// handle must stay together.
class FileAccessLock
{
public:
    // The manager is fetched once, so the destructor unlocks the same one that was locked. Without
    // a manager the read runs unlocked.
    FileAccessLock() : m_manager(FileManager::getptr())
    {
        if (m_manager)
            m_manager->lockFileAccess();
    }
    ~FileAccessLock()
    {
        if (m_manager)
            m_manager->unlockFileAccess();
    }
    FileAccessLock(const FileAccessLock&) = delete;
    FileAccessLock& operator=(const FileAccessLock&) = delete;

private:
    FileManager* m_manager;
};
} // namespace

Filepack::Filepack(BundleFile* bundle, u64 globalPosition, u32 length, u32 compressedSize, const Path& path)
    : m_compressedSize(compressedSize)
    , m_Length(length)
    , m_globalPositionOnFile(globalPosition)
    , m_BundleParent(bundle)
    , m_filename(path)
{
    (void)m_filePackId;
    setCached(0);
    setLockInCache(0);
    if (m_BundleParent)
        m_BundleParent->TrackReference(this);
}

Filepack::~Filepack()
{
    // May delete the bundle: nothing of it is touched afterwards.
    if (m_BundleParent)
        m_BundleParent->UntrackReference(this);
    Memory::free(m_pBuffer);
}

bool Filepack::readLocked(void* buffer, u32 size, u32& count)
{
    count = 0;
    FileAccessLock lock;
    // The bytes that can be read: those of the buffer when one is held (the
    // stored ones while still compressed), else the file's length.
    const u64 end = m_pBuffer ? getFileSize() : m_Length;
    // Tested before subtracting, since a position past the end would wrap the unsigned difference.
    // With 100 bytes and position 90, a request for 20 is cut to 10.
    const u64 left = m_CurrentPosition < end ? end - m_CurrentPosition : 0;
    const u32 wanted = left < size ? u32(left) : size;
    if (wanted == 0)
        return true;
    bool ok = true;
    if (m_pBuffer)
    {
        std::memcpy(buffer, m_pBuffer + m_CurrentPosition, wanted);
        count = wanted;
    }
    else
    {
        // The bundle's own count is kept apart from its result, so a read that reports success but
        // comes up short still fails.
        ok = m_BundleParent && m_BundleParent->fileRead(m_globalPositionOnFile + m_CurrentPosition, buffer, wanted, count);
        ok = ok && count == wanted;
    }
    // Moves by the bytes that came, even when the read failed.
    m_CurrentPosition += count;
    return ok;
}

bool Filepack::read(void* buffer, u32 size, u32* readCount)
{
    u32 count = 0;
    const bool ok = readLocked(buffer, size, count);
    if (readCount)
        *readCount = count;
    return ok;
}

bool Filepack::read(void* buffer, u32 size)
{
    u32 count = 0;
    // Stricter than the other overload: with 10 bytes left and 20 asked, that one returns true
    // with a count of 10, this one false.
    return readLocked(buffer, size, count) && count == size;
}

bool Filepack::write(const void*, u32, u32* writtenCount)
{
    if (writtenCount)
        *writtenCount = 0;
    return true;
}

u64 Filepack::seek(s64 offset, u16 mode)
{
    // Computed signed so that a negative target can be seen and raised to 0 before the unsigned
    // comparison. From 90 in a file of 100, CURRENT with 20 gives 110, cut to 100.
    s64 position = s64(m_CurrentPosition);
    if (mode == SEEKMODE_BEGIN)
        position = offset;
    else if (mode == SEEKMODE_CURRENT)
        position += offset;
    if (position < 0)
        position = 0;
    if (u64(position) > m_Length)
        position = s64(m_Length);
    m_CurrentPosition = u64(position);
    return m_CurrentPosition;
}

bool Filepack::readFromCompressed(u8* buffer, u32 size, u32)
{
    u32 count = 0;
    bool ok;
    {
        // The inner scope limits the lock to the bundle read itself.
        FileAccessLock lock;
        ok = m_BundleParent && m_BundleParent->fileRead(m_globalPositionOnFile, buffer, size, count);
    }
    m_CurrentPosition += count;
    return ok && count == size;
}

bool Filepack::uncompress()
{
    if (!m_compressedSize)
        return true;
    if (!m_pBuffer)
        return false;
    // The uncompressed size comes from the bundle's table: damage there must
    // not size a buffer.
    if (!BundleEntryReader::inflatedSizeIsPlausible(m_compressedSize, m_Length))
    {
        QAN_LOG_ERROR("Filepack '%s': %u bytes cannot inflate to %u; the entry is damaged", m_filename.toString8().cStr(),
                      m_compressedSize, m_Length);
        return false;
    }
    // A file of length 0 still gets one byte, so a null result can only mean that the allocation
    // failed.
    u8* inflated = static_cast<u8*>(Memory::mallocCategory(m_Length ? m_Length : 1, MemoryId::mId_System));
    if (!inflated)
        return false;
    if (!BundleEntryReader::inflate(m_pBuffer, m_compressedSize, inflated, m_Length))
    {
        Memory::free(inflated);
        return false;
    }
    // The stored bytes go only once inflation has succeeded, so each failure above leaves the file
    // as it was.
    Memory::free(m_pBuffer);
    m_pBuffer = inflated;
    // From here getFileSize gives the full length and a second call returns true at once.
    m_compressedSize = 0;
    return true;
}

} // namespace QAN
