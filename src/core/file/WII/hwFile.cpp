/*
 * Forwards file operations to a back end chosen anew at each open, and answers static questions
 * about the disc and internal storage. The installed prepare function decides the choice: if it
 * accepts the path, a DLCFile is opened with the translated path and content index, otherwise a
 * DVDFile with the path as given. This object owns the back end through m_impl, which stays null
 * until the first open.
 */
#include "core/file/WII/hwFile.h"

#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsolePathRules.h"
#include "core/file/WII/DLCFile.h"
#include "core/file/WII/DVDFile.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "platform/dvd/dvd.h"
#include "platform/nand/nand.h"

#include <atomic>
#include <mutex>
#include <string>

namespace QAN
{

namespace
{
// Installed by the main thread while loader threads open files.
std::atomic<hwFile::PrepareDownloadContentFileFunction> s_prepareDownloadContentFile{nullptr};

void* const NoHandle = reinterpret_cast<void*>(static_cast<uPtr>(-1));
} // namespace

hwFile::hwFile() = default;

hwFile::~hwFile() { deleteCategory(m_impl); }

hwFile::PrepareDownloadContentFileFunction hwFile::setPrepareDownloadContentFileFunction(PrepareDownloadContentFileFunction function)
{
    return s_prepareDownloadContentFile.exchange(function);
}

bool hwFile::open(const Path& path, u32 mode, u32 attributes)
{
    deleteCategory(m_impl);
    m_impl = nullptr;

    String8 contentPath;
    u32 contentIndex = 0;
    // Loaded once, so the pointer tested is the one called even if another thread exchanges it in
    // between.
    const PrepareDownloadContentFileFunction prepare = s_prepareDownloadContentFile.load();
    if (prepare && prepare(path, contentPath, &contentIndex))
    {
        DLCFile* content = new (MemoryId::mId_FileSystem) DLCFile(contentIndex, DLCFile::dlcNAND);
        // Stored before the open is tried, so a back end that fails to open is still owned here
        // and still receives later calls.
        m_impl = content;
        return content && content->open(Path(contentPath), mode, attributes);
    }
    DVDFile* disc = new (MemoryId::mId_FileSystem) DVDFile();
    m_impl = disc;
    return disc && disc->open(path, mode, attributes);
}

void hwFile::close()
{
    // The back end is closed but not deleted; the next open or the destructor does that.
    if (m_impl)
        m_impl->close();
}

bool hwFile::read(void* buffer, u32 size, u32* readCount)
{
    if (m_impl)
        return m_impl->read(buffer, size, readCount);
    if (readCount)
        *readCount = 0;
    return false;
}

bool hwFile::read(void* buffer, u32 size) { return m_impl ? m_impl->read(buffer, size) : false; }

bool hwFile::write(const void* buffer, u32 size, u32* writtenCount)
{
    if (m_impl)
        return m_impl->write(buffer, size, writtenCount);
    if (writtenCount)
        *writtenCount = 0;
    return false;
}

bool hwFile::write(const void* buffer, u32 size)
{
    // Goes through the counting overload, so the back end is handed a valid count pointer even
    // though the caller wants none.
    u32 count = 0;
    return write(buffer, size, &count);
}

u64 hwFile::getLength() const { return m_impl ? m_impl->getLength() : 0; }

u64 hwFile::seek(s64 offset, u16 mode) { return m_impl ? m_impl->seek(offset, mode) : 0; }

void* hwFile::getHandle() { return m_impl ? m_impl->getHandle() : NoHandle; }

bool hwFile::exists(const Path& path)
{
    bool found = false;
    if (isConsolePathUsable(path))
    {
        // With a file server running, its platform form of the path is looked up; before that, the
        // plain text is.
        const FileServer* server = FileServer::getptr();
        const String8 text = server ? server->platformString8FromPath(path) : path.toString8();
        found = dvd::pathToEntry(std::string_view(text.cStr(), text.getLen())) != dvd::INVALID_ENTRY;
    }
    // The hook's return value is the answer, so an unusable path is also reported to it, as not
    // found.
    return File::callOnResultCallback(found ? 1 : 0, FileOp_GetInfo) != 0;
}

bool hwFile::checkAvailableSpace(u32 blocks, u32 inodes, u32* answer)
{
    u32 shortage = 0;
    const bool ok = nand::check(blocks, inodes, shortage) == nand::Result_Ok;
    if (answer)
        *answer = shortage;
    // A successful query can still report a shortage, so both are tested.
    return ok && shortage == 0;
}

String8 hwFile::getNANDHomeDir()
{
    // Shared by all callers, hence the lock around both the query and the stored text.
    static std::mutex s_lock;
    static std::string s_homeDir;
    std::lock_guard<std::mutex> lock(s_lock);
    if (s_homeDir.empty())
    {
        std::string home;
        // Only a success is stored; after a failure the string stays empty and the next call asks
        // again.
        if (nand::getHomeDir(home) == nand::Result_Ok)
            s_homeDir = home;
    }
    return String8(s_homeDir.c_str(), static_cast<u32>(s_homeDir.size()));
}

} // namespace QAN
