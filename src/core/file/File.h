#pragma once

#include "core/Types.h"

namespace QAN
{

class Path;
class URL;

// Open mode bits.
// Create the file when it does not exist; a persistent read-write file also
// rewinds both of its positions.
constexpr u32 FILE_ACCESS_CREATE = 0x1;
constexpr u32 FILE_ACCESS_READ = 0x2;
// Open for writing; a file created so gets owner read and write rights
// instead of owner read only.
constexpr u32 FILE_ACCESS_WRITE = 0x4;
// With FILE_ACCESS_CREATE: the file must not exist yet (nothing planted
// under its name is ever opened).
constexpr u32 FILE_ACCESS_EXCLUSIVE = 0x10;

// Open attribute: the internal-storage file lives in the temporary folder.
constexpr u32 FILE_ATTR_TEMP = 0x8;

// Each implementation states how it reads the offset of each mode.
enum SeekMode : u16
{
    SEEKMODE_BEGIN = 0,
    SEEKMODE_CURRENT = 1,
    SEEKMODE_END = 2,
};

// File operations told to the result hook.
enum FileOperation : u32
{
    FileOp_Write = 0,
    FileOp_Read = 1,
    FileOp_GetInfo = 2,
    FileOp_Open = 3,
    FileOp_Rename = 4,
    FileOp_Delete = 5,
};

// The one interface every byte of the engine is read or written through:
// console storage, bundle entries, HTTP and in-memory files implement it,
// and the file manager hands them out. Operations answer with booleans,
// counts or null; nothing throws.
class File
{
public:
    // Called with the operation and the platform's raw result; its answer
    // replaces the result (the system-message layer may wait there until the
    // player fixed the problem, then answer again).
    using OnFileOperationResultCallback = int (*)(FileOperation operation, int result);

    File();
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual bool open(const Path& path, u32 mode, u32 attributes);
    virtual bool open(const URL& url, u32 mode, u32 attributes);
    virtual u64 getLastTimeWriteAccess();
    virtual bool read(void* buffer, u32 size, u32* readCount) = 0;
    // The counted read's answer, the count dropped.
    virtual bool read(void* buffer, u32 size);
    // Default: true, nothing written (the count, when asked, is 0).
    virtual bool write(const void* buffer, u32 size, u32* writtenCount);
    // The counted write's answer, the count dropped.
    virtual bool write(const void* buffer, u32 size);
    virtual void close();
    virtual u64 getLength() const = 0;
    // Bytes that can be read now; the whole length by default.
    virtual u64 getAvailableLength() const;
    // Answers the new position.
    virtual u64 seek(s64 offset, u16 mode) = 0;
    // The platform's file record, null by default.
    virtual void* getHandle();

    // ---- file cache bits (the rest of the word belongs to implementations)
    bool isCached() const { return (m_cacheBits & CachedBit) != 0; }
    bool isLockedInCache() const { return (m_cacheBits & LockedInCacheBit) != 0; }
    void setCached(int cached);
    void setLockInCache(int locked);

    // ---- whole-file helpers, acting on this object
    // Opens the path for reading and reads it into a new buffer: 32-byte
    // aligned and rounded up to a multiple of 32 bytes (disc transfers need
    // both), category mId_FileSystem, allocated with memoryFlag pushed on the
    // calling thread's heap-choice stack. The bytes behind the content are
    // zero and `size` is the true length. False for a missing, empty or
    // unreadable file; once allocated, the buffer is the caller's in every
    // case and goes back through Memory::alignedFree.
    bool fileToBuffer(const Path& path, void*& buffer, u32& size, u32 attributes, u32 memoryFlag);
    // Creates or opens the path for writing and writes the bytes; the
    // write's result.
    bool bufferToFile(const Path& path, const void* buffer, u32 size, u32 attributes);

    // ---- result hook (one for the program; runs on the operating thread)
    // Installs the callback (null removes it) and answers the previous one.
    static OnFileOperationResultCallback setOnFileOperationResultCallback(OnFileOperationResultCallback callback);
    // result unchanged without a callback, else the callback's answer.
    static int callOnResultCallback(int result, FileOperation operation);

protected:
    static constexpr u32 CachedBit = 0x80000000u;
    static constexpr u32 LockedInCacheBit = 0x40000000u;
    // The two cache bits on top; the other 30 bits are the implementation's.
    u32 m_cacheBits = 0;
};

} // namespace QAN
