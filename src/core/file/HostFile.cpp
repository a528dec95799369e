/*
 * Reads and writes regular files below a root directory through POSIX descriptors. Both open and
 * remove first let walkToParent reach the parent directory, then act on the last name relative to
 * that open descriptor instead of handing the whole text to the system. Once open, the object
 * passes its own position to pread and pwrite, so the descriptor's offset plays no part. A
 * descriptor of -1 means closed, and reads, writes and seeks check for it.
 */
#include "core/file/HostFile.h"

#include "core/Log.h"
#include "core/file/Path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QAN
{

namespace
{
// Closes a directory descriptor met while walking down from the root.
class DirectoryHandle
{
public:
    explicit DirectoryHandle(int fd) : m_fd(fd) {}
    ~DirectoryHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool isUnsafeComponent(const char* begin, size_t length)
{
    return (length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.');
}


// Walks from the root to the directory holding the path's last name, one
// directory at a time and refusing links, so that neither "..", an absolute
// text nor a link leads out of the root. The directory stays open in
// `directory` and the last name is left in `component`.
bool walkToParent(const String8& root, const Path& path, u32 attributes, DirectoryHandle& directory,
                  char (&component)[Path::BufferSize])
{
    // A path that climbed above its start has lost its text, so it names no file.
    if (root.isEmpty() || (path.getFlags() & Path::FLAG_RELATIVE_INVALID))
        return false;

    String8 text = (attributes & FILE_ATTR_TEMP) ? String8("tmp/") : String8();
    text += path.toString8();
    text.replace('\\', '/');

    // The root is opened without O_NOFOLLOW, so it may itself be a link; the names below it may
    // not.
    directory.reset(::open(root.cStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
    {
        QAN_LOG_ERROR_ONCE("HostFile: cannot open the storage root %s", root.cStr());
        return false;
    }

    // A trailing slash names a directory, never a file.
    if (text.isEmpty() || text[text.getLen() - 1] == '/')
        return false;
    const char* cursor = text.cStr();
    for (;;)
    {
        // Leading and repeated slashes are skipped, so "/save/a.bin" means save, then a.bin, below
        // the root.
        while (*cursor == '/')
            ++cursor;
        const char* end = std::strchr(cursor, '/');
        const size_t length = end ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
        if (length == 0 || length >= sizeof(component) || isUnsafeComponent(cursor, length))
            return false;
        std::memcpy(component, cursor, length);
        component[length] = 0;
        // The last name is left unopened, because the caller decides whether to open or unlink it.
        if (!end)
            return true;
        // The argument is evaluated before reset runs, so the parent is still open for openat and
        // is closed only afterwards.
        directory.reset(::openat(directory.get(), component, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (directory.get() < 0)
            return false;
        cursor = end;
    }
}
} // namespace

HostFile::HostFile(const String8& rootDirectory) : m_root(rootDirectory) {}

HostFile::~HostFile() { close(); }

bool HostFile::remove(const String8& root, const Path& path)
{
    DirectoryHandle directory(-1);
    char component[Path::BufferSize];
    // Without flags unlinkat fails on a directory, and a link as the last name is removed itself,
    // not its target. The attributes are 0, so a file opened with FILE_ATTR_TEMP needs "tmp/" in
    // the path given here.
    return walkToParent(root, path, 0, directory, component) && ::unlinkat(directory.get(), component, 0) == 0;
}

bool HostFile::open(const Path& path, u32 mode, u32 attributes)
{
    // Closing first means a failed open leaves the object closed, not still on the previous file.
    close();
    DirectoryHandle directory(-1);
    char component[Path::BufferSize];
    if (!walkToParent(m_root, path, attributes, directory, component))
        return false;

    // walkToParent does not open the last name, so links there are refused by this flag.
    int flags = O_NOFOLLOW | O_CLOEXEC;
    if ((mode & FILE_ACCESS_WRITE) && (mode & FILE_ACCESS_READ))
        flags |= O_RDWR;
    else if (mode & FILE_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (mode & FILE_ACCESS_CREATE)
        flags |= O_CREAT;
    // O_EXCL is defined only together with O_CREAT, so both bits are required.
    if ((mode & FILE_ACCESS_CREATE) && (mode & FILE_ACCESS_EXCLUSIVE))
        flags |= O_EXCL;
    const mode_t rights = (mode & FILE_ACCESS_WRITE) ? (S_IRUSR | S_IWUSR) : S_IRUSR;
    const int fd = ::openat(directory.get(), component, flags, rights);
    if (fd < 0)
        return false;
    struct stat info;
    // The check runs on the open descriptor, so it describes the very file that will be used. It
    // is needed because a directory can be opened for reading too.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_position = 0;
    return true;
}

bool HostFile::read(void* buffer, u32 size, u32* readCount)
{
    u32 done = 0;
    bool ok = isOpen() && (buffer || size == 0);
    while (ok && done < size)
    {
        // pread may deliver less than asked, so the loop continues from what is done: 100 bytes
        // may come as 60, then 40.
        const ssize_t got = ::pread(m_fd, static_cast<u8*>(buffer) + done, size - done,
                                    static_cast<off_t>(m_position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        // Zero bytes is the end of the file and leaves ok true with a short count; an error also
        // keeps the bytes already read.
        if (got <= 0)
            break;
        done += static_cast<u32>(got);
    }
    m_position += done;
    if (readCount)
        *readCount = done;
    return ok;
}

bool HostFile::write(const void* buffer, u32 size, u32* writtenCount)
{
    u32 done = 0;
    bool ok = isOpen() && (buffer || size == 0);
    while (ok && done < size)
    {
        const ssize_t put = ::pwrite(m_fd, static_cast<const u8*>(buffer) + done, size - done,
                                     static_cast<off_t>(m_position + done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, since retrying it could loop forever.
        if (put <= 0)
        {
            ok = false;
            break;
        }
        done += static_cast<u32>(put);
    }
    // The position moves by the bytes that went out even after an error, so it agrees with the
    // count.
    m_position += done;
    if (writtenCount)
        *writtenCount = done;
    return ok;
}

void HostFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 keeps a later close, such as the destructor's, from closing a number the
    // system has since given to another file.
    m_fd = -1;
    m_position = 0;
}

u64 HostFile::getLength() const
{
    struct stat info;
    // The size is asked of the system each time because writes can lengthen the file.
    if (!isOpen() || ::fstat(m_fd, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<u64>(info.st_size);
}

u64 HostFile::seek(s64 offset, u16 mode)
{
    if (!isOpen())
        return 0;
    const s64 length = static_cast<s64>(getLength());
    s64 target = 0;
    bool overflow = false;
    switch (mode)
    {
    case SEEKMODE_BEGIN:
        target = offset;
        break;
    case SEEKMODE_CURRENT:
        // An overflowing sum ends at the limit it was heading for: the start for a negative
        // offset, the length for a positive one.
        overflow = __builtin_add_overflow(static_cast<s64>(m_position), offset, &target);
        if (overflow)
            target = offset < 0 ? 0 : length;
        break;
    case SEEKMODE_END:
        // The offset counts backwards, so with length 100 an offset of 30 gives 70, and a hugely
        // negative one ends at the length.
        overflow = __builtin_sub_overflow(length, offset, &target);
        if (overflow)
            target = offset < 0 ? length : 0;
        break;
    default:
        return m_position;
    }
    target = target < 0 ? 0 : (target > length ? length : target);
    m_position = static_cast<u64>(target);
    return m_position;
}

} // namespace QAN
