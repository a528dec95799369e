#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/strings/String8.h"

namespace QAN
{

// A plain host file under a root directory given by its owner: the host's
// persistent storage for read-write files that outlive a frame. The path's
// full text names the file below the root (FILE_ATTR_TEMP puts it under
// "tmp/" there); no component may be "." or "..", and no symbolic link is
// followed, so nothing outside the root is ever opened.
//
// FILE_ACCESS_CREATE creates a missing file (owner read and write with
// FILE_ACCESS_WRITE, owner read only without) and keeps an existing one as it
// is; missing directories are not created. Reads and writes run at the
// file's own position; seeks stay within [0, length], SEEKMODE_END counting
// the offset back from the end. One object is used by one thread at a time.
class HostFile : public File
{
public:
    explicit HostFile(const String8& rootDirectory);
    ~HostFile() override;

    using File::open;
    bool open(const Path& path, u32 mode, u32 attributes) override;
    using File::read;
    // True unless the host reports an error; the count says how many bytes
    // came (0 at the end of the file).
    bool read(void* buffer, u32 size, u32* readCount) override;
    using File::write;
    // True when every byte was written.
    bool write(const void* buffer, u32 size, u32* writtenCount) override;
    void close() override;
    u64 getLength() const override;
    u64 seek(s64 offset, u16 mode) override;

    bool isOpen() const { return m_fd >= 0; }
    // Removes the file of the path under the root (links refused as by open).
    static bool remove(const String8& root, const Path& path);
    const String8& getRootDirectory() const { return m_root; }

private:
    String8 m_root;
    int m_fd = -1;
    u64 m_position = 0;
};

} // namespace QAN
