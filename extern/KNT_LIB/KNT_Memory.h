#pragma once

// The library's only link to its host: every signal and measure object is
// allocated through these two replaceable hooks. By default they go to the
// engine's categorised allocation (uncategorised block); a host that wants
// another heap points them elsewhere before building any manager, and keeps
// them unchanged while managers exist.

#include <cstddef>
#include <new>

namespace KNT_LIB
{

using tMallocFunc = void* (*)(std::size_t size);
using tFreeFunc = void (*)(void* block);

extern tMallocFunc MallocFuncPtr;
extern tFreeFunc FreeFuncPtr;

// Default hooks: the engine's allocation in its uncategorised memory; null
// when the heap is exhausted.
void* Malloc(std::size_t size);
void Free(void* block);

// Builds an object in a block from MallocFuncPtr; null when the hook fails.
template <typename T, typename... Args>
T* pNewWithHooks(Args&&... args)
{
    void* block = MallocFuncPtr(sizeof(T));
    if (!block)
        return nullptr;
    return new (block) T(static_cast<Args&&>(args)...);
}

// Destroys an object made by pNewWithHooks and gives its block back.
template <typename T>
void DeleteWithHooks(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeFuncPtr(object);
}

} // namespace KNT_LIB
