#pragma once

#include "core/Types.h"
#include "core/file/File.h"

namespace QAN
{

class Path;
class String8;

// The platform file the file manager opens for everything not found in a
// data bundle. At open it picks its back end: a downloaded-content file when
// the path belongs to an enumerated content package, else a disc file. On
// this platform writes reach nothing (the disc and the packages are
// read-only). One object is used by one thread at a time.
class hwFile : public File
{
public:
    // Answers true, with the path inside the package and the content index,
    // when the path names a file of an enumerated downloaded content. The
    // file manager installs its own at creation (a lower layer cannot call
    // it directly) and removes it (null) when destroyed.
    using PrepareDownloadContentFileFunction = bool (*)(const Path& path, String8& contentPath, u32* contentIndex);

    hwFile();
    ~hwFile() override;

    using File::open;
    bool open(const Path& path, u32 mode, u32 attributes) override;
    void close() override;
    // Without a back end: false, 0 and (void*)-1; otherwise forwarded.
    bool read(void* buffer, u32 size, u32* readCount) override;
    bool read(void* buffer, u32 size) override;
    bool write(const void* buffer, u32 size, u32* writtenCount) override;
    bool write(const void* buffer, u32 size) override;
    u64 getLength() const override;
    u64 seek(s64 offset, u16 mode) override;
    void* getHandle() override;

    // The back end chosen by the last open, null before it.
    File* getImpl() const { return m_impl; }

    // True when the path is a file or folder on the disc (downloaded content
    // and bundles are not looked at); the answer goes through the result
    // hook as FileOp_GetInfo.
    static bool exists(const Path& path);
    // True when `blocks` internal-storage blocks and `inodes` entries more
    // would fit; `answer` (optional) gets the library's bits of what would
    // run short.
    static bool checkAvailableSpace(u32 blocks, u32 inodes, u32* answer);
    // The title's home folder in internal storage, remembered after the
    // first successful query; empty while there is none.
    static String8 getNANDHomeDir();

    static PrepareDownloadContentFileFunction setPrepareDownloadContentFileFunction(PrepareDownloadContentFileFunction function);

private:
    File* m_impl = nullptr;
};

} // namespace QAN
