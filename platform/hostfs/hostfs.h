#pragma once

// Confined host file access shared by the storage stand-ins (disc, internal
// memory, downloaded contents). Each stand-in owns a root directory; console
// paths are split into names here and walked one directory at a time with
// links never followed, so no console path can reach a host file outside its
// root. Answers are errno values (0 for success) so each stand-in maps them to
// its own console result codes.

#include "core/Types.h"
#include "platform/hostfs/UniqueFd.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace hostfs
{

struct PathRules
{
    u32 maxName = 255;            // bytes of one name
    u32 maxLength = 1023;         // bytes of the whole text
    bool asciiOnly = false;       // refuse bytes of 0x80 and above
    bool refuseDotNames = false;  // refuse names starting with '.' (host-side temporaries)
};

enum PathError
{
    PathError_None = 0,
    PathError_Empty,    // no name at all (only a root is not a file)
    PathError_Nul,      // a NUL byte inside the text
    PathError_Parent,   // a ".." name: refused even when it would stay inside
    PathError_TooLong,  // the text or one name is over the limit
    PathError_BadByte,  // control byte, backslash, non-ASCII where refused, or a dot name
};

// Splits a console path into its names. A leading '/' makes it absolute
// (*absolute set when given); empty and "." names are dropped. The views point
// into `path`. `names` is cleared first.
PathError splitPath(std::string_view path, const PathRules& rules, std::vector<std::string_view>& names,
                    bool* absolute = nullptr);

// Opens (or, with create, first creates) a host directory given by the user:
// the root itself may be a link, what lies below it is walked without links.
int openRootDirectory(const char* hostPath, bool create, UniqueFd& out);

// Opens the directory reached from `base` through the names (none: a
// duplicate of base). A link on the way answers ELOOP, a file ENOTDIR.
int openDirectory(int base, const std::string_view* names, size_t count, UniqueFd& out);
// The same, creating each missing directory with `mode` (created counts them).
int makeDirectories(int base, const std::string_view* names, size_t count, unsigned mode, u32* created = nullptr);

// openat of one name inside `dir`, never following a link (ELOOP).
int openAt(int dir, std::string_view name, int flags, unsigned mode, UniqueFd& out);
// lstat of one name inside `dir`.
int statAt(int dir, std::string_view name, struct stat& st);
int makeDirectoryAt(int dir, std::string_view name, unsigned mode);
int unlinkAt(int dir, std::string_view name);
// Atomic replacement of `to` by `from` (both names inside their directories).
int renameAt(int fromDir, std::string_view from, int toDir, std::string_view to);
// Makes a rename or creation inside the directory durable.
int syncDirectory(int dir);

// Finds the entry of `dir` named `name` when ASCII case is ignored: the exact
// name when it exists, else the first match in byte order. 0 with the host
// name in `actual`, or ENOENT.
int findNameIgnoringCase(int dir, std::string_view name, std::string& actual);

struct TreeUsage
{
    u64 files = 0;
    u64 directories = 0;
    u64 blocks = 0;  // per file, its length rounded up to the block size
};
// Removes a file, link or whole directory tree named inside `dir` (links are
// removed, never followed); what went is added to *removed when given.
int removeTree(int dir, std::string_view name, u64 blockSize, TreeUsage* removed = nullptr);
// Adds up what lies below `dir`, skipping names for which skip() is true.
int measureTree(int dir, u64 blockSize, bool (*skip)(const char* name), TreeUsage& usage);
// Names in `dir` except "." and "..", sorted.
int listNames(int dir, std::vector<std::string>& names);

// Opens for reading the regular file reached from `base` through the names
// (the last one is the file); *length its size. Anything but a regular file
// answers EINVAL, one too long for a 32-bit console length EFBIG.
int openRegularFile(int base, const std::string_view* names, size_t count, UniqueFd& out, u32& length);

// The console result a stand-in gives for each kind of host failure.
struct ErrnoResults
{
    s32 ok;
    s32 notFound;     // ENOENT, ENOTDIR
    s32 denied;       // ELOOP (a link on the way), EACCES, EPERM
    s32 readOnly;     // EROFS
    s32 exists;       // EEXIST, ENOTEMPTY
    s32 noSpace;      // ENOSPC, EDQUOT, EFBIG
    s32 tooManyOpen;  // EMFILE, ENFILE
    s32 invalid;      // EINVAL, EISDIR, ENAMETOOLONG
    s32 mediaError;   // EIO
    s32 other;        // anything else
};
s32 resultFromErrno(int error, const ErrnoResults& results);

// pread until `length` bytes or the end of the file; *got the bytes read.
int readFull(int fd, void* buffer, size_t length, u64 offset, size_t& got);
// pwrite of every byte.
int writeFull(int fd, const void* buffer, size_t length, u64 offset);
// Copies the whole of `from` to the start of `to`.
int copyContents(int from, int to);

inline u64 blocksFor(u64 bytes, u64 blockSize) { return (bytes + blockSize - 1) / blockSize; }

} // namespace hostfs
