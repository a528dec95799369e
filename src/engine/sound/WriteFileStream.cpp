/*
 * Adapts a file of the engine's file manager to the audio library's stream interface for writing.
 * open replaces the current file and restarts the size at 0; stream, seek and getCurrentPos then
 * work on the file's own position.
 */
#include "engine/sound/WriteFileStream.h"

#include "core/file/File.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"

namespace QAN
{

WriteFileStream::~WriteFileStream() { close(); }

bool WriteFileStream::open(const Path& path)
{
    close();
    m_size = 0;
    FileManager* files = FileManager::getptr();
    m_file = files ? files->openFile(path, FILE_ACCESS_CREATE | FILE_ACCESS_WRITE) : nullptr;
    return m_file != nullptr;
}

u64 WriteFileStream::stream(void* buffer, u64 size)
{
    if (!m_file || !buffer || size > 0xFFFFFFFFull)
        return 0;
    u32 written = 0;
    m_file->write(buffer, static_cast<u32>(size), &written);
    // The size is the furthest position reached after a write: going back to 0 in a 100-byte file
    // and rewriting 20 bytes leaves it at 100.
    const u64 end = getCurrentPos();
    if (end > m_size)
        m_size = end;
    return written;
}

void WriteFileStream::close()
{
    if (!m_file)
        return;
    if (FileManager* files = FileManager::getptr())
        files->closeFile(m_file);
    else
    {
        m_file->close();
        deleteCategory(m_file);
    }
    m_file = nullptr;
}

u64 WriteFileStream::seek(u64 position, int type)
{
    if (!m_file || (type != SeekType_Begin && type != SeekType_Current))
        return 0;
    return m_file->seek(static_cast<s64>(position), type == SeekType_Begin ? SEEKMODE_BEGIN : SEEKMODE_CURRENT);
}

u64 WriteFileStream::getCurrentPos() const { return m_file ? m_file->seek(0, SEEKMODE_CURRENT) : 0; }

} // namespace QAN
