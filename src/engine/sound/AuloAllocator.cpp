/*
 * Serves the audio library's memory requests from the engine heap and from the ax arena, with one
 * atomic byte count over both. Each allocation writes a header in front of the block it returns,
 * and the matching free reads that header to find the raw start and the size to subtract. A block
 * must go back through the family of calls it came from: the headers look alike, but the raw
 * pointers belong to different heaps.
 */
#include "engine/sound/AuloAllocator.h"

#include "core/memory/Memory.h"
#include "platform/ax/ax.h"

#include <cstring>
#include <limits>

namespace QAN
{

namespace
{
// Each block carries its size and the offset back to the start of what was
// allocated, in the 16 bytes in front of it, so frees can count it back.
constexpr u64 AULO_BLOCK_HEADER = 16;

// The lead must be at least 16, or the header would start before the raw memory. With raw at
// 0x1000 and a lead of 32, the block is 0x1020, the size sits at 0x1010 and the lead at 0x1018.
u8* auloPlaceHeader(u8* raw, u64 lead, u64 size)
{
    u8* block = raw + lead;
    std::memcpy(block - 16, &size, sizeof(size));
    std::memcpy(block - 8, &lead, sizeof(lead));
    return block;
}

// The engine heap category each kind of the library's memory is counted in.
MemoryId::QAN_ALLOCATOR_IDS auloCategory(aulo::Memory::Type type)
{
    switch (type)
    {
    case aulo::Memory::streamBuffers: return MemoryId::mId_AudioStreamBuffers;
    case aulo::Memory::data: return MemoryId::mId_AudioData;
    case aulo::Memory::engine:
    case aulo::Memory::system:
    default: return MemoryId::mId_AudioEngine;
    }
}

void auloReadHeader(void* p, u8*& raw, u64& size)
{
    u8* block = static_cast<u8*>(p);
    u64 lead = 0;
    std::memcpy(&size, block - 16, sizeof(size));
    std::memcpy(&lead, block - 8, sizeof(lead));
    raw = block - lead;
}
} // namespace

void* AuloAllocator::malloc(u64 size, aulo::Memory::Type type) { return mallocAligned(size, 16, type); }

void AuloAllocator::free(void* p) { freeAligned(p); }

void* AuloAllocator::mallocAligned(u64 size, u64 alignment, aulo::Memory::Type type)
{
    // The lead is also the alignment asked of the heap, so adding it keeps the block aligned. An
    // alignment of 64 puts 64 bytes in front; one of 4 is raised to 16.
    const u64 lead = alignment > AULO_BLOCK_HEADER ? alignment : AULO_BLOCK_HEADER;
    if (size > std::numeric_limits<u32>::max() || lead > 4096)
        return nullptr;
    void* raw = Memory::alignedMallocCategory(size + lead, lead, auloCategory(type));
    if (!raw)
        return nullptr;
    // Counts the requested size without the lead, the same number that the header hands back to
    // the free.
    m_usedSize += size;
    return auloPlaceHeader(static_cast<u8*>(raw), lead, size);
}

void AuloAllocator::freeAligned(void* p)
{
    if (!p)
        return;
    u8* raw = nullptr;
    u64 size = 0;
    // Must come before the release, since the header lies in the memory being given back.
    auloReadHeader(p, raw, size);
    m_usedSize -= size;
    Memory::alignedFree(raw);
}

void* AuloAllocator::mallocMem2Aligned32(u64 size, aulo::Memory::Type)
{
    constexpr u64 lead = 32;
    // Leaves room for the lead, so the sum still fits the arena's u32: the largest size,
    // 0xFFFFFFDF, gives exactly 0xFFFFFFFF.
    if (size > std::numeric_limits<u32>::max() - lead)
        return nullptr;
    void* raw = ax::arenaAlloc(static_cast<u32>(size + lead));
    if (!raw)
        return nullptr;
    m_usedSize += size;
    return auloPlaceHeader(static_cast<u8*>(raw), lead, size);
}

void AuloAllocator::freeMem2Aligned32(void* p)
{
    if (!p)
        return;
    u8* raw = nullptr;
    u64 size = 0;
    auloReadHeader(p, raw, size);
    m_usedSize -= size;
    ax::arenaFree(raw);
}

void AuloAllocator::memcpy(void* dst, const void* src, u64 size)
{
    // The size test allows null pointers with a size of zero, which the standard function does not
    // promise to accept.
    if (size)
        std::memcpy(dst, src, size);
}

void AuloAllocator::memZero(void* dst, u64 size)
{
    if (size)
        std::memset(dst, 0, size);
}

int AuloAllocator::memcmp(const void* a, const void* b, u64 size) { return size ? std::memcmp(a, b, size) : 0; }

} // namespace QAN
