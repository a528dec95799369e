#pragma once

// Every allocation of the audio library goes through Memory to the allocator
// its client installs, so the client decides which heap serves the library
// (and which memory bank serves sample buffers). All calls may come from the
// audio callback and the streaming thread; the allocator must allow that.

#include "core/Types.h"

#include <new>
#include <utility>

namespace aulo
{

class Allocator;

class Memory
{
public:
    // The category a client may use to choose a heap.
    enum Type : u32
    {
        engine = 0,
        streamBuffers = 1,
        system = 2,
        data = 3,
    };

    static void init(Allocator* allocator);
    static void uninit();
    static bool isInitialised() { return ms_allocator != nullptr; }

    // Without an allocator every allocation answers null and frees do nothing.
    static void* malloc(u64 size, Type type = engine);
    static void free(void* p);
    static void* mallocAligned(u64 size, u64 alignment, Type type = engine);
    static void freeAligned(void* p);
    // 32-byte-aligned memory of the second bank (sample memory the voices read).
    static void* mallocMem2Aligned32(u64 size, Type type = data);
    static void freeMem2Aligned32(void* p);
    static u64 getUsedSize();
    static void memcpy(void* dst, const void* src, u64 size);
    static void memZero(void* dst, u64 size);
    static int memcmp(const void* a, const void* b, u64 size);

    static Allocator* ms_allocator;
};

// Implemented by the client; operations in the order the library expects.
class Allocator
{
public:
    virtual ~Allocator() = default;
    virtual void* malloc(u64 size, Memory::Type type) = 0;
    virtual void free(void* p) = 0;
    virtual void* mallocAligned(u64 size, u64 alignment, Memory::Type type) = 0;
    virtual void freeAligned(void* p) = 0;
    virtual void* mallocMem2Aligned32(u64 size, Memory::Type type) = 0;
    virtual void freeMem2Aligned32(void* p) = 0;
    virtual u64 getUsedSize() = 0;
    virtual void memcpy(void* dst, const void* src, u64 size) = 0;
    virtual void memZero(void* dst, u64 size) = 0;
    virtual int memcmp(const void* a, const void* b, u64 size) = 0;
};

// Objects of the library: memory from Memory::malloc, placement construction;
// null when the allocator refuses.
template <typename T, typename... Args>
T* AuloHelperNew(Args&&... args)
{
    void* block = Memory::malloc(sizeof(T), Memory::engine);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Virtual destruction, then the block goes back. Null is ignored.
template <typename T>
void AuloHelperDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    Memory::free(object);
}

} // namespace aulo
