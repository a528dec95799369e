/*
 * Finds, lists and reads the files of a title's contents below a save root on the host. The free
 * functions forward to one process-wide Library, which holds the root's descriptor, its path and
 * the injected faults; a valid descriptor is what counts as initialised. A caller goes from init
 * to initHandle, which opens a content's directory, then to open, which resolves a path from that
 * directory, then to readAt and close. Handles and files own separate descriptors, so a handle may
 * be released while its files are still being read.
 */
#include "platform/cnt/cnt.h"

#include "platform/hostfs/FaultPlans.h"
#include "platform/hostfs/hostfs.h"

#include <fcntl.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace cnt
{

// The directory descriptor behind a Handle. open resolves inner paths from it and not from the
// root, so a later init with another root does not move an existing handle.
struct ContentDir
{
    hostfs::UniqueFd dir;
};

// The descriptor of one open file, kept apart from the content's directory so that it can outlive
// the handle it was opened through.
struct ContentFile
{
    hostfs::UniqueFd fd;
};

Handle::Handle() = default;

Handle::~Handle()
{
    releaseHandle(*this);
}

FileInfo::FileInfo() = default;

FileInfo::~FileInfo()
{
    // close answers Result_Invalid for a record that holds no file, so just an open one is passed
    // on.
    if (impl)
        close(*this);
}

namespace
{

Result fromErrno(int error)
{
    // Contents are only ever read: what is not a plain absence, refusal or
    // media failure is a bad request.
    static constexpr hostfs::ErrnoResults RESULTS = {
        .ok = Result_Ok,
        .notFound = Result_NotFound,
        .denied = Result_AccessDenied,
        .readOnly = Result_Invalid,
        .exists = Result_Invalid,
        .noSpace = Result_Invalid,
        .tooManyOpen = Result_Invalid,
        .invalid = Result_Invalid,
        .mediaError = Result_MediaError,
        .other = Result_Invalid,
    };
    return static_cast<Result>(hostfs::resultFromErrno(error, RESULTS));
}

// Eight digits and the closing NUL fill text exactly: 0x1f becomes "0000001f". view() points into
// the object, so a Hex8 must live as long as its view is used; the callers keep it in a named
// local.
struct Hex8
{
    explicit Hex8(u32 value) { std::snprintf(text, sizeof(text), "%08x", value); }
    std::string_view view() const { return std::string_view(text, 8); }
    char text[9];
};

// Indices are 16 bits wide while names hold 32: "0000ffff" gives 65535 and "00010000" is refused.
// index is written on success only.
bool parseIndex(const std::string& name, u16& index)
{
    u32 value = 0;
    if (!parseContentName(name, value) || value > 0xFFFF)
        return false;
    index = static_cast<u16>(value);
    return true;
}

class Library
{
public:
    Result init(const char* saveRoot);
    void shutdown();
    Result listContents(u64 titleId, Location location, std::vector<u16>& indices);
    Result initHandle(u64 titleId, u32 contentIndex, Location location, Handle& handle);
    Result open(Handle& handle, std::string_view innerPath, FileInfo& file);
    s32 readAt(FileInfo& file, void* buffer, u32 size, u32 offset);
    void injectFault(Fault point, u32 count, Result result);
    void clearFaults();
    std::string rootPath()
    {
        Lock lock(m_mutex);
        // shutdown leaves m_rootPath as it was, so the descriptor decides whether the path still
        // counts.
        return m_root.valid() ? m_rootPath : std::string();
    }

private:
    using Lock = std::lock_guard<std::mutex>;

    // Opens "<location>/title/<high>/<low>/content"; noLocation tells
    // whether the failure was the location directory itself.
    int openContentRoot(u64 titleId, Location location, hostfs::UniqueFd& out, bool& noLocation);

    // Guards m_root and m_rootPath, which init and shutdown replace while other calls may be using
    // them.
    std::mutex m_mutex;
    hostfs::UniqueFd m_root;
    std::string m_rootPath;
    hostfs::FaultPlans<Fault_Count> m_faults;
};

// Made on first use and not destroyed, so calls from the destructors of other static objects still
// find it.
Library& library()
{
    static Library* s_library = new Library;
    return *s_library;
}

Result Library::init(const char* saveRoot)
{
    // The new root is opened before anything changes: when that fails, an earlier root stays in
    // use.
    hostfs::UniqueFd root;
    if (const int error = hostfs::openRootDirectory(saveRoot, false, root))
        return fromErrno(error);
    Lock lock(m_mutex);
    m_root = std::move(root);
    m_rootPath = saveRoot;
    return Result_Ok;
}

void Library::shutdown()
{
    Lock lock(m_mutex);
    m_root.reset();
    m_faults.clear();
}

// Goes in two steps so that the caller can tell a missing card from a missing title, although both
// fail with ENOENT. Title 0x0000000100000002 leads to title/00000001/00000002/content. The caller
// holds m_mutex and has tested m_root.
int Library::openContentRoot(u64 titleId, Location location, hostfs::UniqueFd& out, bool& noLocation)
{
    const std::string_view place = location == Location_Sd ? "sd" : "nand";
    hostfs::UniqueFd placeDir;
    const int error = hostfs::openDirectory(m_root.get(), &place, 1, placeDir);
    noLocation = error != 0;
    if (error != 0)
        return error;
    const Hex8 high(static_cast<u32>(titleId >> 32));
    const Hex8 low(static_cast<u32>(titleId));
    const std::string_view names[] = {"title", high.view(), low.view(), "content"};
    return hostfs::openDirectory(placeDir.get(), names, 4, out);
}

Result Library::listContents(u64 titleId, Location location, std::vector<u16>& indices)
{
    // Cleared before the first test, so a failed call does not leave the indices of an earlier one
    // behind.
    indices.clear();
    Lock lock(m_mutex);
    if (!m_root.valid())
        return Result_NotInitialised;
    if (location != Location_Nand && location != Location_Sd)
        return Result_Invalid;
    hostfs::UniqueFd contents;
    bool noLocation = false;
    if (const int error = openContentRoot(titleId, location, contents, noLocation))
    {
        // No card is an error; a title without contents is not.
        if (error == ENOENT && !(noLocation && location == Location_Sd))
            return Result_Ok;
        return fromErrno(error);
    }
    std::vector<std::string> names;
    if (const int error = hostfs::listNames(contents.get(), names))
        return fromErrno(error);
    for (const std::string& name : names)
    {
        // Stray entries are passed over and do not fail the listing: another kind of name, a plain
        // file, or an entry that statAt cannot read.
        u16 index;
        struct stat st;
        if (parseIndex(name, index) && hostfs::statAt(contents.get(), name, st) == 0 && S_ISDIR(st.st_mode))
            indices.push_back(index); // names are sorted and fixed-width: indices ascend
    }
    return Result_Ok;
}

Result Library::initHandle(u64 titleId, u32 contentIndex, Location location, Handle& handle)
{
    // Releasing first means that a failed call leaves an empty handle, not one for the previous
    // content.
    releaseHandle(handle);
    Lock lock(m_mutex);
    if (!m_root.valid())
        return Result_NotInitialised;
    if (contentIndex > 0xFFFF || (location != Location_Nand && location != Location_Sd))
        return Result_Invalid;
    hostfs::UniqueFd contents;
    bool noLocation = false;
    if (const int error = openContentRoot(titleId, location, contents, noLocation))
        return fromErrno(error);
    auto content = std::make_shared<ContentDir>();
    const Hex8 index(contentIndex);
    const std::string_view name = index.view();
    if (const int error = hostfs::openDirectory(contents.get(), &name, 1, content->dir))
        return fromErrno(error);
    // The fields are set once the directory is open, so they do not describe a content that could
    // not be opened.
    handle.titleId = titleId;
    handle.contentIndex = contentIndex;
    handle.location = location;
    handle.impl = std::move(content);
    return Result_Ok;
}

Result Library::open(Handle& handle, std::string_view innerPath, FileInfo& file)
{
    {
        // The lock covers the root test alone; after it the call works on the handle's own
        // directory descriptor.
        Lock lock(m_mutex);
        if (!m_root.valid())
            return Result_NotInitialised;
    }
    if (!handle.impl || file.impl)
        return Result_Invalid;
    // Taken after the argument checks, so a call refused for its arguments does not use up an
    // injected fault.
    s32 fault;
    if (m_faults.take(Fault_Open, fault))
        return static_cast<Result>(fault);
    std::vector<std::string_view> names;
    const hostfs::PathError pathError = hostfs::splitPath(innerPath, hostfs::PathRules(), names);
    if (pathError == hostfs::PathError_Parent)
        return Result_AccessDenied;
    if (pathError != hostfs::PathError_None)
        return Result_Invalid;
    // The descriptor is filled in a separate object and handed over at the end, so a failed open
    // leaves the record closed and ready for another try.
    auto opened = std::make_shared<ContentFile>();
    u32 length = 0;
    if (const int error =
            hostfs::openRegularFile(handle.impl->dir.get(), names.data(), names.size(), opened->fd, length))
        return fromErrno(error);
    file.length = length;
    file.impl = std::move(opened);
    return Result_Ok;
}

s32 Library::readAt(FileInfo& file, void* buffer, u32 size, u32 offset)
{
    // Sizes above 0x7FFFFFFF are refused because the byte count comes back as an s32, where a
    // larger one would turn negative and read as an error. The root is not tested, which is why
    // files opened earlier stay readable after shutdown.
    if (!file.impl || (size > 0 && !buffer) || size > 0x7FFFFFFFu)
        return Result_Invalid;
    s32 fault;
    if (m_faults.take(Fault_Read, fault))
        return fault;
    size_t got = 0;
    if (const int error = hostfs::readFull(file.impl->fd.get(), buffer, size, offset, got))
        return fromErrno(error);
    return static_cast<s32>(got);
}

void Library::injectFault(Fault point, u32 count, Result result)
{
    m_faults.set(point, count, result);
}

void Library::clearFaults()
{
    m_faults.clear();
}

} // namespace

// Each digit moves the value up by four bits: "0000001f" gives 1 * 16 + 15 = 31, and eight digits
// just fill 32 bits. Refusing upper case leaves one spelling per value, the one Hex8 writes. value
// is overwritten even when a later character makes the name fail.
bool parseContentName(const std::string& name, u32& value)
{
    if (name.size() != 8)
        return false;
    value = 0;
    for (const char c : name)
    {
        u32 digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<u32>(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

Result init(const char* saveRoot) { return library().init(saveRoot); }
void shutdown() { library().shutdown(); }
std::string rootPath() { return library().rootPath(); }

Result listContents(u64 titleId, Location location, std::vector<u16>& indices)
{
    return library().listContents(titleId, location, indices);
}

Result initHandle(u64 titleId, u32 contentIndex, Location location, Handle& handle)
{
    return library().initHandle(titleId, contentIndex, location, handle);
}

// Drops the directory and puts the fields back to their defaults; a second call changes nothing.
void releaseHandle(Handle& handle)
{
    handle.impl.reset();
    handle.titleId = 0;
    handle.contentIndex = 0;
    handle.location = Location_Nand;
}

Result open(Handle& handle, std::string_view innerPath, FileInfo& file)
{
    return library().open(handle, innerPath, file);
}

s32 readAt(FileInfo& file, void* buffer, u32 size, u32 offset) { return library().readAt(file, buffer, size, offset); }

u32 getLength(const FileInfo& file) { return file.impl ? file.length : 0; }

// Dropping impl also makes the record usable for open again, which refuses one that still holds a
// file.
Result close(FileInfo& file)
{
    if (!file.impl)
        return Result_Invalid;
    file.impl.reset();
    file.length = 0;
    return Result_Ok;
}

void injectFault(Fault point, u32 count, Result result) { library().injectFault(point, count, result); }
void clearFaults() { library().clearFaults(); }

} // namespace cnt
