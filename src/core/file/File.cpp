#include "core/file/File.h"

#include "core/memory/Memory.h"
#include "core/memory/WII/MEM_Manager.h"

#include <atomic>
#include <cstring>

namespace QAN
{

namespace
{
// Loader threads read the hook while the main thread may install it.
std::atomic<File::OnFileOperationResultCallback> ms_onFileOperationResultCallback{nullptr};

// Disc transfers want lengths in multiples of 32 and 32-byte aligned buffers.
constexpr u32 TransferGranule = 32;
} // namespace

File::File() = default;

File::~File() = default;

bool File::open(const Path&, u32, u32) { return false; }

bool File::open(const URL&, u32, u32) { return false; }

u64 File::getLastTimeWriteAccess() { return 0; }

bool File::read(void* buffer, u32 size)
{
    u32 count = 0;
    return read(buffer, size, &count);
}

bool File::write(const void*, u32, u32* writtenCount)
{
    if (writtenCount)
        *writtenCount = 0;
    return true;
}

bool File::write(const void* buffer, u32 size)
{
    // Forwarded like the uncounted read: a file that writes only through the
    // counted form must not lose the bytes of uncounted callers.
    u32 count = 0;
    return write(buffer, size, &count);
}

void File::close() {}

u64 File::getAvailableLength() const { return getLength(); }

void* File::getHandle() { return nullptr; }

void File::setCached(int cached)
{
    m_cacheBits = cached ? (m_cacheBits | CachedBit) : (m_cacheBits & ~CachedBit);
}

void File::setLockInCache(int locked)
{
    m_cacheBits = locked ? (m_cacheBits | LockedInCacheBit) : (m_cacheBits & ~LockedInCacheBit);
}

bool File::fileToBuffer(const Path& path, void*& buffer, u32& size, u32 attributes, u32 memoryFlag)
{
    if (!open(path, FILE_ACCESS_READ, attributes))
        return false;
    const u64 length = getLength();
    // Lengths whose rounding would not fit in 32 bits are not supported.
    if (length == 0 || length > 0xFFFFFFFFull - (TransferGranule - 1))
    {
        close();
        return false;
    }
    const u32 trueLength = static_cast<u32>(length);
    const u32 rounded = (trueLength + TransferGranule - 1) & ~(TransferGranule - 1);

    MEM_M_PushExt(memoryFlag);
    void* block = Memory::alignedMallocCategory(rounded, TransferGranule, MemoryId::mId_FileSystem);
    MEM_M_PopExt();
    if (!block)
    {
        close();
        return false;
    }
    buffer = block;
    size = trueLength;

    // The rounded size is asked so that the disc layer never copies a tail;
    // whatever the file did not fill is zeroed, so no parser sees stale heap
    // bytes as data.
    u32 count = 0;
    const bool ok = read(block, rounded, &count);
    close();
    const u32 filled = count < rounded ? count : rounded;
    std::memset(static_cast<u8*>(block) + filled, 0, rounded - filled);
    return ok && filled >= trueLength;
}

bool File::bufferToFile(const Path& path, const void* buffer, u32 size, u32 attributes)
{
    if (!open(path, FILE_ACCESS_CREATE | FILE_ACCESS_WRITE, attributes))
        return false;
    const bool ok = write(buffer, size);
    close();
    return ok;
}

File::OnFileOperationResultCallback File::setOnFileOperationResultCallback(OnFileOperationResultCallback callback)
{
    return ms_onFileOperationResultCallback.exchange(callback);
}

int File::callOnResultCallback(int result, FileOperation operation)
{
    const OnFileOperationResultCallback callback = ms_onFileOperationResultCallback.load();
    return callback ? callback(operation, result) : result;
}

} // namespace QAN
