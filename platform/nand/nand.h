#pragma once

// Host stand-in for the console's internal-memory file system. Internal
// memory is the directory "nand" under the save root given at start-up; the
// title's home directory, "/tmp" and every other console path live below it.
// Until start-up (and after shutdown) there is no internal memory: every path
// operation answers Result_NotFound.
//
// Console paths: a leading '/' is the root of internal memory, anything else
// is relative to the title's home directory (an empty path names the home
// directory itself where a directory is asked for). Names are at most MAX_NAME
// printable ASCII bytes and may not start with '.' (the host keeps its
// temporaries there); the whole absolute path is shorter than MAX_PATH. ".."
// names (Result_AccessDenied), NUL bytes, backslashes and over-long names
// (Result_Invalid) are refused, and links are never followed
// (Result_AccessDenied), so nothing outside the root is touched.
//
// A file opened with write access is written into a temporary copy in its
// own directory; close makes the copy durable (fsync), renames it over the
// file and syncs the directory. A crash or power cut before that leaves the
// old file whole; after it, the new one. Readers that opened the file earlier
// keep reading the old bytes. The replaced bytes stay as a hidden copy beside
// the file (openPrevious), the last good version should the new one be found
// damaged later.

#include "core/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nand
{

// The console's results: 0 or a count for success, these for failure.
enum Result : s32
{
    Result_Ok = 0,
    Result_AccessDenied = -1,
    Result_Busy = -3,           // the file is being written through another handle, or an async call runs
    Result_Corrupt = -4,        // the file system itself is damaged
    Result_MediaError = -5,     // the data could not be read back intact
    Result_Exists = -6,
    Result_Invalid = -8,        // bad name, argument or position
    Result_NoSpace = -9,        // no file-system blocks left
    Result_TooManyOpen = -10,   // MAX_OPEN_FILES reached
    Result_TooManyFiles = -11,  // no file entries (inodes) left
    Result_NotFound = -12,
    Result_AuthenticationFailed = -15,  // the data was altered since it was written
    Result_Unknown = -64,
    Result_Fatal = -128,
};

enum Type : u8
{
    Type_File = 1,
    Type_Directory = 2,
};

// Permission bits of create and createDir. Owner read is always granted on
// the host; owner write decides whether a file may be opened for writing.
enum Permission : u8
{
    Permission_OtherRead = 0x01,
    Permission_OtherWrite = 0x02,
    Permission_GroupRead = 0x04,
    Permission_GroupWrite = 0x08,
    Permission_OwnerRead = 0x10,
    Permission_OwnerWrite = 0x20,
};

enum Access : u8
{
    Access_Read = 1,
    Access_Write = 2,
    Access_ReadWrite = 3,
};

enum SeekOrigin : s32
{
    Seek_Set = 0,
    Seek_Current = 1,
    Seek_End = 2,
};

// Bits of check()'s answer: what would run short.
enum CheckAnswer : u32
{
    Check_HomeBlocks = 0x1,
    Check_HomeInodes = 0x2,
    Check_SystemBlocks = 0x4,
    Check_SystemInodes = 0x8,
};

// Points where a fault can be injected.
enum Fault
{
    Fault_Create,
    Fault_Open,
    Fault_Read,
    Fault_Write,
    Fault_Commit,  // in close, after the temporary copy is durable, before the rename
    Fault_Count,
};

inline constexpr u32 FS_BLOCK_SIZE = 16384;
inline constexpr u32 FS_BLOCKS_PER_CONSOLE_BLOCK = 8;
inline constexpr u32 MAX_NAME = 12;
inline constexpr u32 MAX_PATH = 64;  // with the terminating zero
inline constexpr u32 MAX_OPEN_FILES = 15;
inline constexpr u32 BANNER_HEADER_SIZE = 160;
inline constexpr u64 UNLIMITED_BYTES = ~0ull;
inline constexpr u32 UNLIMITED_FILES = ~0u;

struct OpenFile;

// One open file. Owned by the caller; destroying it closes the file.
struct FileInfo
{
    FileInfo();
    ~FileInfo();
    FileInfo(const FileInfo&) = delete;
    FileInfo& operator=(const FileInfo&) = delete;

    std::shared_ptr<OpenFile> impl;
};

// Handed back to the completion of an asynchronous call.
struct CommandBlock
{
    void* userData = nullptr;
};

// Runs on the internal-memory worker thread with the call's answer.
using Callback = void (*)(s32 result, CommandBlock* block);

// ------------------------------------------------------------- set-up
// Mounts "<saveRoot>/nand" (created when missing) for the title with the
// four-character game code: creates its home directory, empties "/tmp" (the
// console clears it at boot), drops temporaries a crash left behind, and
// counts what is stored for the quota.
Result init(const char* saveRoot, std::string_view gameCode);
// Runs the queued asynchronous calls, stops the worker, unmounts. Files still
// open keep working until closed.
void shutdown();
bool isMounted();
// "/title/00010000/<game code in lower-case hex>/data".
Result getHomeDir(std::string& path);

// ------------------------------------------------------------- files
// Creates an empty file with the permission bits; Result_Exists when the name
// is taken. The attributes are accepted and not used.
Result create(std::string_view path, u8 permission, u8 attributes);
// Creates a directory; Result_Exists when the name is taken.
Result createDir(std::string_view path, u8 permission, u8 attributes);
// Opens an existing file with Access_Read, Access_Write or both.
// Result_AccessDenied for write access to a file without owner write,
// Result_Busy while another handle writes it, Result_Invalid for a directory
// or a record already open.
Result open(std::string_view path, FileInfo& file, u8 access);
// Opens, for reading, the copy of the file that its last commit replaced
// (kept on the host beside it); Result_NotFound when no commit replaced one.
Result openPrevious(std::string_view path, FileInfo& file);
// Closes; for a written file commits it as described above. Result_Invalid
// for a record that is not open. The record is closed whatever the answer.
Result close(FileInfo& file);
// Closes without committing: the file keeps the bytes it had before it was
// opened (for a write that failed part-way). Waits for an asynchronous call
// like close.
Result discard(FileInfo& file);
// Bytes read at the file position (short at the end, 0 past it) or a Result.
s32 read(FileInfo& file, void* buffer, u32 size);
// Bytes written at the file position (all of them) or a Result; the file
// grows as needed. Result_NoSpace when the quota or the host is full.
s32 write(FileInfo& file, const void* buffer, u32 size);
// The new position, or Result_Invalid for one before 0 or past the end.
s32 seek(FileInfo& file, s32 offset, s32 origin);
Result getLength(const FileInfo& file, u32& length);
// read and write on the worker thread; the callback gets their answer. A
// handle takes one asynchronous call at a time (Result_Busy otherwise) and
// closing it waits for the call to end.
Result readAsync(FileInfo& file, void* buffer, u32 size, Callback callback, CommandBlock* block);
Result writeAsync(FileInfo& file, const void* buffer, u32 size, Callback callback, CommandBlock* block);

// ------------------------------------------------------------- names
// Deletes a file, or a directory with everything in it. Result_Busy while the
// file is open for writing.
Result remove(std::string_view path);
// Moves a file or directory into the directory destDir, keeping its name; a
// file already there under that name is replaced atomically (a directory
// there answers Result_Exists).
Result move(std::string_view path, std::string_view destDir);
Result getType(std::string_view path, u8& type);
// Names in a directory, sorted; host temporaries are not listed.
Result listDir(std::string_view path, std::vector<std::string>& names);

// ------------------------------------------------------------- space
// Whether `fsBlocks` more file-system blocks and `inodes` more entries would
// fit: Result_Ok and the CheckAnswer bits of what would not (0: room).
// Without internal memory nothing fits.
Result check(u32 fsBlocks, u32 inodes, u32& answer);
// Free file-system blocks and entries left.
Result getFreeSpace(u32& fsBlocks, u32& inodes);
// The console shows its own screen for damaged internal memory when this is
// on; the host writes one line to stderr for each such result instead.
void setAutoErrorMessaging(bool enabled);

// Fills the 160-byte header of a save banner, all words big-endian: bytes 0-3
// the signature "QKBN", 4-7 the flags, 8-9 the icon speeds (0 here), 10-31
// zero, 32-95 the title and 96-159 the subtitle as UTF-16 (each cut to 31
// characters and zero-terminated).
void initBanner(u8* header, u32 flags, std::u16string_view title, std::u16string_view subtitle);

// ------------------------------------------------------------- host, tests
// Limits internal memory to `bytes` (whole file-system blocks) and `files`
// entries, counting everything stored below its root. Unlimited by default.
void setQuota(u64 bytes, u32 files);
// The next `count` calls reaching the fault point answer `result` instead.
// Fault_Commit keeps the temporary copy on the host as a crash would.
void injectFault(Fault point, u32 count, Result result);
// The next `count` writes each take at least `milliseconds` (a slow chip)
// before their bytes land.
void slowNextWrites(u32 count, u32 milliseconds);
// The next write lands only its first `bytes` bytes (in the file's
// temporary copy), then answers `result`, or the short count when `result`
// is Result_Ok.
void failNextWriteAfter(u32 bytes, Result result);
void clearFaults();

} // namespace nand
