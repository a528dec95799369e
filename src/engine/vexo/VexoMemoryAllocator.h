#pragma once

#include "core/memory/MemoryId.h"

#include "vexo/Types.h"

namespace QAN
{

// The video library's memory on the engine heaps, charged per kind of
// allocation: codec, parser and read buffers have their own categories.
class VexoMemoryAllocator : public vexo::MemoryAllocator
{
public:
    static constexpr size_t DEFAULT_ALIGNMENT = 8;

    void* Allocate(size_t size, size_t alignment, const char* file, uint32_t line,
                   vexo::MemoryAllocID::IdVal id) override;
    void* Reallocate(void* block, size_t size, size_t alignment, const char* file, uint32_t line) override;
    void Free(void* block, const char* file, uint32_t line) override;
    size_t GetDefaultAlignment() const override { return DEFAULT_ALIGNMENT; }

    static MemoryId::QAN_ALLOCATOR_IDS getCategory(vexo::MemoryAllocID::IdVal id);
};

} // namespace QAN
