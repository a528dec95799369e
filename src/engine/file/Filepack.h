#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/file/Path.h"

namespace QAN
{

class BundleFile;

// One member of a bundle seen as a File. A plain member reads in place from
// its bundle; a compressed one holds its bytes in memory (inflated, or still
// stored for the decompression worker). While it lives its bundle stays.
// Every read of bundle bytes runs under the file manager's file access lock.
class Filepack : public File
{
public:
    // Registers itself with the bundle; `compressedSize` is 0 for a plain file.
    Filepack(BundleFile* bundle, u64 globalPosition, u32 length, u32 compressedSize, const Path& path);
    ~Filepack() override;

    using File::open;
    bool open(const Path&, u32, u32) override { return false; }
    u64 getLastTimeWriteAccess() override { return 0; }
    // Reads at most the bytes left; the count says how many came. False when
    // the bundle delivered fewer bytes than asked (nothing stale is passed
    // off as data).
    bool read(void* buffer, u32 size, u32* readCount) override;
    // True only when all `size` bytes were read.
    bool read(void* buffer, u32 size) override;
    bool write(const void*, u32, u32* writtenCount) override;
    bool write(const void*, u32) override { return true; }
    void close() override {}
    u64 getLength() const override { return m_Length; }
    // BEGIN sets, CURRENT adds, other origins keep the position; the result
    // stays within [0, length].
    u64 seek(s64 offset, u16 mode) override;

    // Reads the stored bytes of the member (from its start) into `buffer`,
    // which holds at least `size` bytes; false on a short read.
    bool readFromCompressed(u8* buffer, u32 size, u32 unused);
    // Inflates the stored bytes held in memory. False, and the file left as
    // it was, when they do not inflate to exactly the file's length.
    bool uncompress();
    // Takes ownership of a buffer of getFileSize() bytes.
    void setBuffer(u8* buffer) { m_pBuffer = buffer; }

    // Memory the file cache counts: the stored size until inflated.
    u32 getFileSize() const { return m_compressedSize ? m_compressedSize : m_Length; }
    u32 getCompressedSize() const { return m_compressedSize; }
    bool hasBuffer() const { return m_pBuffer != nullptr; }
    using File::setCached;
    void setCached() { File::setCached(1); }
    BundleFile* getBundle() const { return m_BundleParent; }
    const Path& getPath() const { return m_filename; }
    u64 getGlobalPositionOnFile() const { return m_globalPositionOnFile; }
    u64 getPosition() const { return m_CurrentPosition; }

private:
    bool readLocked(void* buffer, u32 size, u32& count);

    u32 m_filePackId = 0;
    u32 m_compressedSize;
    u32 m_Length;
    u64 m_CurrentPosition = 0;
    u64 m_globalPositionOnFile;
    u8* m_pBuffer = nullptr;
    BundleFile* m_BundleParent;
    Path m_filename;
};

} // namespace QAN
