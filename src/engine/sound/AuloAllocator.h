#pragma once

// The engine's allocator of the audio library: engine heap blocks in the
// audio categories (engine and system memory in the engine's, stream buffers
// and data in their own), sample memory from the voice library's arena, which
// stands for the second bank the voices read. malloc and free are one pair,
// as are the aligned and the second-bank calls. Callable from the audio
// callback and the streaming thread.

#include "AuloEngine/System/AuloMemory.h"

#include <atomic>

namespace QAN
{

class AuloAllocator : public aulo::Allocator
{
public:
    void* malloc(u64 size, aulo::Memory::Type type) override;
    void free(void* p) override;
    void* mallocAligned(u64 size, u64 alignment, aulo::Memory::Type type) override;
    void freeAligned(void* p) override;
    void* mallocMem2Aligned32(u64 size, aulo::Memory::Type type) override;
    void freeMem2Aligned32(void* p) override;
    // Bytes the library holds now, both banks together.
    u64 getUsedSize() override { return m_usedSize.load(); }
    void memcpy(void* dst, const void* src, u64 size) override;
    void memZero(void* dst, u64 size) override;
    int memcmp(const void* a, const void* b, u64 size) override;

private:
    std::atomic<u64> m_usedSize{0};
};

} // namespace QAN
