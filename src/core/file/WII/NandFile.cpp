/*
 * Passes file operations on to the console's internal storage library and turns its result codes
 * into the engine's answers. Opening first closes any earlier file, creates the new one if asked,
 * and sets m_isOpened only once the library has accepted it. That flag decides whether close and
 * the destructor have anything to do. Written bytes are committed at close, so its result is kept
 * and a failure is logged.
 */
#include "core/file/WII/NandFile.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsolePathRules.h"
#include "core/strings/String8.h"

namespace QAN
{

NandFile::NandFile() = default;

NandFile::~NandFile()
{
    if (m_isOpened)
        close();
}

bool NandFile::open(const Path& path, u32 mode, u32 attributes)
{
    // m_fileInfo is about to be reused, so an earlier file has to be closed while it still
    // describes that file.
    if (m_isOpened)
        close();
    if (!isConsolePathUsable(path))
        return false;
    String8 name = path.toString8();
    if (attributes & FILE_ATTR_TEMP)
        name = String8("/tmp/") + name;

    if ((mode & FILE_ACCESS_CREATE) && !create(name.cStr(), mode))
        return false;

    u8 access = 0;
    if (mode & FILE_ACCESS_READ)
        access |= nand::Access_Read;
    if (mode & FILE_ACCESS_WRITE)
        access |= nand::Access_Write;
    if (nand::open(std::string_view(name.cStr(), name.getLen()), m_fileInfo, access) != nand::Result_Ok)
        return false;
    m_isOpened = 1;
    return true;
}

bool NandFile::create(const char* name, u32 mode)
{
    if (!name)
        return false;
    const u8 rights = (mode & FILE_ACCESS_WRITE) ? RightsReadWrite : RightsRead;
    const nand::Result result = nand::create(name, rights, 0);
    return result == nand::Result_Ok || result == nand::Result_Exists;
}

bool NandFile::read(void* buffer, u32 size, u32* readCount)
{
    // A null buffer with a non-zero size becomes an error without reaching the library.
    const s32 result = (buffer || size == 0) ? nand::read(m_fileInfo, buffer, size) : nand::Result_Invalid;
    if (readCount)
        *readCount = static_cast<u32>(result);
    return result >= 0;
}

bool NandFile::write(const void* buffer, u32 size, u32* writtenCount)
{
    if (size == 0 || !buffer)
        return false;
    const s32 result = nand::write(m_fileInfo, buffer, size);
    if (writtenCount)
        *writtenCount = static_cast<u32>(result);
    return result >= 0;
}

void NandFile::close()
{
    if (!m_isOpened)
        return;
    m_lastCloseResult = nand::close(m_fileInfo);
    if (m_lastCloseResult != nand::Result_Ok)
        QAN_LOG_ERROR("internal storage: closing a file failed (%d); its new bytes were not kept",
                      static_cast<int>(m_lastCloseResult));
    // Cleared even when the commit failed, so the destructor does not close the same file again.
    m_isOpened = 0;
}

u64 NandFile::getLength() const
{
    u32 length = 0;
    if (nand::getLength(m_fileInfo, length) != nand::Result_Ok)
        return 0;
    return length;
}

u64 NandFile::seek(s64 offset, u16 mode)
{
    // Going through u32 keeps the low 32 bits: -4 becomes 0xFFFFFFFC and then -4 again.
    const s32 result = nand::seek(m_fileInfo, static_cast<s32>(static_cast<u32>(offset)), static_cast<s32>(mode));
    return static_cast<u64>(static_cast<s64>(result));
}

void* NandFile::getHandle() { return &m_fileInfo; }

} // namespace QAN
