/*
 * Points the library's allocation hooks at the engine's heap by constant initialisation, before
 * any static constructor runs.
 */
#include "extern/KNT_LIB/KNT_Memory.h"

#include "core/memory/Memory.h"

namespace KNT_LIB
{

constinit tMallocFunc MallocFuncPtr = Malloc;
constinit tFreeFunc FreeFuncPtr = Free;

void* Malloc(std::size_t size)
{
    return QAN::Memory::mallocCategory(size, QAN::MemoryId::mId_Unknown);
}

void Free(void* block)
{
    QAN::Memory::free(block);
}

} // namespace KNT_LIB
