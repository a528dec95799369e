/*
 * Gives containers their storage and aborts the process, after logging, when memory runs out or a
 * container reports a fatal error. Callers therefore get null only for a zero-byte request.
 */
#include "core/container/ContainerInterface.h"

#include "core/Log.h"
#include "core/memory/Memory.h"

#include <cstdlib>

namespace QAN
{
namespace Private
{

void containerAllocationFailed(const char* what, size_t bytes, MemoryId::QAN_ALLOCATOR_IDS category)
{
    QAN_LOG_ERROR("%s: cannot allocate %zu bytes in category %u, out of memory", what, bytes, unsigned(category));
    std::abort();
}

void containerFatal(const char* message)
{
    QAN_LOG_ERROR("%s", message);
    std::abort();
}

void* containerAlloc(size_t bytes, MemoryId::QAN_ALLOCATOR_IDS category, const char* what)
{
    // An empty container needs no block; containerFree accepts this null back.
    if (bytes == 0)
        return nullptr;
    void* p = Memory::mallocCategory(bytes, category);
    if (!p) [[unlikely]]
        containerAllocationFailed(what, bytes, category);
    return p;
}

void containerFree(void* p)
{
    if (p)
        Memory::free(p);
}

} // namespace Private
} // namespace QAN
