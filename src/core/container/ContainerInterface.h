#pragma once

#include "core/Types.h"
#include "core/memory/MemoryId.h"

#include <cstddef>
#include <new>

// Allocation policy of every container of this folder.
//
// A container cannot report a failed allocation to its caller (its operations
// answer void or references), and keeping it unchanged would silently drop
// data. Memory exhaustion is fatal for the engine, so a failed allocation, or a
// size that cannot be represented, logs an error naming the size and category
// and aborts the program.
//
// Load-in-place storage (an array or tree nodes inside a block owned by the
// serializer's loader) is never freed by a container. A load-in-place vector or
// tree that must grow past its block moves its elements to the heap and leaves
// load-in-place mode; erasing and clearing work in the block and keep it.

namespace QAN
{

namespace Private
{
// Logs "<what>: cannot allocate <bytes> bytes in category <category>" and aborts.
[[noreturn]] void containerAllocationFailed(const char* what, size_t bytes, MemoryId::QAN_ALLOCATOR_IDS category);
// Logs the message and aborts: a container was asked for something that cannot
// be represented (capacity beyond its counter, misaligned load-in-place buffer).
[[noreturn]] void containerFatal(const char* message);
// Raw memory from the engine allocator; never null (see the policy above).
void* containerAlloc(size_t bytes, MemoryId::QAN_ALLOCATOR_IDS category, const char* what);
void containerFree(void* p);

// Default-constructs slots [from, to) of raw storage.
struct VectorConstruct
{
    template <typename T>
    static void DoIt(T* array, u32 from, u32 to)
    {
        for (u32 i = from; i < to; ++i)
            ::new (static_cast<void*>(array + i)) T();
    }
};
} // namespace Private

// Static helpers shared by the containers; empty, so deriving from it is free.
struct ContainerInterface
{
    // Copy-constructs v into raw memory at p; a null p does nothing.
    template <typename T, typename U>
    static T* Construct(T* p, const U& v)
    {
        if (p)
            ::new (static_cast<void*>(p)) T(v);
        return p;
    }

    template <typename T>
    static void Destroy(T* p)
    {
        p->~T();
    }

    // Raw memory for count elements of T. Host blocks are 16-byte aligned,
    // which covers every element type the engine stores.
    template <typename T>
    static T* Alloc(u32 count, const T* /*typeTag*/, MemoryId::QAN_ALLOCATOR_IDS category)
    {
        static_assert(alignof(T) <= 16, "engine blocks are 16-byte aligned");
        return static_cast<T*>(Private::containerAlloc(size_t(count) * sizeof(T), category, "container"));
    }

    // Frees p (null is fine) and nulls it.
    template <typename T>
    static void Free(T*& p)
    {
        Private::containerFree(const_cast<void*>(static_cast<const volatile void*>(p)));
        p = nullptr;
    }
};

} // namespace QAN
