/*
 * Feeds the video library from four kinds of source behind one stream interface, with a creator
 * that picks the kind. A stream is made unopened; Open acquires the file or buffer, stores the
 * size and only then raises the atomic open flag. Close lowers the flag before it drops the handle
 * and size, and the destructors call it, so it also works on a closed stream. Engine, memory and
 * HTTP streams go through the shared file manager, persistent ones through their own registry.
 */
#include "engine/vexo/VexoInStream.h"

#include "core/file/File.h"
#include "core/file/PersistentFileMemory.h"
#include "core/file/RWFile.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"
#include "engine/file/HttpFile/HttpFile.h"
#include "engine/vexo/VexoConfiguration.h"
#include "platform/os/os.h"
#include "vexo/FBuff.h"

#include <algorithm>
#include <cstring>

namespace QAN
{

namespace
{
FileManager* vexoStreamFiles() { return FileManager::getptr(); }

// One counted read from an open engine or persistent file: sizes the file
// layer cannot take (negative, past 32 bits) are refused.
template <typename FileType>
bool vexoStreamRead(FileType* file, void* buffer, long long size, long long* read)
{
    // Checked before the cast to u32, which would turn 0x100000001 into a one-byte read. A refused
    // call leaves *read untouched.
    if (!file || size < 0 || size > 0xFFFFFFFFll)
        return false;
    u32 count = 0;
    const bool ok = file->read(buffer, static_cast<u32>(size), &count);
    // The count is reported even when the read fails.
    if (read)
        *read = count;
    return ok;
}
} // namespace

// --------------------------------------------------------------- engine files

VexoInStream::VexoInStream(const Path& path)
    : m_path(path)
{
}

VexoInStream::~VexoInStream() { Close(); }

// Ends the stream from inside, so the object must come from new, as the creator makes it, and must
// not be touched afterwards.
bool VexoInStream::Destroy()
{
    delete this;
    return true;
}

bool VexoInStream::Open()
{
    // A second Open without a Close is refused; it would overwrite the handle that Close needs.
    if (m_file || !vexoStreamFiles())
        return false;
    m_file = vexoStreamFiles()->openFile(m_path, FILE_ACCESS_READ);
    if (m_file)
    {
        m_fileSize = static_cast<long long>(m_file->getLength());
        // This release store pairs with the acquire load in IsOpened: a thread that sees true also
        // sees the size.
        m_isOpen.store(true, std::memory_order_release);
    }
    return m_file != nullptr;
}

bool VexoInStream::Close()
{
    m_isOpen.store(false, std::memory_order_release);
    if (m_file && vexoStreamFiles())
        vexoStreamFiles()->closeFile(m_file);
    m_file = nullptr;
    m_fileSize = 0;
    return true;
}

bool VexoInStream::Read(void* buffer, long long size, long long* read)
{
    return vexoStreamRead(m_file, buffer, size, read);
}

bool VexoInStream::Seek(long long pos)
{
    if (!m_file)
        return false;
    m_file->seek(pos, SEEKMODE_BEGIN);
    return true;
}

// ------------------------------------------------------- user's own file

VexoInStreamPersistentFile::VexoInStreamPersistentFile(const Path& path)
    : m_path(path)
{
}

VexoInStreamPersistentFile::~VexoInStreamPersistentFile() { Close(); }

bool VexoInStreamPersistentFile::Destroy()
{
    delete this;
    return true;
}

bool VexoInStreamPersistentFile::Open()
{
    if (m_file)
        return false;
    // The handle belongs to the persistent registry and goes back there in Close, not to the file
    // manager.
    m_file = PersistentFileMemory::getFile(m_path, FILE_ACCESS_READ, 0x1000000);
    if (m_file)
    {
        m_fileSize = static_cast<long long>(m_file->getAvailableData());
        m_isOpen.store(true, std::memory_order_release);
    }
    return m_file != nullptr;
}

bool VexoInStreamPersistentFile::Close()
{
    m_isOpen.store(false, std::memory_order_release);
    if (m_file)
        PersistentFileMemory::closeFile(m_file);
    m_file = nullptr;
    m_fileSize = 0;
    return true;
}

bool VexoInStreamPersistentFile::Read(void* buffer, long long size, long long* read)
{
    return vexoStreamRead(m_file, buffer, size, read);
}

bool VexoInStreamPersistentFile::Seek(long long pos)
{
    if (!m_file)
        return false;
    m_file->read_seek(pos, SEEKMODE_BEGIN);
    return true;
}

// ------------------------------------------------------------------ memory

VexoInStreamMemory::VexoInStreamMemory(const Path& path)
    : m_path(path)
{
}

VexoInStreamMemory::~VexoInStreamMemory() { Close(); }

bool VexoInStreamMemory::Destroy()
{
    delete this;
    return true;
}

// Copies the whole file and closes it before returning, so later reads touch memory only.
bool VexoInStreamMemory::Open()
{
    if (m_opened || !vexoStreamFiles())
        return false;
    File* file = vexoStreamFiles()->openFile(m_path, FILE_ACCESS_READ);
    if (!file)
        return false;
    const u64 length = file->getLength();
    // Empty files are refused, and so are lengths that the u32 read size below cannot hold.
    if (length == 0 || length > 0xFFFFFFFFull)
    {
        vexoStreamFiles()->closeFile(file);
        return false;
    }
    m_data = static_cast<unsigned char*>(Memory::alignedMallocCategory(static_cast<size_t>(length), 64, MemoryId::mId_Vexo));
    if (!m_data)
    {
        vexoStreamFiles()->closeFile(file);
        return false;
    }
    u32 count = 0;
    file->read(m_data, static_cast<u32>(length), &count);
    vexoStreamFiles()->closeFile(file);
    // The size is what was really read: 900 bytes out of a 1000-byte file make a 900-byte stream,
    // which keeps the unfilled tail of the buffer out of reach.
    m_dataSize = count;
    m_position = 0;
    m_opened = count != 0 ? 1 : 0;
    // Nothing was read, so Close frees the buffer again.
    if (!m_opened)
        Close();
    else
        m_isOpen.store(true, std::memory_order_release);
    return m_opened != 0;
}

bool VexoInStreamMemory::Close()
{
    m_isOpen.store(false, std::memory_order_release);
    if (m_data)
        Memory::alignedFree(m_data);
    m_data = nullptr;
    m_position = 0;
    m_dataSize = 0;
    m_opened = 0;
    return true;
}

// Positions stay inside [0, size]: a position past the data would make the
// bytes left negative.
bool VexoInStreamMemory::Seek(long long pos)
{
    if (!m_opened || pos < 0 || pos > m_dataSize)
        return false;
    m_position = pos;
    return true;
}

// Clamps the request to the bytes left: at position 900 of 1000, a request for 300 copies 100 and
// moves to 1000. At the end it still succeeds, with *read set to 0.
bool VexoInStreamMemory::Read(void* buffer, long long size, long long* read)
{
    if (!m_opened || size < 0)
        return false;
    const long long n = std::min(size, m_dataSize - m_position);
    if (n > 0)
        std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    if (read)
        *read = n;
    return true;
}

bool VexoInStreamMemory::CopyLessRead(long long size, vexo::FBuff*& out)
{
    out = nullptr;
    if (!m_opened || size < 0)
        return false;
    const long long n = std::min(size, m_dataSize - m_position);
    // The buffer is built over m_data itself, which Close frees.
    out = vexo::FBuff::Create(m_data + m_position, n, nullptr);
    return out != nullptr;
}

// -------------------------------------------------------------------- HTTP

VexoInStreamHTTP::VexoInStreamHTTP(const URL& url)
    : m_url(url)
{
}

VexoInStreamHTTP::~VexoInStreamHTTP() { Close(); }

bool VexoInStreamHTTP::Destroy()
{
    delete this;
    return true;
}

bool VexoInStreamHTTP::Open()
{
    // A RequestEnd that came before Open counts too; Close does not clear the flag, so the stream
    // stays unopenable.
    if (m_file || m_endRequested.load() || !vexoStreamFiles())
        return false;
    File* file = vexoStreamFiles()->openFile(m_url, FILE_ACCESS_READ);
    // The waiting below needs HttpFile's count of arrived bytes; a file of another type is closed
    // and refused.
    m_file = dynamic_cast<HttpFile*>(file);
    if (!m_file)
    {
        if (file)
            vexoStreamFiles()->closeFile(file);
        return false;
    }
    m_fileSize = static_cast<long long>(m_file->getLength());
    // Capped by the file size: with a 64 KiB buffer size, a 20 KiB file waits for 20 KiB, since
    // more could not arrive.
    const u64 preRoll = std::min<u64>(getVexoDefaultLoadBufferSizeForHttp(), static_cast<u64>(m_fileSize));
    // Sleeps in 10 ms steps so that a RequestEnd from another thread is noticed; IsOpened stays
    // false meanwhile.
    while (!m_endRequested.load() && m_file->getAvailableLength() < preRoll)
        os::sleepTicks(os::millisecondsToTicks(10));
    if (m_endRequested.load())
    {
        Close();
        return false;
    }
    m_isOpen.store(true, std::memory_order_release);
    return true;
}

bool VexoInStreamHTTP::Close()
{
    m_isOpen.store(false, std::memory_order_release);
    if (m_file && vexoStreamFiles())
        vexoStreamFiles()->closeFile(m_file);
    m_file = nullptr;
    m_fileSize = 0;
    return true;
}

// A partial read fails but is still reported: 1000 bytes of 4096 asked for give false with *read
// at 1000.
bool VexoInStreamHTTP::Read(void* buffer, long long size, long long* read)
{
    if (!m_file || size < 0 || size > 0xFFFFFFFFll)
        return false;
    u32 count = 0;
    const bool ok = m_file->read(buffer, static_cast<u32>(size), &count);
    if (read)
        *read = count;
    // A short read leaves the request unfilled: the reader asks again.
    return ok && count == static_cast<u32>(size);
}

bool VexoInStreamHTTP::Seek(long long pos)
{
    if (!m_file)
        return false;
    m_file->seek(pos, SEEKMODE_BEGIN);
    return true;
}

bool VexoInStreamHTTP::IsStreaming() const
{
    return m_file && static_cast<long long>(m_file->getAvailableLength()) != m_fileSize;
}

unsigned long VexoInStreamHTTP::GetBitRate() const { return m_file ? m_file->getBitRateAvg() : 0; }

// What is still to arrive: 1000 bytes in all with 400 available give 600.
long long VexoInStreamHTTP::GetSizeOfDataToStream() const
{
    return m_file ? m_fileSize - static_cast<long long>(m_file->getAvailableLength()) : 0;
}

// ----------------------------------------------------------------- creator

VexoInStreamCreator::VexoInStreamCreator(const Path& path, const URL& url, int inMemory)
    : m_path(path)
    , m_url(url)
    , m_inMemory(inMemory)
    , m_nonData((path.getFlags() & 1u) ? 1 : 0)
{
}

// The first match wins, so the in-memory choice has no effect on a URL or a persistent file. Each
// call makes a new, unopened stream.
vexo::InStream* VexoInStreamCreator::Create() const
{
    if (!m_url.isEmpty())
        return new VexoInStreamHTTP(m_url);
    if (m_nonData)
        return new VexoInStreamPersistentFile(m_path);
    if (m_inMemory)
        return new VexoInStreamMemory(m_path);
    return new VexoInStream(m_path);
}

} // namespace QAN
