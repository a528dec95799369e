/*
 * Reads and writes the binary form with a block size in front, so that a reader can place what it
 * creates in one block. Init starts a pass and sets up the size word, the Serialize overloads
 * count block bytes when writing and carve them when reading, and close() ends the pass. Counting
 * and carving must agree on size, alignment and which values are skipped, or a reader runs out of
 * block.
 */
#include "core/serializer/CSerializerLoadInPlace.h"

#include "core/Log.h"
#include "core/file/DynPath.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <new>

namespace QAN
{

CSerializerLoadInPlace::CSerializerLoadInPlace()
{
    m_properties = Property_PointerPresence | Property_ObjectSizeWord | Property_Binary;
}

CSerializerLoadInPlace::~CSerializerLoadInPlace()
{
    close();
}

void CSerializerLoadInPlace::freeBlock(void* block)
{
    Memory::alignedFree(block);
}

void CSerializerLoadInPlace::Init(ArchiveMemory* archive, int destroy, char* block, u32 blockSize)
{
    // Ends the previous pass first: a writer's size word is patched while its archive is still
    // attached, and an untouched block is freed before the pointer is overwritten.
    close();
    CSerializerObjectBinary::Init(archive, destroy, nullptr, 0);
    // Taken after the base Init, so it marks the size word that close() seeks back to.
    m_startPos = m_serializer->getSeekPos();
    m_done = 0;
    m_blockSize = 0;
    m_loadInPlaceMem = nullptr;
    m_ownsBlock = false;
    if (hasError())
        return;
    if ((block == nullptr) != (blockSize == 0))
    {
        fail(block ? "a load-in-place block given without its size" : "a block size given without its block");
        return;
    }
    if (!m_read)
    {
        u32 placeholder = 0;
        Serialize("memSize", placeholder);
        return;
    }

    u32 size = 0;
    Serialize("memSize", size);
    if (hasError())
        return;
    if (size > MaxBlockSize)
    {
        fail("load-in-place block size beyond any real template");
        return;
    }
    m_blockSize = size;
    if (block)
    {
        // Never carve past what the caller gave, whatever the stream says.
        m_loadInPlaceMem = block;
        m_allocator.setBlock(block, size < blockSize ? size : blockSize);
        return;
    }
    // Size 0 allocates nothing, leaving the block null and unowned.
    if (size > 0)
    {
        m_loadInPlaceMem = static_cast<char*>(
            Memory::alignedMallocCategory(size, BlockAlignment, MemoryId::mId_Serialization));
        if (!m_loadInPlaceMem)
        {
            fail("no memory for the load-in-place block");
            return;
        }
        m_ownsBlock = true;
    }
    m_allocator.setBlock(m_loadInPlaceMem, size);
}

void CSerializerLoadInPlace::close()
{
    // m_done keeps a second close() from patching again. A failed pass keeps its placeholder of 0.
    if (!m_read && !m_done && m_serializer->getSize() > m_startPos && !hasError())
    {
        if (m_memCount.hasOverflowed())
        {
            fail("load-in-place block larger than 32 bits can describe");
        }
        else
        {
            // Patch the placeholder, then carry on at the end of the data so
            // that later writes append instead of overwriting.
            ArchiveMemory& archive = *m_serializer;
            const u32 end = archive.getSeekPos();
            archive.seek(m_startPos);
            u32 size = m_memCount.m_memCount;
            archive.serialize(size);
            archive.seek(end);
        }
        m_done = 1;
    }
    // The carve index is tested before reset() below. Once anything has been carved, the block is
    // left to the caller, who frees it with freeBlock().
    if (m_ownsBlock && m_allocator.m_memIndex == 0)
        freeBlock(m_loadInPlaceMem);
    m_ownsBlock = false;
    m_loadInPlaceMem = nullptr;
    m_allocator.reset();
}

void CSerializerLoadInPlace::Serialize(const char* name, String8& value)
{
    if (!m_read)
    {
        CSerializerObjectBinary::Serialize(name, value);
        // One extra byte is counted for the terminator, which the stream does not hold: "actor"
        // takes 4 + 5 stream bytes but 6 block bytes. Empty strings count nothing, as the reader
        // carves nothing for them.
        if (value.getLen() > 0)
            m_memCount.incrMemory(static_cast<u64>(value.getLen()) + 1, 1);
        return;
    }
    ArchiveMemory& archive = *m_serializer;
    u32 length = 0;
    if (!archive.serializeCount(length, 1))
        return;
    if (length == 0)
    {
        value.clear();
        return;
    }
    char* text = m_allocator.allocString8(value, length);
    if (!text)
    {
        fail("load-in-place block too small for a string");
        return;
    }
    archive.serializeBuffer(text, length);
}

void CSerializerLoadInPlace::Serialize(const char* name, DynPath& value)
{
    if (!m_read)
    {
        CSerializerObjectBinary::Serialize(name, value);
        if (!value.isEmpty())
            m_memCount.incrMemory(sizeof(Path), alignof(Path));
        return;
    }
    // Read into a local first, because an empty path must not carve: the writer counted no bytes
    // for it.
    Path path;
    path.serialize(*m_serializer);
    if (hasError() || path.isEmpty())
    {
        value.set(Path::EmptyPath);
        return;
    }
    void* memory = m_allocator.carve(sizeof(Path), alignof(Path));
    if (!memory)
    {
        fail("load-in-place block too small for a held path");
        return;
    }
    value.setInBlock(::new (memory) Path(path));
}

} // namespace QAN
