#pragma once

// A buffer of sample or file memory with the alignment its reader needs. The
// memory type decides which allocation call serves it, and freeBuffer uses
// the matching free.

#include "AuloEngine/System/AuloMemory.h"
#include "core/Types.h"

namespace aulo
{

class MemoryBlock
{
public:
    enum MemoryType : u32
    {
        standard = 1,
        xma2_aligned2048 = 2,
        ps3_aligned128 = 3,
        wii_mem2_aligned32 = 4,
        cafe_aligned64 = 5,
    };

    MemoryBlock() = default;
    virtual ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    // Does not free an earlier buffer: callers free first.
    bool allocateBuffer(u64 size, MemoryType type, Memory::Type allocationType);
    void freeBuffer();
    static u64 getDataAlignment(MemoryType type);

    u64 getSize() const { return m_size; }
    u8* getBuffer() const { return static_cast<u8*>(m_buffer); }
    MemoryType getMemoryType() const { return m_memoryType; }

    // The type the console's voices read sample memory from.
    static const MemoryType ms_nativeMemoryType = wii_mem2_aligned32;

private:
    u64 m_size = 0;
    void* m_buffer = nullptr;
    MemoryType m_memoryType = standard;
    bool m_freeBufferInDestructor = false;
};

} // namespace aulo
