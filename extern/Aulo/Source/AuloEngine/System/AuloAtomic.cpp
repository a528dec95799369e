/*
 * Creates and destroys arrays of atomics in one aligned block from Memory. The block does not
 * record its length, so aulo_delete_array must be given the count passed at creation.
 */
#include "AuloEngine/System/AuloAtomic.h"

#include "AuloEngine/System/AuloMemory.h"

#include <new>

namespace aulo
{

Atomic* Atomic::aulo_new_array(u32 count)
{
    if (count == 0)
        return nullptr;
    void* block = Memory::mallocAligned(u64(count) * sizeof(Atomic), 64, Memory::engine);
    if (!block)
        return nullptr;
    Atomic* array = static_cast<Atomic*>(block);
    for (u32 i = 0; i < count; ++i)
        new (&array[i]) Atomic(0);
    return array;
}

void Atomic::aulo_delete_array(Atomic* array, u32 count)
{
    if (!array)
        return;
    for (u32 i = 0; i < count; ++i)
        array[i].~Atomic();
    Memory::freeAligned(array);
}

} // namespace aulo
