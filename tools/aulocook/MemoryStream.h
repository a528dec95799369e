/*
 * Supplies the two things the audio library needs from its host, a byte source and memory. The
 * stream owns its bytes, so the caller's vector may go away. The allocator keeps no state of its
 * own, and its 32-byte pair goes through the general aligned pair; a subclass that redirects one
 * half of a pair must redirect the other too, or blocks return to the wrong heap.
 */
#pragma once

// Host helpers for reading containers back with the audio library: a
// seekable stream over bytes in memory and a plain heap allocator.

#include "AuloEngine/Data/SeekableStream.h"
#include "AuloEngine/System/AuloMemory.h"

#include <cstdint>
#include <vector>

namespace aulocook
{

class MemoryStream : public aulo::SeekableStream
{
public:
    explicit MemoryStream(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    u64 stream(void* buffer, u64 size) override;
    void close() override {}
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override { return m_pos; }
    u64 getSize() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    u64 m_pos = 0;
};

class HostAllocator : public aulo::Allocator
{
public:
    void* malloc(u64 size, aulo::Memory::Type) override;
    void free(void* p) override;
    void* mallocAligned(u64 size, u64 alignment, aulo::Memory::Type) override;
    void freeAligned(void* p) override;
    void* mallocMem2Aligned32(u64 size, aulo::Memory::Type) override { return mallocAligned(size, 32, aulo::Memory::data); }
    void freeMem2Aligned32(void* p) override { freeAligned(p); }
    // No accounting is kept, so this is not a measure of use.
    u64 getUsedSize() override { return 0; }
    void memcpy(void* dst, const void* src, u64 size) override;
    void memZero(void* dst, u64 size) override;
    int memcmp(const void* a, const void* b, u64 size) override;
};

} // namespace aulocook
