/*
 * Routes the engine's allocations through a set of function pointers and supplies their initial
 * functions. Memory's calls forward to the hooks; callocCategory and realloc do a little work of
 * their own first. The default aligned functions build on Memory::mallocCategory and Memory::free,
 * so they follow whatever those two hooks are, and keep their bookkeeping in front of the block
 * they return. The categorised operators at the end enter through the same calls.
 */
#include "core/memory/Memory.h"

#include "core/memory/MemoryHooks.h"
#include "core/memory/WII/INIT_MEM.h"
#include "core/memory/WII/MEM_Manager.h"

#include <bit>
#include <cstring>

namespace QAN
{

// Constant-initialised: the hooks are valid before any code runs.
constinit Memory::ReallocFunction Memory::m_reallocFunction = defaultRealloc;
constinit Memory::MallocFunction Memory::m_mallocFunction = defaultMalloc;
constinit Memory::MallocCategoryFunction Memory::m_mallocCategoryFunction = defaultMallocCategory;
constinit Memory::FreeFunction Memory::m_freeFunction = defaultFree;
constinit Memory::AlignedMallocFunction Memory::m_alignedMallocFunction = defaultAlignedMalloc;
constinit Memory::AlignedMallocCategoryFunction Memory::m_alignedMallocCategoryFunction = defaultAlignedMallocCategory;
constinit Memory::AlignedReallocFunction Memory::m_alignedReallocFunction = defaultAlignedRealloc;
constinit Memory::AlignedFreeFunction Memory::m_alignedFreeFunction = defaultAlignedFree;
constinit u32 Memory::m_allocatorSetupVersion = 0;

// The start-up object. It must run before every other static initialiser:
// objects built by those allocate through the hooks it installs, and take
// thread-local slots from the manager it creates. Priority 101 is the first
// one open to programs, and g++ runs all such constructors of the executable
// before any default-priority one, whatever the file order. It lives in this
// file because every program that allocates links this file, which a
// separate file in the static library would not guarantee.
__attribute__((init_priority(101))) INIT_MEM ToBeCalledBeforeEverybodyElse;

// ---------------------------------------------------------------- hook layer

void* Memory::malloc(size_t size) { return m_mallocFunction(size); }

void* Memory::mallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category)
{
    return m_mallocCategoryFunction(size, category);
}

void* Memory::callocCategory(size_t count, size_t size, MemoryId::QAN_ALLOCATOR_IDS category)
{
    // Dividing the largest size_t by count tests the product without computing it; a count of 0 is
    // excluded because it would divide by zero. A wrapped product would give a block too small for
    // the array.
    if (count != 0 && size > static_cast<size_t>(-1) / count)
        return nullptr;
    void* block = mallocCategory(count * size, category);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void Memory::free(void* ptr) { m_freeFunction(ptr); }

void* Memory::realloc(void* ptr, size_t size)
{
    // The realloc hook takes no category, so the null case goes to the category hook and the
    // realloc hook sees only existing blocks.
    if (!ptr)
        return mallocCategory(size, MemoryId::mId_Unknown);
    return m_reallocFunction(ptr, size);
}

void* Memory::alignedMalloc(size_t size, size_t alignment) { return m_alignedMallocFunction(size, alignment); }

void* Memory::alignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra)
{
    return m_alignedMallocCategoryFunction(size, alignment, category, extra);
}

void* Memory::alignedRealloc(void* ptr, size_t size, size_t alignment)
{
    return m_alignedReallocFunction(ptr, size, alignment);
}

void Memory::alignedFree(void* ptr) { m_alignedFreeFunction(ptr); }

// Each setter is a plain store followed by a count, with no lock, so hooks are to be changed while
// no other thread allocates.
void Memory::setReallocFunction(ReallocFunction f)
{
    m_reallocFunction = f;
    ++m_allocatorSetupVersion;
}

void Memory::setAlignedMallocFunction(AlignedMallocFunction f)
{
    m_alignedMallocFunction = f;
    ++m_allocatorSetupVersion;
}

void Memory::setAlignedMallocCategoryFunction(AlignedMallocCategoryFunction f)
{
    m_alignedMallocCategoryFunction = f;
    ++m_allocatorSetupVersion;
}

void Memory::setAlignedReallocFunction(AlignedReallocFunction f)
{
    m_alignedReallocFunction = f;
    ++m_allocatorSetupVersion;
}

void Memory::setAlignedFreeFunction(AlignedFreeFunction f)
{
    m_alignedFreeFunction = f;
    ++m_allocatorSetupVersion;
}

