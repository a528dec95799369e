#pragma once

#include "core/Types.h"
#include "core/memory/MemoryId.h"

#include <type_traits>

namespace QAN
{

// Static hook layer through which every categorised engine allocation goes.
// Start-up points the hooks at the two-heap manager; until then the
// platform-independent defaults serve. A failed allocation answers null.
class Memory
{
public:
    using ReallocFunction = void* (*)(void* ptr, size_t size);
    using MallocFunction = void* (*)(size_t size);
    using MallocCategoryFunction = void* (*)(size_t size, MemoryId::QAN_ALLOCATOR_IDS category);
    using FreeFunction = void (*)(void* ptr);
    using AlignedMallocFunction = void* (*)(size_t size, size_t alignment);
    using AlignedMallocCategoryFunction = void* (*)(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra);
    using AlignedReallocFunction = void* (*)(void* ptr, size_t size, size_t alignment);
    using AlignedFreeFunction = void (*)(void* ptr);

    static void* malloc(size_t size);
    static void* mallocCategory(size_t size, MemoryId::QAN_ALLOCATOR_IDS category);
    // Product checked for overflow; the block is zero-filled.
    static void* callocCategory(size_t count, size_t size, MemoryId::QAN_ALLOCATOR_IDS category);
    static void free(void* ptr);
    // Null pointer: a new block in mId_Unknown; otherwise the realloc hook.
    static void* realloc(void* ptr, size_t size);
    static void* alignedMalloc(size_t size, size_t alignment);
    static void* alignedMallocCategory(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra = 0);
    static void* alignedRealloc(void* ptr, size_t size, size_t alignment);
    static void alignedFree(void* ptr);

    static void setReallocFunction(ReallocFunction f);
    static void setAlignedMallocFunction(AlignedMallocFunction f);
    static void setAlignedMallocCategoryFunction(AlignedMallocCategoryFunction f);
    static void setAlignedReallocFunction(AlignedReallocFunction f);
    static void setAlignedFreeFunction(AlignedFreeFunction f);

    static ReallocFunction m_reallocFunction;
    static MallocFunction m_mallocFunction;
    static MallocCategoryFunction m_mallocCategoryFunction;
    static FreeFunction m_freeFunction;
    static AlignedMallocFunction m_alignedMallocFunction;
    static AlignedMallocCategoryFunction m_alignedMallocCategoryFunction;
    static AlignedReallocFunction m_alignedReallocFunction;
    static AlignedFreeFunction m_alignedFreeFunction;
    // Number of hook changes; each setter adds one.
    static u32 m_allocatorSetupVersion;
};

} // namespace QAN

// Categorised allocation: `new (MemoryId::mId_Scene) Foo(...)`. These answer
// null on failure (they are noexcept, so the new-expression checks the result).
// Release with QAN::deleteCategory: the global delete is the host's.
void* operator new(size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept;
void* operator new[](size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept;
void* operator new(size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept;
void* operator new[](size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept;
// Matching placement deletes, called only when a constructor throws.
void operator delete(void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept;
void operator delete[](void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS category) noexcept;
void operator delete(void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept;
void operator delete[](void* ptr, QAN::MemoryId::QAN_ALLOCATOR_IDS category, u32 alignment) noexcept;

namespace QAN
{
// Destroys an object made by the categorised `new` and gives its block back
// through Memory::free (the global delete is the host's and must not see it).
template <typename T>
inline void deleteCategory(T* object)
{
    if (object)
    {
        void* block;
        if constexpr (std::is_polymorphic_v<T>)
            block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
        else
            block = const_cast<void*>(static_cast<const volatile void*>(object));
        object->~T();
        Memory::free(block);
    }
}
} // namespace QAN
