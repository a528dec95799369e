#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "platform/nand/nand.h"

namespace QAN
{

// A file in the console's internal storage. The path's full text is the
// storage's own path (absolute from the storage root, or relative to the
// title's home folder); FILE_ATTR_TEMP puts it in the temporary folder
// "/tmp/". Every library error answers false, and a negative count where one
// is asked for. One object is used by one thread at a time.
class NandFile : public File
{
public:
    // Owner rights given to a created file.
    static constexpr u8 RightsReadWrite = 0x30;
    static constexpr u8 RightsRead = 0x10;

    NandFile();
    ~NandFile() override;

    using File::open;
    // FILE_ACCESS_CREATE creates a missing file (read-write rights with
    // FILE_ACCESS_WRITE, read-only without) and keeps an existing one;
    // FILE_ACCESS_READ and FILE_ACCESS_WRITE choose the access.
    bool open(const Path& path, u32 mode, u32 attributes) override;
    // True when the file was made or already existed.
    bool create(const char* name, u32 mode);
    using File::read;
    // The library's answer (bytes read, or a negative error) goes to the
    // count; true when it is not negative.
    bool read(void* buffer, u32 size, u32* readCount) override;
    using File::write;
    // False for nothing to write; else as read. The bytes become the file's
    // for good at close.
    bool write(const void* buffer, u32 size, u32* writtenCount) override;
    // Commits what was written; a commit that fails leaves the old file and
    // is logged (getLastCloseResult tells the caller that cares).
    void close() override;
    // 0 when the query fails.
    u64 getLength() const override;
    // The library's answer, sign-extended: the new position or a negative
    // error. The offset's low 32 bits are used.
    u64 seek(s64 offset, u16 mode) override;
    void* getHandle() override;

    bool isOpen() const { return m_isOpened != 0; }
    // The library's result of the last close (0 when it committed or there
    // was nothing to commit).
    s32 getLastCloseResult() const { return m_lastCloseResult; }

private:
    int m_isOpened = 0;
    nand::FileInfo m_fileInfo;
    s32 m_lastCloseResult = 0;
};

} // namespace QAN