// ---------------------------------------------------------------- default hooks

void* defaultRealloc(void* pointer, size_t size) { return MEM_Realloc(pointer, size); }

void* defaultMalloc(size_t size) { return MEM_Malloc(size); }

void* defaultMallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category)
{
    return MEM_MallocCategory(size, category);
}

void defaultFree(void* pointer) { MEM_Free(pointer); }

namespace
{
// In front of a default aligned block: the requested size, then the raw
// pointer, one 8-byte word each on the host.
constexpr size_t ALIGNED_FRONT = 2 * sizeof(u64);

// Copies the word instead of casting the pointer, because with an alignment below 8 the words in
// front of the block may be misaligned.
u64 loadFront(const void* user, size_t back)
{
    u64 v;
    std::memcpy(&v, static_cast<const u8*>(user) - back, sizeof(v));
    return v;
}

void storeFront(void* user, size_t back, u64 v) { std::memcpy(static_cast<u8*>(user) - back, &v, sizeof(v)); }
} // namespace

void* defaultAlignedMalloc(size_t size, size_t alignment)
{
    return defaultAlignedMallocCategory(size, alignment, MemoryId::mId_Unknown, 0);
}

void* defaultAlignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 /*extra*/)
{
    // The second test keeps the sum below from wrapping, which would turn a huge size into a small
    // request. An alignment of 0 has no bit set and is refused too.
    if (!std::has_single_bit(alignment) || size > static_cast<size_t>(-1) - alignment - ALIGNED_FRONT)
        return nullptr;
    u8* raw = static_cast<u8*>(Memory::mallocCategory(size + alignment + ALIGNED_FRONT - 1, category));
    if (!raw)
        return nullptr;
    // Steps past the front words, then aligns. For size 100, alignment 32 and raw at 0x1004, 147
    // bytes were requested and 0x1004 + 47 = 0x1033 is masked to 0x1020; raw is then stored at
    // 0x1018 and the size at 0x1010, both inside the raw block.
    const uPtr user = (reinterpret_cast<uPtr>(raw) + alignment + ALIGNED_FRONT - 1) & ~static_cast<uPtr>(alignment - 1);
    void* result = reinterpret_cast<void*>(user);
    storeFront(result, sizeof(u64), reinterpret_cast<uPtr>(raw));
    storeFront(result, 2 * sizeof(u64), size);
    return result;
}

void defaultAlignedFree(void* pointer)
{
    // What mallocCategory returned is the raw pointer, not the aligned one, so the stored copy
    // goes to Memory::free.
    if (pointer)
        Memory::free(reinterpret_cast<void*>(static_cast<uPtr>(loadFront(pointer, sizeof(u64)))));
}

void* defaultAlignedRealloc(void* pointer, size_t size, size_t alignment)
{
    if (pointer && size == 0)
    {
        defaultAlignedFree(pointer);
        return nullptr;
    }
    // A resize allocates anew, in category mId_Unknown, even when shrinking. On failure the old
    // block stays as it was.
    void* block = defaultAlignedMalloc(size, alignment);
    if (pointer && block)
    {
        // The length comes from the size stored at allocation: growing from 40 to 100 bytes copies
        // 40 and leaves the other 60 uninitialised.
        const size_t oldSize = static_cast<size_t>(loadFront(pointer, 2 * sizeof(u64)));
        std::memcpy(block, pointer, oldSize < size ? oldSize : size);
        defaultAlignedFree(pointer);
    }
    return block;
}

} // namespace QAN

// ---------------------------------------------------------------- operators

void* operator new(size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept
{
    return QAN::Memory::mallocCategory(size, category);
}

// For element types with a destructor the compiler normally adds room in front for the element
// count, so the first element may lie past the start of the block returned here.
void* operator new[](size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept
{
    return QAN::Memory::mallocCategory(size, category);
}

void* operator new(size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept
{
    return QAN::Memory::alignedMallocCategory(size, alignment, category, 0);
}

void* operator new[](size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept
{
    return QAN::Memory::alignedMallocCategory(size, alignment, category, 0);
}

void operator delete(void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS) noexcept
{
    if (ptr)
        QAN::Memory::free(ptr);
}

void operator delete[](void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS) noexcept
{
    if (ptr)
        QAN::Memory::free(ptr);
}

void operator delete(void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS, u32) noexcept
{
    if (ptr)
        QAN::Memory::free(ptr);
}

void operator delete[](void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS, u32) noexcept
{
    if (ptr)
        QAN::Memory::free(ptr);
}
