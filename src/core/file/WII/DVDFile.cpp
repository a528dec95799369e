#include "core/file/WII/DVDFile.h"

#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsolePathRules.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <mutex>

namespace QAN
{

std::atomic<s32> DVDFile::m_ReadCounter{0};
std::atomic<s32> DVDFile::m_BigWait{0};
std::atomic<s32> DVDFile::m_BigWaitInitDone{0};
os::Alarm DVDFile::m_BigWaitAlarm;

namespace
{
// Orders the in-flight count with the arming and cancelling of the alarm;
// the completion runs on the drive's thread, the handler on the alarm thread.
std::mutex& readCountLock()
{
    static std::mutex s_lock;
    return s_lock;
}

std::once_flag s_alarmOnce;

// Lives on the waiting thread's stack for the length of one transfer.
struct WaitRecord
{
    std::atomic<s32> result{0};
};

void* const ClosedHandle = reinterpret_cast<void*>(static_cast<uPtr>(-1));

void raiseBigWait(os::Alarm*, void*) { DVDFile::m_BigWait.store(1); }

// One transfer fewer in flight: the alarm restarts its second for the reads
// still pending, or stops.
void readEnded()
{
    std::lock_guard<std::mutex> lock(readCountLock());
    os::cancelAlarm(DVDFile::m_BigWaitAlarm);
    if (DVDFile::m_ReadCounter.fetch_sub(1) - 1 > 0)
        os::setAlarm(DVDFile::m_BigWaitAlarm, os::millisecondsToTicks(DVDFile::BigWaitMilliseconds), raiseBigWait);
}
} // namespace

DVDFile::DVDFile() = default;

DVDFile::~DVDFile() { close(); }

void DVDFile::onReadDone(s32 result, dvd::FileInfo* info)
{
    readEnded();
    // A transfer of nothing must still wake the waiter: 0 means "pending".
    if (WaitRecord* record = static_cast<WaitRecord*>(info->userData))
        record->result.store(result == 0 ? -1 : result);
}

bool DVDFile::open(const Path& path, u32 mode, u32 attributes)
{
    close();
    s32 entry = dvd::INVALID_ENTRY;
    if (isConsolePathUsable(path))
    {
        const FileServer* server = FileServer::getptr();
        const String8 text = server ? server->platformString8FromPath(path) : path.toString8();
        entry = dvd::pathToEntry(std::string_view(text.cStr(), text.getLen()));
    }
    m_entry = File::callOnResultCallback(entry, FileOp_Open);

    if (m_entry == dvd::INVALID_ENTRY)
    {
        // The hook may have had the player put the disc back: look once more.
        if (m_retryOperationCount == 0)
        {
            m_retryOperationCount = 1;
            return open(path, mode, attributes);
        }
    }
    else
    {
        m_retryOperationCount = 0;
        if (dvd::openEntry(m_entry, m_FileInfo))
        {
            m_FileCache = new (MemoryId::mId_FileSystem) FileCache(BlockSize, m_FileInfo.length, this);
            if (!m_FileCache || !m_FileCache->isValid())
            {
                QAN_LOG_ERROR_ONCE("disc: no memory for the read block of an opened file");
                close();
            }
        }
        else
            close();
    }
    return m_entry != dvd::INVALID_ENTRY;
}

void DVDFile::close()
{
    dvd::close(m_FileInfo);
    m_entry = dvd::INVALID_ENTRY;
    deleteCategory(m_FileCache);
    m_FileCache = nullptr;
}

bool DVDFile::read(void* buffer, u32 size, u32* readCount)
{
    u32 count = 0;
    bool ok = false;
    if (isOpen() && (buffer || size == 0))
        ok = m_FileCache->readThrough(buffer, size, ReadAhead, count);
    if (readCount)
        *readCount = count;
    return ok && count > 0;
}

u64 DVDFile::getLength() const { return isOpen() ? m_FileInfo.length : 0; }

u64 DVDFile::seek(s64 offset, u16 mode) { return isOpen() ? m_FileCache->seek(offset, mode) : 0; }

void* DVDFile::getHandle() { return isOpen() ? static_cast<void*>(&m_FileInfo) : ClosedHandle; }

u32 DVDFile::hwRead(void* buffer, u32 position, u32 size)
{
    if (!isOpen() || position > 0x7FFFFFFFu || size > 0x7FFFFFFFu)
        return 0;
    const s32 result = DVDReadAsyncWait(this, buffer, static_cast<s32>(size), static_cast<s32>(position));
    return result > 0 ? static_cast<u32>(result) : 0;
}

s32 DVDFile::DVDReadAsyncWait(DVDFile* file, void* buffer, s32 length, s32 offset)
{
    std::call_once(s_alarmOnce, [] {
        os::createAlarm(m_BigWaitAlarm);
        m_BigWaitInitDone.store(1);
    });
    {
        std::lock_guard<std::mutex> lock(readCountLock());
        if (m_ReadCounter.fetch_add(1) + 1 == 1)
            os::setAlarm(m_BigWaitAlarm, os::millisecondsToTicks(BigWaitMilliseconds), raiseBigWait);
    }

    WaitRecord record;
    file->m_FileInfo.userData = &record;
    if (!dvd::readAsync(file->m_FileInfo, buffer, length, offset, onReadDone, dvd::PRIORITY_NORMAL))
    {
        // Refused before it started (bad alignment, no disc): nothing will
        // complete it, so it leaves the in-flight count here.
        file->m_FileInfo.userData = nullptr;
        readEnded();
        QAN_LOG_ERROR_ONCE("disc: a read of %d bytes at %d was refused by the drive", length, offset);
        return 0;
    }
    // The drive's completion has run once this returns.
    dvd::waitCommand(file->m_FileInfo);
    file->m_FileInfo.userData = nullptr;

    const s32 status = File::callOnResultCallback(dvd::getCommandStatus(file->m_FileInfo), FileOp_Read);
    if (status != 0)
    {
        if (file->m_retryOperationCount == 0)
        {
            file->m_retryOperationCount = 1;
            dvd::cancel(file->m_FileInfo);
            return DVDReadAsyncWait(file, buffer, length, offset);
        }
        // Still bad after the retry: no bytes, whatever the status's value.
        return 0;
    }
    file->m_retryOperationCount = 0;
    const s32 result = record.result.load();
    return result > 0 ? result : 0;
}

} // namespace QAN
