#pragma once

#include "core/serializer/CSerializerObjectBinary.h"

#include <new>

namespace QAN
{

// The load-in-place form: the binary form with a u32 block size after the
// data version and a size word in front of every object group. A reader
// places every string, array, tree-node pool and object it creates in one
// block of that size, root object first, so a loaded template is one
// allocation that is dropped as a whole.
//
// Sizes are this host's: a writer here counts sizeof and alignof of the host
// classes and a reader carves by them, so streams written here load here. A
// stream whose block is too small for what it asks (damaged, or written with
// 32-bit in-memory sizes) fails its load; it never carves past its block.
class CSerializerLoadInPlace : public CSerializerObjectBinary
{
public:
    using CSerializerObjectBinary::Serialize;

    // Largest block a stream may ask for: more than the console's whole
    // memory even at host sizes, so only damaged data asks for more.
    static constexpr u32 MaxBlockSize = 128u << 20;
    // Alignment of the blocks this reader allocates; the writer's count
    // assumes a block aligned at least to every class it holds.
    static constexpr u32 BlockAlignment = 64;

    CSerializerLoadInPlace();
    // Runs close().
    ~CSerializerLoadInPlace() override;

    // Binary Init, then the block size: a reader reads it and takes `block`
    // (`blockSize` bytes, owned by the caller) or allocates one; a writer
    // writes a placeholder that close() patches. A block without a size (or
    // a size without a block) fails the pass.
    using CSerializerObjectBinary::Init;
    void Init(ArchiveMemory* archive, int destroy, char* block, u32 blockSize) override;
    // Writer: patches the block size once. Reader: forgets the block; a block
    // this serializer allocated and nothing was placed in is freed, otherwise
    // it belongs to the caller (the root object sits at its start).
    void close();

    // Places the root object of type T at the block's start; null (and the
    // load failed) when the block cannot hold it. The caller frees the block
    // with freeBlock(root) once done with the objects.
    template <typename T>
    T* loadInPlace()
    {
        if (!m_read || !m_allocator.isLoadInPlace() || m_allocator.m_memIndex != 0)
        {
            fail("root object placed outside a fresh load-in-place read");
            return nullptr;
        }
        T* root = m_allocator.allocObj<T>();
        if (!root)
            fail("load-in-place block too small for the root object");
        return root;
    }

    // Frees a block this reader allocated (the root object's address).
    static void freeBlock(void* block);

    // Block size read from (or counted for) the stream.
    u32 getBlockSize() const { return m_read ? m_blockSize : m_memCount.m_memCount; }
    char* getBlock() const { return m_loadInPlaceMem; }

    // Strings go to the block: u32 length and bytes as in the binary form,
    // counted as length + 1 bytes of the block.
    void Serialize(const char* name, String8& value) override;
    // Held paths too: the Path is carved from the block (objects in a
    // block's arrays are never destroyed one by one, so a path on the heap
    // would never be freed).
    void Serialize(const char* name, DynPath& value) override;

    char* m_loadInPlaceMem = nullptr;
    u32 m_startPos = 0;
    int m_done = 0;

private:
    u32 m_blockSize = 0;
    // The block was allocated here and nothing has been placed in it yet.
    bool m_ownsBlock = false;
};

} // namespace QAN
