#include "engine/sound/ReadFileStream.h"

#include "core/file/File.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"

namespace QAN
{

namespace
{
// File reads count in 32 bits.
constexpr u64 READ_FILE_STREAM_PIECE = 0x40000000u;
} // namespace

ReadFileStream::~ReadFileStream() { close(); }

bool ReadFileStream::open(const Path& path)
{
    close();
    FileManager* files = FileManager::getptr();
    if (!files)
        return false;
    m_file = files->openFile(path, FILE_ACCESS_READ);
    if (!m_file)
        return false;
    m_size = m_file->getLength();
    m_position = m_file->seek(0, SEEKMODE_BEGIN);
    return true;
}

u64 ReadFileStream::stream(void* buffer, u64 size)
{
    if (!m_file || !buffer)
        return 0;
    u8* out = static_cast<u8*>(buffer);
    u64 done = 0;
    while (done < size && m_position < m_size)
    {
        u64 piece = size - done;
        if (piece > m_size - m_position)
            piece = m_size - m_position;
        if (piece > READ_FILE_STREAM_PIECE)
            piece = READ_FILE_STREAM_PIECE;
        u32 got = 0;
        const bool ok = m_file->read(out + done, static_cast<u32>(piece), &got);
        done += got;
        m_position += got;
        if (!ok || got == 0)
            break;
    }
    return done;
}

void ReadFileStream::close()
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
    m_position = 0;
    m_size = 0;
}

u64 ReadFileStream::seek(u64 position, int type)
{
    if (!m_file)
        return 0;
    u64 target = 0;
    if (!clampedSeekTarget(position, type, m_position, m_size, target))
        return m_position;
    m_position = m_file->seek(static_cast<s64>(target), SEEKMODE_BEGIN);
    return m_position;
}

} // namespace QAN
