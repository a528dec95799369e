/*
 * Keeps a console's internal memory as a directory tree on the host, with a block and file quota
 * and one mutex over the shared bookkeeping. The free functions at the end forward to a single
 * store, which resolves a path to an opened parent directory and works from there by name. A
 * writable handle edits a temporary copy, and closing it syncs that copy and renames it over the
 * file, so readers see the old bytes until the commit. Asynchronous calls queue tasks for a
 * worker, which runs the same read and write code and then the callback. Until init succeeds, path
 * calls answer Result_NotFound.
 */
#include "platform/nand/nand.h"

#include "platform/hostfs/AsyncWorker.h"
#include "platform/os/work.h"
#include "platform/hostfs/FaultPlans.h"
#include "platform/hostfs/hostfs.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <chrono>

namespace nand
{

namespace
{
// Host temporaries start with this; console names cannot start with '.'.
constexpr char SHADOW_PREFIX[] = ".qk~";
// The copy a commit replaced, kept beside the file (not swept, not counted,
// not listed): the last good version when the new one turns out damaged.
constexpr char PREVIOUS_PREFIX[] = ".qkprev~";
constexpr char ROOT_DIRECTORY[] = "nand";
constexpr char TITLE_HIGH[] = "00010000";
} // namespace

// The state behind one open handle. Queued tasks share ownership of it, so it outlives the
// FileInfo while a call is still waiting. The fields from position to dirty are used without the
// mutex; what protects them during an asynchronous call is the pending flag, which makes read,
// write and seek answer Result_Busy.
struct OpenFile
{
    hostfs::UniqueFd fd;   // the file itself, or its temporary copy with write access
    hostfs::UniqueFd dir;  // directory holding it, for the commit
    std::string name;
    std::string shadowName;  // empty without write access
    // Device and inode of the file as it was opened, not of the temporary copy. For a writable
    // handle this is its entry in m_writers until close.
    std::pair<dev_t, ino_t> key{};
    u8 access = 0;
    u32 position = 0;
    u32 length = 0;
    // Length at open time. Quota charges are worked out against it, because those blocks are
    // already counted in m_usedBlocks.
    u32 originalLength = 0;
    u64 reservedBlocks = 0;  // blocks beyond the original's, held against the quota
    bool dirty = false;
    // Guarded by the store's mutex: an asynchronous call runs / its callback runs.
    bool pending = false;
    // Set from the moment pending clears until the callback returns; close waits for both flags to
    // drop.
    bool callbackRunning = false;
};

FileInfo::FileInfo() = default;

// Dropping an open handle commits its changes just as close does, and the result is lost. Use
// discard first when the changes must not reach the file.
FileInfo::~FileInfo()
{
    if (impl)
        close(*this);
}

namespace
{

// Refusing names that start with a dot keeps console paths from reaching the temporaries and kept
// copies that lie in the same directories.
hostfs::PathRules nandPathRules()
{
    hostfs::PathRules rules;
    rules.maxName = MAX_NAME;
    rules.maxLength = MAX_PATH - 1;
    rules.asciiOnly = true;
    rules.refuseDotNames = true;
    return rules;
}

// An error of 0 maps to Result_Ok, so callers can pass a host call's return value straight
// through. The "if (const Result result = ...)" tests in this code also rely on Result_Ok being
// zero.
Result fromErrno(int error)
{
    static constexpr hostfs::ErrnoResults RESULTS = {
        .ok = Result_Ok,
        .notFound = Result_NotFound,
        .denied = Result_AccessDenied,
        .readOnly = Result_AccessDenied,
        .exists = Result_Exists,
        .noSpace = Result_NoSpace,
        .tooManyOpen = Result_TooManyOpen,
        .invalid = Result_Invalid,
        .mediaError = Result_MediaError,
        .other = Result_Unknown,
    };
    return static_cast<Result>(hostfs::resultFromErrno(error, RESULTS));
}

Result fromPathError(hostfs::PathError error)
{
    return error == hostfs::PathError_Parent ? Result_AccessDenied : Result_Invalid;
}

// An empty name is not a host name: its first character is the terminator.
bool isHostName(const char* name)
{
    return name[0] == '.';
}

// Owner read is set whatever the permission says, because open needs to read the file even for
// write access, to copy it. Owner write matters later too: open refuses write access without it.
// For example, owner write plus group read gives 0400 + 0200 + 0040 = 0640, before the process
// umask.
unsigned hostMode(u8 permission)
{
    unsigned mode = S_IRUSR;
    if (permission & Permission_OwnerWrite)
        mode |= S_IWUSR;
    if (permission & Permission_GroupRead)
        mode |= S_IRGRP;
    if (permission & Permission_GroupWrite)
        mode |= S_IWGRP;
    if (permission & Permission_OtherRead)
        mode |= S_IROTH;
    if (permission & Permission_OtherWrite)
        mode |= S_IWOTH;
    return mode;
}

// Deletes the temporaries a crash left in the tree.
void sweepShadows(int dir)
{
    std::vector<std::string> names;
    if (hostfs::listNames(dir, names) != 0)
        return;
    for (const std::string& name : names)
    {
        struct stat st;
        if (hostfs::statAt(dir, name, st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            hostfs::UniqueFd sub;
            if (hostfs::openAt(dir, name, O_RDONLY | O_DIRECTORY, 0, sub) == 0)
                sweepShadows(sub.get());
        }
        else if (name.compare(0, sizeof(SHADOW_PREFIX) - 1, SHADOW_PREFIX) == 0)
            hostfs::unlinkAt(dir, name);
    }
}

// The file about to be replaced becomes the kept previous copy: a second
// name on the same bytes, swapped in atomically, so a crash leaves either the
// older kept copy or this one. Best effort: a file system without hard links
// simply keeps none.
void keepPrevious(int dir, const std::string& name)
{
    // The staging name carries the shadow prefix, so if a crash leaves it behind, the next sweep
    // deletes it. For "save.bin" it is ".qk~p~save.bin".
    const std::string staging = std::string(SHADOW_PREFIX) + "p~" + name;
    // linkat fails when the new name exists, so a leftover staging link has to go first. For the
    // same reason the link is not made directly under the kept name, which may already be taken:
    // only the rename can replace it.
    hostfs::unlinkAt(dir, staging);
    if (::linkat(dir, name.c_str(), dir, staging.c_str(), 0) != 0)
        return;
    if (hostfs::renameAt(dir, staging, dir, std::string(PREVIOUS_PREFIX) + name) != 0)
        hostfs::unlinkAt(dir, staging);
}

// A console path made absolute, checked and split into names.
struct ResolvedPath
{
    std::string text;
    std::vector<std::string_view> names;
};

// One mounted tree with its accounting, open-file table and worker. The mutex is not recursive:
// methods that lock it must not be called with it held, which applies above all to report.
class Store
{
public:
    Result init(const char* saveRoot, std::string_view gameCode);
    void shutdown();
    bool isMounted();
    Result getHomeDir(std::string& path);

    Result create(std::string_view path, u8 permission, bool directory);
    Result open(std::string_view path, FileInfo& file, u8 access, bool previous = false);
    Result close(FileInfo& file, bool commit = true);
    // The calls of a handle; `async` when run by the worker for an
    // asynchronous call (the handle is then marked pending by that call).
    s32 read(OpenFile* opened, void* buffer, u32 size, bool async);
    s32 write(OpenFile* opened, const void* buffer, u32 size, bool async);
    s32 seek(FileInfo& file, s32 offset, s32 origin);
    Result startAsync(FileInfo& file, std::function<s32(OpenFile*)> call, Callback callback, CommandBlock* block);

    Result remove(std::string_view path);
    Result move(std::string_view path, std::string_view destDir);
    Result getType(std::string_view path, u8& type);
    Result listDir(std::string_view path, std::vector<std::string>& names);

    Result check(u32 fsBlocks, u32 inodes, u32& answer);
    Result getFreeSpace(u32& fsBlocks, u32& inodes);
    void setAutoErrorMessaging(bool enabled);
    void setQuota(u64 bytes, u32 files);
    void injectFault(Fault point, u32 count, Result result);
    void clearFaults();
    void slowNextWrites(u32 count, u32 milliseconds);
    void failNextWriteAfter(u32 bytes, Result result);

private:
    using Lock = std::unique_lock<std::mutex>;

    Result resolve(std::string_view path, bool allowRoot, ResolvedPath& out);
    // Opens the directory that holds the path's last name.
    Result openParent(const ResolvedPath& path, hostfs::UniqueFd& dir);
    // resolve (a name is needed) and openParent in one.
    Result resolveParent(std::string_view path, ResolvedPath& out, hostfs::UniqueFd& dir);
    void freeSpace(u64& blocks, u64& inodes);
    bool isBeingWritten(int dir, std::string_view name);
    s32 report(s32 result);
    void runWorker();
    bool onWorker() const { return m_worker.onWorker(); }

    std::mutex m_mutex;
    // Shared by the worker waiting for tasks, close waiting for a handle and the worker's
    // shutdown. Waking needs notify_all, since notify_one could pick a waiter whose condition is
    // still false.
    std::condition_variable m_cv;
    hostfs::UniqueFd m_root;
    std::string m_home;

    u64 m_quotaBlocks = UNLIMITED_BYTES / FS_BLOCK_SIZE;
    u64 m_quotaInodes = UNLIMITED_FILES;
    u64 m_usedBlocks = 0;
    u64 m_usedInodes = 0;
    // Sum of the blocks that open writable handles have grown by but not committed. freeSpace
    // counts it as used, so two handles cannot both claim the same remaining room.
    u64 m_reservedBlocks = 0;
    u32 m_openFiles = 0;
    // Files that have a writable handle, identified by inode rather than by path, so different
    // spellings of one path meet the same entry.
    std::set<std::pair<dev_t, ino_t>> m_writers;

    hostfs::FaultPlans<Fault_Count> m_faults;
    u32 m_slowWrites = 0;
    u32 m_slowWriteMs = 0;
    // The next write lands only this many bytes, then answers m_cutResult
    // (or the short count when that is Result_Ok).
    bool m_cutNextWrite = false;
    u32 m_cutBytes = 0;
    Result m_cutResult = Result_Ok;
    bool m_autoErrorMessaging = false;

    hostfs::AsyncWorker m_worker;
    // Fixed-step runs wait for the asynchronous calls at the frame's hand-over points.
    os::WorkLane* m_lane = os::workLane("internal memory");
    std::deque<std::function<void()>> m_tasks;
};

// Lives for the whole program: open files may outlive any static owner.
Store& store()
{
    static Store* s_store = new Store;
    return *s_store;
}

// Unmounts first and stores the new root only after every step has succeeded, so a failure at any
// point leaves the store unmounted.
Result Store::init(const char* saveRoot, std::string_view gameCode)
{
    shutdown();
    if (gameCode.size() != 4)
        return Result_Invalid;
    // Eight hex digits and a terminator. Each character becomes two digits, so "ABCD" gives
    // "41424344". Each snprintf writes a terminator that the next one overwrites, and the last
    // stays at index 8.
    char hex[9];
    for (size_t i = 0; i < 4; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(gameCode[i]);
        if (c < 0x20 || c >= 0x7F)
            return Result_Invalid;
        std::snprintf(hex + 2 * i, 3, "%02x", c);
    }
    hostfs::UniqueFd saveDir;
    if (const int error = hostfs::openRootDirectory(saveRoot, true, saveDir))
        return fromErrno(error);
    const std::string_view rootName[] = {ROOT_DIRECTORY};
    if (const int error = hostfs::makeDirectories(saveDir.get(), rootName, 1, 0755))
        return fromErrno(error);
    hostfs::UniqueFd root;
    if (const int error = hostfs::openDirectory(saveDir.get(), rootName, 1, root))
        return fromErrno(error);

    const std::string_view home[] = {"title", TITLE_HIGH, std::string_view(hex, 8), "data"};
    if (const int error = hostfs::makeDirectories(root.get(), home, 4, 0755))
        return fromErrno(error);
    struct stat st;
    // The console's tmp directory starts empty on each mount: an existing one is removed with its
    // contents and made again.
    if (hostfs::statAt(root.get(), "tmp", st) == 0)
        if (const int error = hostfs::removeTree(root.get(), "tmp", FS_BLOCK_SIZE))
            return fromErrno(error);
    if (const int error = hostfs::makeDirectoryAt(root.get(), "tmp", 0755))
        return fromErrno(error);
    // This comes before measuring and before the root is published, so no handle can have been
    // opened through the new mount yet.
    sweepShadows(root.get());
    hostfs::TreeUsage usage;
    // Entries that isHostName matches are left out of the usage, so kept previous copies do not
    // eat into the console's quota.
    if (const int error = hostfs::measureTree(root.get(), FS_BLOCK_SIZE, isHostName, usage))
        return fromErrno(error);

    Lock lock(m_mutex);
    m_root = std::move(root);
    m_home = std::string("/title/") + TITLE_HIGH + "/" + std::string(hex, 8) + "/data";
    m_usedBlocks = usage.blocks;
    m_usedInodes = usage.files + usage.directories;
    // A handle left open from an earlier mount may still return its reservation later; close
    // clamps the subtraction so that the counter cannot wrap below zero.
    m_reservedBlocks = 0;
    return Result_Ok;
}

// Stopping the worker comes first, and runWorker empties its queue before it leaves, so calls
// already accepted still run and get their callbacks. The open-file count and the writer set are
// not reset: handles that outlive the unmount take themselves off in close.
void Store::shutdown()
{
    Lock lock(m_mutex);
    m_worker.stop(lock, m_cv);
    m_root.reset();
    m_home.clear();
    m_usedBlocks = m_usedInodes = 0;
    m_faults.clear();
}

bool Store::isMounted()
{
    Lock lock(m_mutex);
    return m_root.valid();
}

Result Store::getHomeDir(std::string& path)
{
    Lock lock(m_mutex);
    if (!m_root.valid())
        return Result_NotFound;
    path = m_home;
    return Result_Ok;
}

// Returns the result unchanged, logging the serious ones if messages are enabled. It locks the
// mutex itself, so a caller holding it would deadlock; that is why faults are reported before
// locking and close unlocks first.
s32 Store::report(s32 result)
{
    if (result == Result_MediaError || result == Result_Corrupt || result == Result_AuthenticationFailed ||
        result == Result_Fatal || result == Result_Unknown)
    {
        bool enabled;
        {
            Lock lock(m_mutex);
            enabled = m_autoErrorMessaging;
        }
        if (enabled)
            std::fprintf(stderr, "internal memory: error %d\n", static_cast<int>(result));
    }
    return result;
}

// Called with the mutex held.
Result Store::resolve(std::string_view path, bool allowRoot, ResolvedPath& out)
{
    if (!m_root.valid())
        return Result_NotFound;
    if (path.empty() && !allowRoot)
        return Result_Invalid;
    if (path.empty())
        out.text = m_home; // the current directory
    else if (path.front() == '/')
        out.text.assign(path);
    else
        out.text = m_home + "/" + std::string(path);
    const hostfs::PathError error = hostfs::splitPath(out.text, nandPathRules(), out.names);
    if (error == hostfs::PathError_Empty && allowRoot)
        return Result_Ok;
    return error == hostfs::PathError_None ? Result_Ok : fromPathError(error);
}

// Called with the mutex held.
Result Store::openParent(const ResolvedPath& path, hostfs::UniqueFd& dir)
{
    return fromErrno(hostfs::openDirectory(m_root.get(), path.names.data(), path.names.size() - 1, dir));
}

// Called with the mutex held.
Result Store::resolveParent(std::string_view path, ResolvedPath& out, hostfs::UniqueFd& dir)
{
    if (const Result result = resolve(path, false, out))
        return result;
    return openParent(out, dir);
}

// Called with the mutex held. A name that cannot be looked up counts as not being written.
bool Store::isBeingWritten(int dir, std::string_view name)
{
    struct stat st;
    if (hostfs::statAt(dir, name, st) != 0)
        return false;
    return m_writers.count({st.st_dev, st.st_ino}) != 0;
}

// Called with the mutex held. Answers the smaller of what the quota leaves and what the host
// really has. The comparisons avoid unsigned wrap: with a quota of 100 blocks, 70 used and 40
// reserved, the answer is 0.
void Store::freeSpace(u64& blocks, u64& inodes)
{
    const u64 usedBlocks = m_usedBlocks + m_reservedBlocks;
    blocks = m_quotaBlocks > usedBlocks ? m_quotaBlocks - usedBlocks : 0;
    inodes = m_quotaInodes > m_usedInodes ? m_quotaInodes - m_usedInodes : 0;
    struct statvfs host;
    if (m_root.valid() && ::fstatvfs(m_root.get(), &host) == 0)
    {
        blocks = std::min<u64>(blocks, static_cast<u64>(host.f_bavail) * host.f_frsize / FS_BLOCK_SIZE);
        if (host.f_files != 0) // some file systems have no inode limit
            inodes = std::min<u64>(inodes, host.f_favail);
    }
}

// Makes an empty file or a directory and charges one inode and no blocks; blocks are charged when
// written data is committed. The permission applies to files only, since directories are made with
// 0755.
Result Store::create(std::string_view path, u8 permission, bool directory)
{
    s32 fault;
    if (!directory && m_faults.take(Fault_Create, fault))
        return static_cast<Result>(report(fault));
    Lock lock(m_mutex);
    ResolvedPath resolved;
    hostfs::UniqueFd dir;
    if (const Result result = resolveParent(path, resolved, dir))
        return result;
    struct stat st;
    if (hostfs::statAt(dir.get(), resolved.names.back(), st) == 0)
        return Result_Exists;
    u64 freeBlocks, freeInodes;
    freeSpace(freeBlocks, freeInodes);
    if (freeInodes < 1)
        return Result_TooManyFiles;
    int error;
    if (directory)
        error = hostfs::makeDirectoryAt(dir.get(), resolved.names.back(), 0755);
    else
    {
        hostfs::UniqueFd created;
        // O_EXCL makes the host refuse a name that appeared after the check above, instead of
        // opening the existing file.
        error = hostfs::openAt(dir.get(), resolved.names.back(), O_CREAT | O_EXCL | O_WRONLY, hostMode(permission),
                               created);
    }
    if (error != 0)
        return fromErrno(error);
    hostfs::syncDirectory(dir.get());
    ++m_usedInodes;
    return Result_Ok;
}

// With previous set, this opens the kept copy of the file instead, for reading only. The handle is
// filled in at the very end, so a failed open leaves it empty and the count untouched.
Result Store::open(std::string_view path, FileInfo& file, u8 access, bool previous)
{
    if (file.impl || access == 0 || (access & ~Access_ReadWrite) != 0 || (previous && access != Access_Read))
        return Result_Invalid;
    s32 fault;
    if (m_faults.take(Fault_Open, fault))
        return static_cast<Result>(report(fault));
    Lock lock(m_mutex);
    ResolvedPath resolved;
    if (const Result result = resolve(path, false, resolved))
        return result;
    if (m_openFiles >= MAX_OPEN_FILES)
        return Result_TooManyOpen;
    auto opened = std::make_shared<OpenFile>();
    if (const Result result = openParent(resolved, opened->dir))
        return result;
    const std::string previousName = std::string(PREVIOUS_PREFIX) + std::string(resolved.names.back());
    const std::string_view name = previous ? std::string_view(previousName) : resolved.names.back();
    struct stat st;
    if (const int error = hostfs::statAt(opened->dir.get(), name, st))
        return fromErrno(error);
    // The type is checked before the file is opened because opening something like a FIFO for
    // reading could block, and the mutex is held here.
    if (S_ISDIR(st.st_mode))
        return Result_Invalid;
    if (!S_ISREG(st.st_mode))
        return Result_AccessDenied;
    if ((access & Access_Write) && !(st.st_mode & S_IWUSR))
        return Result_AccessDenied;
    if (static_cast<u64>(st.st_size) > 0xFFFFFFFFull)
        return Result_Invalid;

    if (const int error = hostfs::openAt(opened->dir.get(), name, O_RDONLY, 0, opened->fd))
        return fromErrno(error);
    // Asks again through the descriptor, so the key and the length describe the file that was
    // really opened rather than whatever the name referred to a moment earlier.
    if (::fstat(opened->fd.get(), &st) != 0)
        return fromErrno(errno);
    opened->key = {st.st_dev, st.st_ino};
    opened->name.assign(name);
    opened->access = access;
    opened->length = opened->originalLength = static_cast<u32>(st.st_size);

    if (access & Access_Write)
    {
        // One writer per file, because the temporary's name derives from the file's name and a
        // second writer would truncate the first one's copy. Readers are not refused; they keep
        // the old file's descriptor even after a commit renames a new file into place.
        if (m_writers.count(opened->key))
            return Result_Busy;
        opened->shadowName = std::string(SHADOW_PREFIX) + opened->name;
        hostfs::UniqueFd shadow;
        int error = hostfs::openAt(opened->dir.get(), opened->shadowName, O_CREAT | O_TRUNC | O_RDWR, 0600, shadow);
        if (error == 0)
            error = hostfs::copyContents(opened->fd.get(), shadow.get());
        // The copy will take the original's place, so it must carry the same permission bits.
        // fchmod sets them exactly, unaffected by the umask.
        if (error == 0 && ::fchmod(shadow.get(), st.st_mode & 0777) != 0)
            error = errno;
        if (error != 0)
        {
            if (shadow.valid())
                hostfs::unlinkAt(opened->dir.get(), opened->shadowName);
            return fromErrno(error);
        }
        // From here on the handle reads and writes the copy. The key still names the original,
        // which is what other openers will find.
        opened->fd = std::move(shadow);
        m_writers.insert(opened->key);
    }
    ++m_openFiles;
    file.impl = std::move(opened);
    return Result_Ok;
}

// Waits for an asynchronous call and its callback, then commits or drops the temporary copy and
// gives back the handle's share of the bookkeeping. The handle is empty afterwards whatever the
// result, so a second close answers Result_Invalid.
Result Store::close(FileInfo& file, bool commit)
{
    if (!file.impl)
        return Result_Invalid;
    {
        Lock lock(m_mutex);
        // A callback may close its own handle. It runs on the worker, the thread that would clear
        // these flags, so waiting there would never end.
        if (!onWorker())
            m_cv.wait(lock, [&] { return !file.impl->pending && !file.impl->callbackRunning; });
    }
    const std::shared_ptr<OpenFile> opened = std::move(file.impl);
    if (!commit)
        opened->dirty = false;

    Result result = Result_Ok;
    bool keepShadow = false;
    if (!opened->shadowName.empty())
    {
        if (opened->dirty)
        {
            s32 fault;
            // The order matters. The data must be on disk before the rename, or a crash could
            // leave the name pointing at incomplete contents. The directory sync afterwards makes
            // the rename itself durable.
            if (::fsync(opened->fd.get()) != 0)
                result = fromErrno(errno);
            else if (m_faults.take(Fault_Commit, fault))
            {
                // As if the power went here: the durable copy stays beside the
                // untouched file until the next start-up sweeps it.
                result = static_cast<Result>(fault);
                keepShadow = true;
            }
            else
            {
                // An empty file (one just created to be filled) has nothing to keep.
                if (opened->originalLength > 0)
                    keepPrevious(opened->dir.get(), opened->name);
                if (const int error = hostfs::renameAt(opened->dir.get(), opened->shadowName, opened->dir.get(),
                                                       opened->name))
                    result = fromErrno(error);
                else
                    result = fromErrno(hostfs::syncDirectory(opened->dir.get()));
            }
        }
        const bool committed = opened->dirty && result == Result_Ok;
        // Covers an unchanged file, a discard and a failed commit alike: the temporary is removed.
        if (!committed && !keepShadow)
            hostfs::unlinkAt(opened->dir.get(), opened->shadowName);

        Lock lock(m_mutex);
        if (committed)
        {
            const u64 oldBlocks = hostfs::blocksFor(opened->originalLength, FS_BLOCK_SIZE);
            const u64 newBlocks = hostfs::blocksFor(opened->length, FS_BLOCK_SIZE);
            // Swaps the old size for the new one: with 10 blocks used, a file going from 3 to 5
            // blocks gives 10 + 5 - 3 = 12. Adding before subtracting keeps the unsigned value
            // from wrapping when a file shrinks.
            m_usedBlocks = m_usedBlocks + newBlocks > oldBlocks ? m_usedBlocks + newBlocks - oldBlocks : 0;
        }
        // The whole reservation is returned even after a commit, since the growth is now part of
        // m_usedBlocks and would otherwise count twice.
        m_reservedBlocks -= std::min(m_reservedBlocks, opened->reservedBlocks);
        m_writers.erase(opened->key);
    }
    Lock lock(m_mutex);
    if (m_openFiles > 0)
        --m_openFiles;
    lock.unlock();
    return static_cast<Result>(report(result));
}

// Reads at the handle's position and advances it by the bytes obtained, so a read near the end
// returns a short count. Sizes above 0x7FFFFFFF are refused because the count is returned in a
// signed 32-bit value.
s32 Store::read(OpenFile* opened, void* buffer, u32 size, bool async)
{
    if (!opened || (size > 0 && !buffer) || size > 0x7FFFFFFFu)
        return Result_Invalid;
    // A call run by the worker has already set pending on its own handle, so this test would make
    // it refuse itself.
    if (!async)
    {
        Lock lock(m_mutex);
        if (opened->pending)
            return Result_Busy;
    }
    if (!(opened->access & Access_Read))
        return Result_AccessDenied;
    s32 fault;
    if (m_faults.take(Fault_Read, fault))
        return report(fault);
    size_t got = 0;
    if (const int error = hostfs::readFull(opened->fd.get(), buffer, size, opened->position, got))
        return report(fromErrno(error));
    opened->position += static_cast<u32>(got);
    return static_cast<s32>(got);
}

// Writes into the temporary copy; the file itself does not change before close. The test hooks act
// in a fixed order: an injected fault ends the call, then a delay may apply, then the size may be
// cut.
s32 Store::write(OpenFile* opened, const void* buffer, u32 size, bool async)
{
    if (!opened || (size > 0 && !buffer) || size > 0x7FFFFFFFu)
        return Result_Invalid;
    {
        Lock lock(m_mutex);
        if (!async && opened->pending)
            return Result_Busy;
    }
    if (!(opened->access & Access_Write))
        return Result_AccessDenied;
    s32 fault;
    if (m_faults.take(Fault_Write, fault))
        return report(fault);
    u32 slowMs = 0;
    {
        Lock lock(m_mutex);
        if (m_slowWrites > 0)
        {
            --m_slowWrites;
            slowMs = m_slowWriteMs;
        }
    }
    // Sleeps without the mutex, so a slow write on the worker does not hold up calls on other
    // handles.
    if (slowMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    bool cut = false;
    Result cutResult = Result_Ok;
    {
        Lock lock(m_mutex);
        if (m_cutNextWrite)
        {
            m_cutNextWrite = false;
            cut = true;
            cutResult = m_cutResult;
            // The shortened write then runs as usual. With a cut at 100 bytes, a 512-byte write
            // stores 100, moves the position by 100 and marks the handle dirty, then answers the
            // chosen result or 100. The cut is used up even if the write was shorter anyway.
            size = std::min(size, m_cutBytes);
        }
    }
    // The sum is taken in 64 bits so that passing the 32-bit limit is detected rather than
    // wrapped.
    const u64 end = static_cast<u64>(opened->position) + size;
    if (end > 0xFFFFFFFFull)
        return Result_Invalid;
    const u32 newLength = std::max<u32>(opened->length, static_cast<u32>(end));
    {
        // Growth beyond the original is held against the quota until close.
        Lock lock(m_mutex);
        const u64 oldBlocks = hostfs::blocksFor(opened->originalLength, FS_BLOCK_SIZE);
        const u64 newBlocks = hostfs::blocksFor(newLength, FS_BLOCK_SIZE);
        // Only growth past the original size is reserved. If the file had 3 blocks and now needs
        // 5, the reservation is 2; a handle already holding 1 asks for 1 more. Rewriting existing
        // blocks needs none, so it works even when the quota is full.
        const u64 reserve = newBlocks > oldBlocks ? newBlocks - oldBlocks : 0;
        if (reserve > opened->reservedBlocks)
        {
            u64 freeBlocks, freeInodes;
            freeSpace(freeBlocks, freeInodes);
            if (reserve - opened->reservedBlocks > freeBlocks)
                return Result_NoSpace;
            // Reserved before the data is written, so another handle cannot take the room in
            // between. If the host write then fails, the reservation stays with the handle until
            // close.
            m_reservedBlocks += reserve - opened->reservedBlocks;
            opened->reservedBlocks = reserve;
        }
    }
    if (const int error = hostfs::writeFull(opened->fd.get(), buffer, size, opened->position))
        return report(fromErrno(error));
    opened->position = static_cast<u32>(end);
    opened->length = newLength;
    opened->dirty = true;
    if (cut && cutResult != Result_Ok)
        return report(cutResult);
    return static_cast<s32>(size);
}

// Accepts targets from 0 up to the current length, so a write can never leave a gap. With a length
// of 100, an offset of -10 from the end gives 90, while +1 fails and leaves the position as it
// was.
s32 Store::seek(FileInfo& file, s32 offset, s32 origin)
{
    OpenFile* opened = file.impl.get();
    if (!opened)
        return Result_Invalid;
    {
        Lock lock(m_mutex);
        if (opened->pending)
            return Result_Busy;
    }
    s64 base;
    switch (origin)
    {
    case Seek_Set:
        base = 0;
        break;
    case Seek_Current:
        base = opened->position;
        break;
    case Seek_End:
        base = opened->length;
        break;
    default:
        return Result_Invalid;
    }
    // Both terms fit easily in 64 bits, so the sum cannot overflow. The limit of 0x7FFFFFFF is
    // there because the position is also the signed 32-bit return value.
    const s64 target = base + offset;
    if (target < 0 || target > static_cast<s64>(opened->length) || target > 0x7FFFFFFF)
        return Result_Invalid;
    opened->position = static_cast<u32>(target);
    return static_cast<s32>(target);
}

// Queues one call for the handle and returns at once; Result_Ok means accepted, and the call's own
// result goes to the callback. A handle can have one call waiting or running, and a further one
// gets Result_Busy.
Result Store::startAsync(FileInfo& file, std::function<s32(OpenFile*)> call, Callback callback, CommandBlock* block)
{
    const std::shared_ptr<OpenFile> opened = file.impl;
    if (!opened)
        return Result_Invalid;
    Lock lock(m_mutex);
    if (opened->pending)
        return Result_Busy;
    if (m_worker.stopping())
        return Result_Fatal;
    opened->pending = true;
    // Capturing the shared pointer keeps the file state alive until the task has run. The FileInfo
    // itself is not captured, so the task never depends on that object.
    m_tasks.push_back([this, opened, call = std::move(call), callback, block] {
        const s32 result = call(opened.get());
        {
            // The handle is free again before the callback, so whoever the
            // callback wakes may use it at once; close still waits for it.
            Lock done(m_mutex);
            opened->pending = false;
            opened->callbackRunning = true;
        }
        if (callback)
            callback(result, block);
        Lock done(m_mutex);
        opened->callbackRunning = false;
        // Wakes a close waiting for this handle. The lane is told only after the callback has
        // returned, so whoever waits on it also sees the callback's effects.
        m_cv.notify_all();
        os::workDone(m_lane);
    });
    // Pairs with the workDone at the end of the task. It is called with the mutex held, before the
    // worker can take the task, so the lane cannot hear of the end before the start.
    os::workQueued(m_lane);
    m_worker.start([this] { runWorker(); });
    m_cv.notify_all();
    return Result_Ok;
}

// Runs tasks in the order they were queued. The mutex is released around each one because the
// task, the read or write inside it and the callback all lock it themselves.
void Store::runWorker()
{
    Lock lock(m_mutex);
    for (;;)
    {
        m_cv.wait(lock, [&] { return m_worker.stopping() || !m_tasks.empty(); });
        if (m_tasks.empty())
            break; // stopping, and everything asked for has run
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
    m_worker.leaving();
}

// Deletes a file, or a directory with its contents. Symbolic links are refused.
Result Store::remove(std::string_view path)
{
    Lock lock(m_mutex);
    ResolvedPath resolved;
    hostfs::UniqueFd dir;
    if (const Result result = resolveParent(path, resolved, dir))
        return result;
    const std::string_view name = resolved.names.back();
    struct stat st;
    if (const int error = hostfs::statAt(dir.get(), name, st))
        return fromErrno(error);
    if (S_ISLNK(st.st_mode))
        return Result_AccessDenied;
    if (isBeingWritten(dir.get(), name))
        return Result_Busy;
    hostfs::TreeUsage removed;
    const int error = hostfs::removeTree(dir.get(), name, FS_BLOCK_SIZE, &removed);
    // Without this, a new file given the same name later would appear to have the deleted file's
    // contents as its previous version.
    if (error == 0 && S_ISREG(st.st_mode))
        hostfs::unlinkAt(dir.get(), std::string(PREVIOUS_PREFIX) + std::string(name));
    // Charged before the error is checked, because a tree removal that fails halfway has still
    // freed something. The minimum keeps the counters from wrapping below zero.
    m_usedBlocks -= std::min(m_usedBlocks, removed.blocks);
    m_usedInodes -= std::min(m_usedInodes, removed.files + removed.directories);
    if (error != 0)
        return fromErrno(error);
    hostfs::syncDirectory(dir.get());
    return Result_Ok;
}

// Moves an entry into another directory under the same name: "a.bin" moved to "/tmp" becomes
// "/tmp/a.bin". An empty destDir means the home directory. An existing file is replaced by a file,
// but a directory on either side gives Result_Exists.
Result Store::move(std::string_view path, std::string_view destDir)
{
    Lock lock(m_mutex);
    ResolvedPath from;
    ResolvedPath to;
    if (const Result result = resolve(path, false, from))
        return result;
    if (const Result result = resolve(destDir, true, to))
        return result;
    hostfs::UniqueFd fromDir;
    hostfs::UniqueFd toDir;
    if (const Result result = openParent(from, fromDir))
        return result;
    if (const int error = hostfs::openDirectory(m_root.get(), to.names.data(), to.names.size(), toDir))
        return fromErrno(error);
    const std::string_view name = from.names.back();
    struct stat source;
    if (const int error = hostfs::statAt(fromDir.get(), name, source))
        return fromErrno(error);
    if (S_ISLNK(source.st_mode))
        return Result_AccessDenied;
    // The destination is checked as well, since a writer there would rename its copy over the
    // moved file when it closes.
    if (isBeingWritten(fromDir.get(), name) || isBeingWritten(toDir.get(), name))
        return Result_Busy;
    struct stat target;
    const bool replacing = hostfs::statAt(toDir.get(), name, target) == 0;
    if (replacing && (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode)))
    {
        if (source.st_dev == target.st_dev && source.st_ino == target.st_ino)
            return Result_Ok; // moved onto itself
        return Result_Exists;
    }
    // Both names are the same file, so nothing is replaced. Going on would take a file that still
    // exists off the usage below.
    if (replacing && source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return Result_Ok;
    if (const int error = hostfs::renameAt(fromDir.get(), name, toDir.get(), name))
        return fromErrno(error);
    hostfs::syncDirectory(toDir.get());
    hostfs::syncDirectory(fromDir.get());
    // The moved file was already counted, so only the one it replaced comes off the usage.
    if (replacing && S_ISREG(target.st_mode))
    {
        m_usedBlocks -= std::min(m_usedBlocks, hostfs::blocksFor(static_cast<u64>(target.st_size), FS_BLOCK_SIZE));
        m_usedInodes -= std::min<u64>(m_usedInodes, 1);
    }
    return Result_Ok;
}

Result Store::getType(std::string_view path, u8& type)
{
    Lock lock(m_mutex);
    ResolvedPath resolved;
    if (const Result result = resolve(path, true, resolved))
        return result;
    // The root has no last name to look up and openParent needs one, so it is answered here.
    if (resolved.names.empty())
    {
        type = Type_Directory;
        return Result_Ok;
    }
    hostfs::UniqueFd dir;
    if (const Result result = openParent(resolved, dir))
        return result;
    struct stat st;
    if (const int error = hostfs::statAt(dir.get(), resolved.names.back(), st))
        return fromErrno(error);
    if (S_ISDIR(st.st_mode))
        type = Type_Directory;
    else if (S_ISREG(st.st_mode))
        type = Type_File;
    else
        return Result_AccessDenied;
    return Result_Ok;
}

Result Store::listDir(std::string_view path, std::vector<std::string>& names)
{
    // Cleared before anything can fail, so a caller never sees names from an earlier listing.
    names.clear();
    Lock lock(m_mutex);
    ResolvedPath resolved;
    if (const Result result = resolve(path, true, resolved))
        return result;
    hostfs::UniqueFd dir;
    if (const int error = hostfs::openDirectory(m_root.get(), resolved.names.data(), resolved.names.size(), dir))
        return fromErrno(error);
    if (const int error = hostfs::listNames(dir.get(), names))
        return fromErrno(error);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return isHostName(n.c_str()); }),
                names.end());
    return Result_Ok;
}

// Answers whether a file of this size and count would fit, without reserving anything. An
// unmounted store still returns Result_Ok and says through the answer bits that neither blocks nor
// inodes are available.
Result Store::check(u32 fsBlocks, u32 inodes, u32& answer)
{
    Lock lock(m_mutex);
    if (!m_root.valid())
    {
        answer = Check_SystemBlocks | Check_SystemInodes;
        return Result_Ok;
    }
    u64 freeBlocks, freeInodes;
    freeSpace(freeBlocks, freeInodes);
    answer = 0;
    if (fsBlocks > freeBlocks)
        answer |= Check_SystemBlocks;
    if (inodes > freeInodes)
        answer |= Check_SystemInodes;
    return Result_Ok;
}

Result Store::getFreeSpace(u32& fsBlocks, u32& inodes)
{
    Lock lock(m_mutex);
    if (!m_root.valid())
        return Result_NotFound;
    u64 freeBlocks, freeInodes;
    freeSpace(freeBlocks, freeInodes);
    // The counts are 64-bit inside, so very large values are capped at 0xFFFFFFFF instead of
    // losing their upper bits.
    fsBlocks = static_cast<u32>(std::min<u64>(freeBlocks, 0xFFFFFFFFu));
    inodes = static_cast<u32>(std::min<u64>(freeInodes, 0xFFFFFFFFu));
    return Result_Ok;
}

void Store::setAutoErrorMessaging(bool enabled)
{
    Lock lock(m_mutex);
    m_autoErrorMessaging = enabled;
}

// Rounds the bytes down to whole blocks. A quota below the current usage deletes nothing;
// freeSpace simply answers 0 until enough is removed. The setting lasts across shutdown and init,
// which do not touch it.
void Store::setQuota(u64 bytes, u32 files)
{
    Lock lock(m_mutex);
    m_quotaBlocks = bytes / FS_BLOCK_SIZE;
    m_quotaInodes = files;
}

void Store::injectFault(Fault point, u32 count, Result result)
{
    m_faults.set(point, count, result);
}

void Store::clearFaults()
{
    m_faults.clear();
    Lock lock(m_mutex);
    m_slowWrites = 0;
    m_cutNextWrite = false;
}

void Store::failNextWriteAfter(u32 bytes, Result result)
{
    Lock lock(m_mutex);
    m_cutNextWrite = true;
    m_cutBytes = bytes;
    m_cutResult = result;
}

void Store::slowNextWrites(u32 count, u32 milliseconds)
{
    Lock lock(m_mutex);
    m_slowWrites = count;
    m_slowWriteMs = milliseconds;
}

// Stores the high byte first whatever the host's byte order: 0x1234 becomes 12 34.
void putBig16(u8* out, u16 value)
{
    out[0] = static_cast<u8>(value >> 8);
    out[1] = static_cast<u8>(value);
}

void putBig32(u8* out, u32 value)
{
    putBig16(out, static_cast<u16>(value >> 16));
    putBig16(out + 2, static_cast<u16>(value));
}

} // namespace

Result init(const char* saveRoot, std::string_view gameCode) { return store().init(saveRoot, gameCode); }
void shutdown() { store().shutdown(); }
bool isMounted() { return store().isMounted(); }
Result getHomeDir(std::string& path) { return store().getHomeDir(path); }

// The last argument is accepted for the caller's sake and has no effect.
Result create(std::string_view path, u8 permission, u8) { return store().create(path, permission, false); }
Result createDir(std::string_view path, u8 permission, u8) { return store().create(path, permission, true); }
Result open(std::string_view path, FileInfo& file, u8 access) { return store().open(path, file, access); }
Result openPrevious(std::string_view path, FileInfo& file) { return store().open(path, file, Access_Read, true); }
Result close(FileInfo& file) { return store().close(file); }

Result discard(FileInfo& file)
{
    // Nothing written through the handle reaches the file: the temporary
    // copy is dropped instead of committed.
    return store().close(file, false);
}
s32 read(FileInfo& file, void* buffer, u32 size) { return store().read(file.impl.get(), buffer, size, false); }

s32 write(FileInfo& file, const void* buffer, u32 size)
{
    return store().write(file.impl.get(), buffer, size, false);
}
s32 seek(FileInfo& file, s32 offset, s32 origin) { return store().seek(file, offset, origin); }

// The length includes writes that have not been committed yet, so for a writable handle it can
// differ from the file's size on disk.
Result getLength(const FileInfo& file, u32& length)
{
    if (!file.impl)
        return Result_Invalid;
    length = file.impl->length;
    return Result_Ok;
}

// Only the pointer is kept, so the buffer must stay valid until the callback runs. The same holds
// for the data given to writeAsync.
Result readAsync(FileInfo& file, void* buffer, u32 size, Callback callback, CommandBlock* block)
{
    return store().startAsync(
        file, [buffer, size](OpenFile* opened) { return store().read(opened, buffer, size, true); }, callback,
        block);
}

Result writeAsync(FileInfo& file, const void* buffer, u32 size, Callback callback, CommandBlock* block)
{
    return store().startAsync(
        file, [buffer, size](OpenFile* opened) { return store().write(opened, buffer, size, true); }, callback,
        block);
}

Result remove(std::string_view path) { return store().remove(path); }
Result move(std::string_view path, std::string_view destDir) { return store().move(path, destDir); }
Result getType(std::string_view path, u8& type) { return store().getType(path, type); }
Result listDir(std::string_view path, std::vector<std::string>& names) { return store().listDir(path, names); }

Result check(u32 fsBlocks, u32 inodes, u32& answer) { return store().check(fsBlocks, inodes, answer); }
Result getFreeSpace(u32& fsBlocks, u32& inodes) { return store().getFreeSpace(fsBlocks, inodes); }
void setAutoErrorMessaging(bool enabled) { store().setAutoErrorMessaging(enabled); }

// Fills the first BANNER_HEADER_SIZE bytes of the caller's buffer, which must be at least that
// large. Numbers and text are stored big-endian.
void initBanner(u8* header, u32 flags, std::u16string_view title, std::u16string_view subtitle)
{
    if (!header)
        return;
    std::memset(header, 0, BANNER_HEADER_SIZE);
    std::memcpy(header, "QKBN", 4);
    putBig32(header + 4, flags);
    const auto putText = [](u8* out, std::u16string_view text) {
        // At most 31 units are copied. Each text has 64 bytes, 32 to 95 and 96 to 159, so the 32nd
        // unit stays zero from the memset and ends the string.
        const size_t count = std::min<size_t>(text.size(), 31);
        for (size_t i = 0; i < count; ++i)
            putBig16(out + 2 * i, text[i]);
    };
    putText(header + 32, title);
    putText(header + 96, subtitle);
}

void setQuota(u64 bytes, u32 files) { store().setQuota(bytes, files); }
void injectFault(Fault point, u32 count, Result result) { store().injectFault(point, count, result); }
void clearFaults() { store().clearFaults(); }
void slowNextWrites(u32 count, u32 milliseconds) { store().slowNextWrites(count, milliseconds); }
void failNextWriteAfter(u32 bytes, Result result) { store().failNextWriteAfter(bytes, result); }

} // namespace nand
