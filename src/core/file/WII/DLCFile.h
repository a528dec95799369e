#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/file/WII/FileCache.h"
#include "platform/cnt/cnt.h"

namespace QAN
{

// A file of one downloaded-content package of the title, read through the
// contents library with a 4 KiB read-ahead block. The package is chosen at
// construction; open takes the file's path inside it. One object is used by
// one thread at a time.
class DLCFile : public File, public FileCache::HwReader
{
public:
    enum dlcAccessType
    {
        dlcNAND = 0, // installed in internal storage
        dlcDVD = 1,  // on the disc
    };

    static constexpr u32 BlockSize = 4096;
    static constexpr u32 ReadAhead = 2048;

    // Prepares the content handle of the shop title's content; when that
    // fails (content not installed, no contents library, or content on the
    // disc, which this platform does not have) every open fails.
    DLCFile(u32 contentIndex, dlcAccessType type);
    ~DLCFile() override;

    using File::open;
    // The path's full text names the file inside the package; mode and
    // attributes are not used.
    bool open(const Path& path, u32 mode, u32 attributes) override;
    void close() override;
    using File::read;
    // False (count 0) when not open and when a transfer failed; otherwise
    // true, also for fewer bytes than asked (the count says how many).
    bool read(void* buffer, u32 size, u32* readCount) override;
    u64 getLength() const override;
    // 0 when not open, else the block's seek.
    u64 seek(s64 offset, u16 mode) override;
    void* getHandle() override;

    // One block transfer; 0 when it failed or nothing is open.
    u32 hwRead(void* buffer, u32 position, u32 size) override;

    bool isOpen() const { return m_isOpened != 0; }
    bool isInit() const { return m_isInit != 0; }
    u32 getContentIndex() const { return m_contentIndex; }

    // The shop title whose downloaded contents are opened; the system adapter
    // sets it once it has read the disc's identification (0 until then).
    static void setShopTitleId(u64 titleId);
    static u64 getShopTitleId();

private:
    int m_isOpened = 0;
    int m_isInit = 0;
    FileCache* m_fileCache = nullptr;
    cnt::FileInfo m_fileInfo;
    u32 m_contentIndex;
    cnt::Handle m_contentHandle;
};

} // namespace QAN
