/*
 * Opens a bundle, hands out Filepack objects for its members and serves reads at absolute
 * positions of its one handle. openBundle has to succeed first, because it sets the handle, the
 * shared table and the data start that the other methods work from. fileOpen looks a member up in
 * the table, picks the copy nearest to the handle and loads the stored bytes at once if they are
 * compressed. Tracked files and pins hold back deletion; checkNeedDeletion carries it out when it
 * is pending and both are gone.
 */
#include "engine/file/BundleFile.h"

#include "core/file/FileMemoryShared.h"
#include "core/memory/Memory.h"
#include "core/system/OSMutex.h"
#include "core/system/csAutoLock.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/BundleManager.h"
#include "engine/file/DiscFile.h"
#include "engine/file/FileHeaderRuntimeLight.h"
#include "engine/file/Filepack.h"
#include "engine/file/SharableBundleHeader.h"

namespace QAN
{

namespace
{
// Whole-bundle reads go through a bounded buffer, so a Persistent bundle is
// never held twice in memory.
constexpr u32 PersistentChunk = 1u << 20;

void giveBack(File* file)
{
    if (!file)
        return;
    if (FileManager* manager = FileManager::getptr())
        manager->closeFile(file);
    else
        deleteCategory(file);
}

// The whole of `source` in a memory file; null when any byte is missing.
FileMemoryShared* readWhole(File& source)
{
    const u64 length = source.getLength();
    // The copy loop narrows its offsets to u32, so a source of 4 GiB or more is refused instead of
    // wrapping.
    if (length >= 0x100000000ull || source.seek(0, SEEKMODE_BEGIN) != 0)
        return nullptr;
    FileMemoryShared* memory = new (MemoryId::mId_System) FileMemoryShared(length);
    if (!memory)
        return nullptr;
    if (memory->getLength() != length)
    {
        deleteCategory(memory);
        return nullptr;
    }
    u8* chunk = length ? static_cast<u8*>(Memory::mallocCategory(PersistentChunk, MemoryId::mId_Temporary)) : nullptr;
    bool ok = length == 0 || chunk != nullptr;
    for (u64 done = 0; ok && done < length;)
    {
        // A source of 2.5 MiB is copied in pieces of 1 MiB, 1 MiB and 0.5 MiB; one short read or
        // failed write ends the loop.
        const u32 wanted = length - done < PersistentChunk ? u32(length - done) : PersistentChunk;
        u32 count = 0;
        ok = source.read(chunk, wanted, &count) && count == wanted && memory->writeStream(u32(done), chunk, wanted);
        done += wanted;
    }
    Memory::free(chunk);
    if (!ok)
    {
        deleteCategory(memory);
        return nullptr;
    }
    return memory;
}
} // namespace

BundleFile::BundleFile(BundleManager* manager) : m_manager(manager)
{
    (void)m_bCompressedBundle;
}

BundleFile::~BundleFile()
{
    // Only the handle is freed here. Other copies of the bundle may share the table, so it is left
    // alone.
    if (m_FileRead)
    {
        m_FileRead->close();
        deleteCategory(m_FileRead);
    }
}

bool BundleFile::openBundle(const Path& path, FileManager::BundleType type, SharableBundleHeader* header, int readTable,
                            u32& dataSignature, File* file)
{
    m_filename = path;
    m_type = type;
    if (!header)
    {
        deleteCategory(file);
        return false;
    }

    // Bundles are read-only disc files (attributes as the console asks).
    File* source = file ? file : openDiscFile(path, FILE_ACCESS_READ, 6);
    if (!source)
        return false;
    if (type == FileManager::Persistent)
    {
        // Read once into memory so its members never cost a seek; a bundle
        // that does not read completely does not open.
        FileMemoryShared* memory = readWhole(*source);
        // The disc file is given back whether or not the copy worked, since later reads use only
        // memory.
        giveBack(source);
        if (!memory)
            return false;
        m_FileRead = memory;
    }
    else
    {
        m_FileRead = source;
    }

    // The manager answers the same position for the same file name, so all copies of one bundle
    // share a key.
    m_globalPositionInFat = m_manager ? m_manager->registerGlobalPositionBundle(m_filename) : 0;
    m_SharableHeader = header;

    // With readTable 0 the header was already decoded for another copy and is used as it stands.
    // On failure the handle is nulled so that the destructor does not close it again.
    if (readTable && !header->readFromBundle(*m_FileRead))
    {
        m_FileRead->close();
        deleteCategory(m_FileRead);
        m_FileRead = nullptr;
        return false;
    }
    if (type == FileManager::Persistent)
        header->m_bPersitent = 1;
    // Unless setPrio ran earlier this is still the default, Normal; BundleManager writes the
    // registered priority to both objects after this call.
    header->m_prio = s32(m_prio);

    m_StartDataPos = header->m_FilesStart;
    m_CurrentPosition = m_FileRead->seek(s64(header->m_FilesStart), SEEKMODE_BEGIN);
    m_engineSignature = header->m_EngineSignature;
    dataSignature = header->m_DataSignature;
    m_fileSize = m_FileRead->getLength();
    return true;
}

// The copies are expected in ascending order. With startData 100 and offsets 0, 1000 and 5000 they
// stand at 100, 1100 and 5100. A current of 3000 is 1900 past the second and 2100 before the
// third, so the answer is 1; at 600 the first two are both 500 away, and the strict comparison
// answers 1 again.
u32 BundleFile::chooseNearestCopy(const FileHeaderRuntimeLight& entry, u64 startData, u64 current)
{
    const u32 count = entry.getCopyCount();
    if (count <= 1 || current <= startData + entry.getPosition(0))
        return 0;
    if (current >= startData + entry.getPosition(count - 1))
        return count - 1;
    // The returns above leave `current` strictly between the first and last copy, so some
    // neighbouring pair encloses it.
    for (u32 i = 0; i + 1 < count; ++i)
    {
        const u64 before = startData + entry.getPosition(i);
        const u64 after = startData + entry.getPosition(i + 1);
        if (before <= current && current <= after)
            return current - before < after - current ? i : i + 1;
    }
    return count - 1;
}

File* BundleFile::fileOpen(const Path& path, fileMode mode)
{
    const FileHeaderRuntimeLight* entry = m_SharableHeader ? m_SharableHeader->getHeaderRuntime(path) : nullptr;
    if (!entry || !m_FileRead)
        return nullptr;

    // The handle may move before the file is read. The position is only a hint here, and a stale
    // one costs no more than a longer seek.
    const u32 copy = chooseNearestCopy(*entry, m_StartDataPos, getCurrentPosition());
    const u64 position = m_StartDataPos + entry->getPosition(copy);
    const u32 length = entry->m_OriginalSize;
    const u32 stored = entry->m_CompressedSize;
    Filepack* file = new (MemoryId::mId_System) Filepack(this, position, length, stored, path);
    if (!file)
        return nullptr;
    if (!stored)
        return file;

    // From here a failure deletes the packed file, which may delete this
    // bundle: nothing of it is touched afterwards.
    u8* storedBytes = static_cast<u8*>(Memory::mallocCategory(stored, MemoryId::mId_System));
    if (!storedBytes || !file->readFromCompressed(storedBytes, stored, 0))
    {
        Memory::free(storedBytes);
        deleteCategory(file);
        return nullptr;
    }
    // The packed file owns the bytes from here on, which is why the failure path below deletes the
    // file without freeing them.
    file->setBuffer(storedBytes);
    // In any other mode the file is returned with its bytes still compressed.
    if (mode == eFile_standard && !file->uncompress())
    {
        deleteCategory(file);
        return nullptr;
    }
    file->seek(0, SEEKMODE_BEGIN);
    return file;
}

// Seeks only when the handle stands elsewhere: after 100 bytes read at 500 it stands at 600, and a
// read at 600 goes straight on. Callers must serialize these calls, as the seek and the read share
// one handle.
bool BundleFile::fileRead(u64 position, void* buffer, u32 size, u32& count)
{
    count = 0;
    if (!m_FileRead)
        return false;
    u64 current = getCurrentPosition();
    if (position != current)
    {
        if (position > u64(INT64_MAX))
            return false;
        current = m_FileRead->seek(s64(position), SEEKMODE_BEGIN);
        // Stored even if the seek missed, so the next call compares against where the handle
        // really stands.
        m_CurrentPosition.store(current, std::memory_order_relaxed);
        if (current != position)
            return false;
    }
    const bool ok = m_FileRead->read(buffer, size, &count);
    m_CurrentPosition.store(current + count, std::memory_order_relaxed);
    return ok && count == size;
}

u64 BundleFile::fileGetPosition(const Path& path, FilesPosition* position) const
{
    position->m_bundleKey = m_globalPositionInFat;
    const FileHeaderRuntimeLight* entry = m_SharableHeader ? m_SharableHeader->getHeaderRuntime(path) : nullptr;
    if (!entry)
    {
        position->m_Position = SharableBundleHeader::InvalidPosition;
        position->m_fileSize = 0;
        return 0;
    }
    // The first copy stands for the member here, whichever copy fileOpen would pick later.
    position->m_Position = m_StartDataPos + entry->getPosition(0);
    if (entry->m_CompressedSize)
    {
        position->m_fileSize = entry->m_CompressedSize;
        position->m_isCompressed = 1;
    }
    else
    {
        position->m_fileSize = entry->m_OriginalSize;
    }
    return position->m_fileSize;
}

bool BundleFile::fileExists(const Path& path) const { return m_SharableHeader && m_SharableHeader->fileExists(path); }

u64 BundleFile::fileGetSize(const Path& path) const { return m_SharableHeader ? m_SharableHeader->fileGetSize(path) : 0; }

u64 BundleFile::fileGetCompressedSize(const Path& path) const
{
    return m_SharableHeader ? m_SharableHeader->fileGetCompressedSize(path) : 0;
}

u64 BundleFile::fileGetLastTimeWriteAccess(const Path& path) const
{
    return m_SharableHeader ? m_SharableHeader->fileGetLastTimeWriteAccess(path) : 0;
}

void BundleFile::TrackReference(Filepack* file)
{
    csAutoLock lock(m_manager ? &m_manager->getLock() : nullptr);
    m_trackedFiles.insert(file);
}

void BundleFile::UntrackReference(Filepack* file)
{
    // The lock belongs to the manager, so it outlives this bundle's deletion.
    csAutoLock lock(m_manager ? &m_manager->getLock() : nullptr);
    auto it = m_trackedFiles.find(file);
    if (it != m_trackedFiles.end())
        m_trackedFiles.erase(it);
    // This must stay the last step, because it may delete this object.
    checkNeedDeletion();
}

void BundleFile::unpin()
{
    csAutoLock lock(m_manager ? &m_manager->getLock() : nullptr);
    if (m_pins > 0)
        --m_pins;
    checkNeedDeletion();
}

void BundleFile::checkNeedDeletion()
{
    csAutoLock lock(m_manager ? &m_manager->getLock() : nullptr);
    if (!m_bDeletePending || !m_trackedFiles.empty() || m_pins)
        return;
    // The manager's deleteBundle also releases the shared table and ignores a Persistent bundle,
    // so the type has to be Volatile before one can go. After detachManager the bundle deletes
    // itself.
    if (m_manager)
        m_manager->deleteBundle(this);
    else
        deleteCategory(this);
}

} // namespace QAN
