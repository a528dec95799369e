/*
 * Reads a file of the engine's file system in sequence, either opened at once or recorded and
 * opened by the first stream call. While a path is recorded, seek and getCurrentPos work on the
 * remembered position alone; after the open they work on the file. The position and length are
 * tracked here, so reads stop at the end without asking the file. Only the size is published
 * atomically; the other members have no protection against concurrent use.
 */
#include "engine/sound/ReadFileStream.h"

#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/file/FileManager.h"

namespace QAN
{

namespace ReadFileStreamImpl
{
// File reads count in 32 bits.
constexpr u64 PIECE = 0x40000000u;

// Takes the pointer by reference and nulls it, so closing twice does nothing. Without a file
// manager the file is closed and deleted directly.
void closeFile(File*& file)
{
    if (!file)
        return;
    if (FileManager* files = FileManager::getptr())
        files->closeFile(file);
    else
    {
        file->close();
        deleteCategory(file);
    }
    file = nullptr;
}
} // namespace ReadFileStreamImpl

ReadFileStream::~ReadFileStream() { close(); }

void ReadFileStream::openInStream(const Path& path)
{
    close();
    m_pathForOpenFileAtFirstStream = path;
    m_seekForopenFileAtFirstStream = 0;
}

bool ReadFileStream::open(const Path& path)
{
    // Published as 0 before the old file goes, so another thread does not read its size during the
    // change.
    m_sharedSize.store(0, std::memory_order_release);
    ReadFileStreamImpl::closeFile(m_file);
    m_position = 0;
    m_size = 0;
    FileManager* files = FileManager::getptr();
    m_file = files ? files->openFile(path, FILE_ACCESS_READ) : nullptr;
    if (!m_file)
        return false;
    m_size = m_file->getLength();
    m_sharedSize.store(m_size, std::memory_order_release);
    m_position = m_file->seek(0, SEEKMODE_BEGIN);
    // Forgotten once a file is open, or the next stream call would open the recorded path over it.
    m_pathForOpenFileAtFirstStream = Path();
    return true;
}

bool ReadFileStream::open(const char* path)
{
    const FileServer* server = FileServer::getptr();
    const String8 text(path ? path : "");
    return open(server ? server->pathFromPlatformString8(text) : Path(text.cStr()));
}

u64 ReadFileStream::stream(void* buffer, u64 size)
{
    if (hasDeferredOpen())
    {
        const Path path = m_pathForOpenFileAtFirstStream;
        const u64 position = m_seekForopenFileAtFirstStream;
        // Cleared before the open: a recorded path would make the seek below only store its
        // position, and a failed open would be tried again on each call.
        m_pathForOpenFileAtFirstStream = Path();
        m_seekForopenFileAtFirstStream = 0;
        if (open(path) && position != 0)
            seek(position, SeekType_Begin);
    }
    if (!m_file || !buffer)
        return 0;
    u8* out = static_cast<u8*>(buffer);
    u64 done = 0;
    while (done < size && m_position < m_size)
    {
        u64 piece = size - done;
        if (piece > m_size - m_position)
            piece = m_size - m_position;
        // A request for 2.5 GiB is read as pieces of 1, 1 and 0.5 GiB.
        if (piece > ReadFileStreamImpl::PIECE)
            piece = ReadFileStreamImpl::PIECE;
        u32 got = 0;
        const bool ok = m_file->read(out + done, static_cast<u32>(piece), &got);
        // Bytes delivered by a failing read still count, so the position matches what the caller
        // received.
        done += got;
        m_position += got;
        if (!ok || got == 0)
            break;
    }
    return done;
}

void ReadFileStream::close()
{
    m_sharedSize.store(0, std::memory_order_release);
    ReadFileStreamImpl::closeFile(m_file);
    m_pathForOpenFileAtFirstStream = Path();
    m_seekForopenFileAtFirstStream = 0;
    m_position = 0;
    m_size = 0;
}

u64 ReadFileStream::seek(u64 position, int type)
{
    if (hasDeferredOpen())
    {
        // The length is not known before the open, so the type is ignored and the position counts
        // from the start; clamping happens when stream repeats the seek.
        m_seekForopenFileAtFirstStream = position;
        return position;
    }
    if (!m_file)
        return 0;
    u64 target = 0;
    if (!clampedSeekTarget(position, type, m_position, m_size, target))
        return 0;
    m_position = m_file->seek(static_cast<s64>(target), SEEKMODE_BEGIN);
    return m_position;
}

u64 ReadFileStream::getCurrentPos() const
{
    if (hasDeferredOpen())
        return m_seekForopenFileAtFirstStream;
    return m_file ? m_position : 0;
}

} // namespace QAN
