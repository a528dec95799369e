/*
 * Turns console paths into lists of names and carries out file operations relative to open
 * directory descriptors. A path goes through splitPath first, which is where ".." is turned away;
 * the names then go to openDirectory, makeDirectories or openRegularFile, which step down one
 * directory at a time. The single-name calls check their name through NameBuffer before it reaches
 * the system. Tree removal, measuring and case-blind lookup are built on those calls and on
 * listNames. Failures travel up as errno values, which resultFromErrno turns into a caller's own
 * codes.
 */
#include "platform/hostfs/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hostfs
{

namespace
{

// openat and friends need a terminated name; names never exceed NAME_MAX.
class NameBuffer
{
public:
    explicit NameBuffer(std::string_view name)
    {
        // A '/' would let one name span several directories and escape the step-by-step walk, and
        // a NUL would cut the name short in the system call.
        m_ok = !name.empty() && name.size() <= NAME_MAX && name.find('\0') == std::string_view::npos &&
               name.find('/') == std::string_view::npos;
        if (m_ok)
        {
            std::memcpy(m_text, name.data(), name.size());
            m_text[name.size()] = '\0';
        }
    }
    bool ok() const { return m_ok; }
    const char* c_str() const { return m_text; }

private:
    char m_text[NAME_MAX + 1] = {};
    bool m_ok = false;
};

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isBadByte(unsigned char c, const PathRules& rules)
{
    // The byte has to arrive unsigned: as a signed char, 0x80 and above would be negative and fall
    // under the 0x20 test even where non-ASCII is allowed.
    if (c < 0x20 || c == 0x7F || c == '\\')
        return true;
    return rules.asciiOnly && c >= 0x80;
}

int errnoOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

// Opens a directory below `dir`. O_NOFOLLOW with O_DIRECTORY reports a link as
// ENOTDIR; callers are told ELOOP so a link is not mistaken for a file.
int openDirectoryAt(int dir, const char* name)
{
    const int fd = ::openat(dir, name, DIR_FLAGS);
    if (fd >= 0)
        return fd;
    // Saved because the fstatat below may overwrite errno.
    const int error = errno;
    struct stat st;
    if (error == ENOTDIR && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP;
    else
        errno = error;
    return -1;
}

} // namespace

PathError splitPath(std::string_view path, const PathRules& rules, std::vector<std::string_view>& names,
                    bool* absolute)
{
    names.clear();
    // Set before any check, so the caller gets it even when the path is then refused.
    if (absolute)
        *absolute = !path.empty() && path.front() == '/';
    if (path.find('\0') != std::string_view::npos)
        return PathError_Nul;
    if (path.size() > rules.maxLength)
        return PathError_TooLong;
    size_t pos = 0;
    // pos may equal the size, as after the trailing slash of "a/": the last name is then empty and
    // gets dropped. "a/b" gives "a" at 0 and "b" at 2, then pos becomes 4 and the loop ends.
    while (pos <= path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return PathError_Parent;
        if (name.size() > rules.maxName)
            return PathError_TooLong;
        if (rules.refuseDotNames && name.front() == '.')
            return PathError_BadByte;
        for (const char c : name)
            if (isBadByte(static_cast<unsigned char>(c), rules))
                return PathError_BadByte;
        names.push_back(name);
    }
    // Only here does `names` hold the whole path; after an earlier error return it may hold just
    // the names before the bad one.
    return names.empty() ? PathError_Empty : PathError_None;
}

int openRootDirectory(const char* hostPath, bool create, UniqueFd& out)
{
    out.reset();
    if (!hostPath || !*hostPath)
        return ENOENT;
    if (create)
    {
        // mkdir -p of a path the user gave on the command line.
        std::string partial;
        const std::string_view text(hostPath);
        size_t pos = 0;
        while (pos < text.size())
        {
            // Searching from pos + 1 steps over the slash that ended the last part, and over a
            // leading one: "/a/b" makes "/a", then "/a/b", and never tries an empty path.
            size_t end = text.find('/', pos + 1);
            if (end == std::string_view::npos)
                end = text.size();
            partial.assign(text.substr(0, end));
            pos = end;
            // EEXIST is passed over whatever the entry is; if it is a plain file, the next mkdir
            // or the O_DIRECTORY open below reports it.
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return errno;
        }
    }
    const int fd = ::open(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    out.reset(fd);
    return 0;
}

namespace
{

// Walks from `base` one directory at a time; with `create`, each missing
// directory is first made with `mode` (counted in *created).
int walkDirectories(int base, const std::string_view* names, size_t count, bool create, unsigned mode,
                    u32* created, UniqueFd& out)
{
    // Works on a duplicate so that each step can close the directory it leaves while the caller's
    // `base` stays open. With no names, the duplicate itself is the result.
    UniqueFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return errno;
    for (size_t i = 0; i < count; ++i)
    {
        const NameBuffer name(names[i]);
        if (!name.ok())
            return EINVAL;
        if (create)
        {
            if (::mkdirat(current.get(), name.c_str(), mode) == 0)
            {
                if (created)
                    ++*created;
            }
            else if (errno != EEXIST)
                return errno;
        }
        // An existing entry may be a file or a link, which mkdirat reports as EEXIST just like a
        // directory; this open is what tells them apart and answers ENOTDIR or ELOOP.
        const int next = openDirectoryAt(current.get(), name.c_str());
        if (next < 0)
            return errno;
        // The parent is closed only now, since the openat above needed it.
        current.reset(next);
    }
    out = std::move(current);
    return 0;
}

} // namespace

int openDirectory(int base, const std::string_view* names, size_t count, UniqueFd& out)
{
    out.reset();
    return walkDirectories(base, names, count, false, 0, nullptr, out);
}

int makeDirectories(int base, const std::string_view* names, size_t count, unsigned mode, u32* created)
{
    UniqueFd last;
    return walkDirectories(base, names, count, true, mode, created, last);
}

int openAt(int dir, std::string_view name, int flags, unsigned mode, UniqueFd& out)
{
    out.reset();
    const NameBuffer buffer(name);
    if (!buffer.ok())
        return EINVAL;
    // Directories go through openDirectoryAt to get its ELOOP answer for links; they are opened
    // with DIR_FLAGS, so the caller's other flags and mode play no part there.
    const int fd = (flags & O_DIRECTORY) ? openDirectoryAt(dir, buffer.c_str())
                                         : ::openat(dir, buffer.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    out.reset(fd);
    return 0;
}

int statAt(int dir, std::string_view name, struct stat& st)
{
    const NameBuffer buffer(name);
    if (!buffer.ok())
        return EINVAL;
    return ::fstatat(dir, buffer.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int makeDirectoryAt(int dir, std::string_view name, unsigned mode)
{
    const NameBuffer buffer(name);
    if (!buffer.ok())
        return EINVAL;
    return ::mkdirat(dir, buffer.c_str(), mode) == 0 ? 0 : errno;
}

int unlinkAt(int dir, std::string_view name)
{
    const NameBuffer buffer(name);
    if (!buffer.ok())
        return EINVAL;
    return ::unlinkat(dir, buffer.c_str(), 0) == 0 ? 0 : errno;
}

int renameAt(int fromDir, std::string_view from, int toDir, std::string_view to)
{
    const NameBuffer a(from);
    const NameBuffer b(to);
    if (!a.ok() || !b.ok())
        return EINVAL;
    return ::renameat(fromDir, a.c_str(), toDir, b.c_str()) == 0 ? 0 : errno;
}

int syncDirectory(int dir)
{
    return ::fsync(dir) == 0 ? 0 : errno;
}

int findNameIgnoringCase(int dir, std::string_view name, std::string& actual)
{
    struct stat st;
    // The exact name is tried first, so it wins over a case variant that sorts earlier, and the
    // common case avoids reading the directory.
    if (statAt(dir, name, st) == 0)
    {
        actual.assign(name);
        return 0;
    }
    std::vector<std::string> names;
    if (const int error = listNames(dir, names))
        return error;
    for (const std::string& candidate : names)
    {
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
        {
            const unsigned char a = static_cast<unsigned char>(candidate[k]);
            const unsigned char b = static_cast<unsigned char>(name[k]);
            // Setting bit 0x20 folds case for letters only: 'K' (0x4B) and 'k' (0x6B) both give
            // 0x6B and match. '@' and '`' both give 0x60, which is below 'a', so they stay
            // different.
            same = a == b || ((a | 0x20) == (b | 0x20) && (a | 0x20) >= 'a' && (a | 0x20) <= 'z');
        }
        if (same)
        {
            actual = candidate;
            return 0;
        }
    }
    return ENOENT;
}

int listNames(int dir, std::vector<std::string>& names)
{
    names.clear();
    // Opens the directory afresh instead of using `dir` itself: the stream takes over its
    // descriptor and closes it, and a duplicate would share its read position with the caller's.
    const int fd = ::openat(dir, ".", DIR_FLAGS);
    if (fd < 0)
        return errno;
    DIR* stream = ::fdopendir(fd);
    if (!stream)
    {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // readdir answers null both at the end and on failure, and only errno tells them apart, so it
    // must be 0 before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    // Kept before closedir can change errno. On a read error `names` still holds the entries read
    // so far.
    const int error = errno;
    ::closedir(stream);
    // The order of readdir is up to the file system; sorting makes tree walks repeatable and gives
    // findNameIgnoringCase its first match in byte order.
    std::sort(names.begin(), names.end());
    return error;
}

int removeTree(int dir, std::string_view name, u64 blockSize, TreeUsage* removed)
{
    struct stat st;
    if (const int error = statAt(dir, name, st))
        return error;
    if (S_ISDIR(st.st_mode))
    {
        UniqueFd sub;
        if (const int error = openAt(dir, name, O_RDONLY | O_DIRECTORY, 0, sub))
            return error;
        std::vector<std::string> children;
        if (const int error = listNames(sub.get(), children))
            return error;
        // Children go first because AT_REMOVEDIR takes only an empty directory. The first failure
        // ends the whole removal, with *removed already counting what has gone. Each level keeps
        // its descriptor open during the recursion.
        for (const std::string& child : children)
            if (const int error = removeTree(sub.get(), child, blockSize, removed))
                return error;
        // No ok() test is needed here, as statAt has already accepted the same name.
        const NameBuffer buffer(name);
        if (::unlinkat(dir, buffer.c_str(), AT_REMOVEDIR) != 0)
            return errno;
        if (removed)
            ++removed->directories;
        return 0;
    }
    if (const int error = unlinkAt(dir, name))
        return error;
    // Uses the size taken before the unlink. Links and special files are removed but not counted.
    if (removed && S_ISREG(st.st_mode))
    {
        ++removed->files;
        removed->blocks += blocksFor(static_cast<u64>(st.st_size), blockSize);
    }
    return 0;
}

int measureTree(int dir, u64 blockSize, bool (*skip)(const char* name), TreeUsage& usage)
{
    std::vector<std::string> names;
    if (const int error = listNames(dir, names))
        return error;
    for (const std::string& name : names)
    {
        // Asked at every level, so a skipped directory leaves out everything below it as well.
        if (skip && skip(name.c_str()))
            continue;
        struct stat st;
        if (statAt(dir, name, st) != 0)
            continue; // went away meanwhile
        if (S_ISDIR(st.st_mode))
        {
            ++usage.directories;
            UniqueFd sub;
            if (openAt(dir, name, O_RDONLY | O_DIRECTORY, 0, sub) == 0)
                if (const int error = measureTree(sub.get(), blockSize, skip, usage))
                    return error;
        }
        else if (S_ISREG(st.st_mode))
        {
            ++usage.files;
            // Rounded up file by file: with blocks of 16384, a file of 16385 bytes adds 2, one of
            // 1 byte adds 1 and an empty one none.
            usage.blocks += blocksFor(static_cast<u64>(st.st_size), blockSize);
        }
    }
    return 0;
}

namespace
{

// Repeats a positioned transfer until `length` bytes went, retrying
// interrupted calls. A call that moves nothing is the end of the file for a
// read and a failure for a write.
template <typename Step>
int transferFull(Step step, size_t length, bool nothingEnds, size_t& done)
{
    done = 0;
    while (done < length)
    {
        // The step gets the bytes already moved and shifts both buffer and file offset by them, so
        // a short transfer continues where it stopped.
        const ssize_t n = step(done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return nothingEnds ? 0 : errnoOr(EIO);
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int readFull(int fd, void* buffer, size_t length, u64 offset, size_t& got)
{
    auto* bytes = static_cast<u8*>(buffer);
    // A file that ends early is a success with `got` below `length`, so callers that need every
    // byte must compare the two.
    return transferFull(
        [&](size_t done) { return ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done)); },
        length, true, got);
}

int writeFull(int fd, const void* buffer, size_t length, u64 offset)
{
    const auto* bytes = static_cast<const u8*>(buffer);
    size_t done = 0;
    return transferFull(
        [&](size_t sent) { return ::pwrite(fd, bytes + sent, length - sent, static_cast<off_t>(offset + sent)); },
        length, false, done);
}

int openRegularFile(int base, const std::string_view* names, size_t count, UniqueFd& out, u32& length)
{
    out.reset();
    // Without this, count - 1 below would wrap round to a huge value.
    if (count == 0)
        return EINVAL;
    UniqueFd dir;
    if (const int error = openDirectory(base, names, count - 1, dir))
        return error;
    UniqueFd file;
    if (const int error = openAt(dir.get(), names[count - 1], O_RDONLY, 0, file))
        return error;
    struct stat st;
    // Type and size are taken from the open descriptor, so they belong to the file handed out even
    // if the name is replaced meanwhile.
    if (::fstat(file.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (static_cast<u64>(st.st_size) > 0xFFFFFFFFull)
        return EFBIG;
    // `length` and `out` are set only after every check has passed; on failure `out` is empty and
    // `length` is unchanged.
    length = static_cast<u32>(st.st_size);
    out = std::move(file);
    return 0;
}

s32 resultFromErrno(int error, const ErrnoResults& results)
{
    switch (error)
    {
    // Several errno values share one result, so the console code cannot be turned back into the
    // host error.
    case 0:
        return results.ok;
    case ENOENT:
    case ENOTDIR:
        return results.notFound;
    case ELOOP:
    case EACCES:
    case EPERM:
        return results.denied;
    case EROFS:
        return results.readOnly;
    case EEXIST:
    case ENOTEMPTY:
        return results.exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return results.noSpace;
    case EMFILE:
    case ENFILE:
        return results.tooManyOpen;
    case EINVAL:
    case EISDIR:
    case ENAMETOOLONG:
        return results.invalid;
    case EIO:
        return results.mediaError;
    default:
        return results.other;
    }
}

int copyContents(int from, int to)
{
    u8 buffer[16384];
    u64 offset = 0;
    for (;;)
    {
        // A copy of 40000 bytes reads 16384, 16384 and 7232, then 0, which ends the loop. Both
        // sides use explicit offsets, so neither descriptor's own file position matters or moves.
        size_t got = 0;
        if (const int error = readFull(from, buffer, sizeof(buffer), offset, got))
            return error;
        if (got == 0)
            return 0;
        if (const int error = writeFull(to, buffer, got, offset))
            return error;
        offset += got;
    }
}

} // namespace hostfs
