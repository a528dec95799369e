#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/file/WII/FileCache.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

#include <atomic>

namespace QAN
{

// A file on the game disc. Reads go through a 16 KiB read-ahead block and
// become asynchronous drive transfers that the calling thread sleeps on, so
// other threads keep running. A failed name lookup or transfer is retried
// once; a transfer that stays pending for a second raises m_BigWait, which
// the disc-error watcher polls. One object is used by one thread at a time.
class DVDFile : public File, public FileCache::HwReader
{
public:
    static constexpr u32 BlockSize = 16384;
    static constexpr u32 ReadAhead = 8192;
    // After this long with a transfer in flight the drive counts as stuck.
    static constexpr u32 BigWaitMilliseconds = 1000;

    DVDFile();
    ~DVDFile() override;

    using File::open;
    // The path's platform text (data root in front) is looked up on the
    // disc; mode and attributes are not used.
    bool open(const Path& path, u32 mode, u32 attributes) override;
    void close() override;
    using File::read;
    // True when at least one byte was read and no transfer failed; the count
    // says how many bytes came.
    bool read(void* buffer, u32 size, u32* readCount) override;
    // The length recorded at open, 0 when closed.
    u64 getLength() const override;
    // 0 when closed, else the block's seek (no clamping to the file).
    u64 seek(s64 offset, u16 mode) override;
    // The disc record, or (void*)-1 when closed.
    void* getHandle() override;

    // One block transfer, waited for; 0 when it failed.
    u32 hwRead(void* buffer, u32 position, u32 size) override;

    bool isOpen() const { return m_entry != dvd::INVALID_ENTRY; }

    // Starts the read, sleeps until the drive ends it and checks the command
    // block's status through the result hook; a bad status is retried once.
    // Answers the bytes transferred, 0 when the transfer failed.
    static s32 DVDReadAsyncWait(DVDFile* file, void* buffer, s32 length, s32 offset);

    // Disc reads in flight, over every file.
    static std::atomic<s32> m_ReadCounter;
    // 1 once a transfer was pending for BigWaitMilliseconds; the disc-error
    // watcher clears it.
    static std::atomic<s32> m_BigWait;
    static std::atomic<s32> m_BigWaitInitDone;
    // Armed only while reads are in flight.
    static os::Alarm m_BigWaitAlarm;

private:
    static void onReadDone(s32 result, dvd::FileInfo* info);

    dvd::FileInfo m_FileInfo;
    s32 m_entry = dvd::INVALID_ENTRY;
    FileCache* m_FileCache = nullptr;
    u32 m_retryOperationCount = 0;
};

} // namespace QAN
