/*
 * Forwards memory and thread calls to the client's allocator and thread pool, held in two static
 * pointers. While a pointer is null its calls fail softly, with null memory, handle 0 or no
 * action. The allocator must stay installed until the last Free, which otherwise does nothing.
 */
#include "private/system/Memory.h"
#include "private/system/Thread.h"

namespace vexo
{

MemoryAllocator* MemoryInterface::m_allocator = nullptr;
ThreadPool* Thread::m_threadPool = nullptr;

void* MemoryInterface::Allocate(size_t size, size_t alignment, const char* file, uint32_t line,
                                MemoryAllocID::IdVal id)
{
    return m_allocator ? m_allocator->Allocate(size, alignment, file, line, id) : nullptr;
}

void* MemoryInterface::Reallocate(void* pointer, size_t size, size_t alignment, const char* file, uint32_t line)
{
    return m_allocator ? m_allocator->Reallocate(pointer, size, alignment, file, line) : nullptr;
}

void MemoryInterface::Free(void* pointer, const char* file, uint32_t line)
{
    // Null pointers are dropped here, so a Vector that never grew can free its storage
    // unconditionally.
    if (m_allocator && pointer)
        m_allocator->Free(pointer, file, line);
}

size_t MemoryInterface::GetDefaultAlignment() { return m_allocator ? m_allocator->GetDefaultAlignment() : 8; }

ThreadPool::Handle Thread::Create(ThreadPool::EntryPoint entry, void* argument, const ThreadPool::Settings& settings)
{
    // Join and Destroy ignore handle 0, so a failed Create needs no special cleanup.
    return m_threadPool ? m_threadPool->Create(entry, argument, settings) : 0;
}

void Thread::Destroy(ThreadPool::Handle handle)
{
    if (m_threadPool && handle)
        m_threadPool->Destroy(handle);
}

void Thread::Join(ThreadPool::Handle handle)
{
    if (m_threadPool && handle)
        m_threadPool->Join(handle);
}

void Thread::Sleep(uint32_t milliseconds)
{
    // Without a pool this returns at once, so a loop that waits by sleeping would spin.
    if (m_threadPool)
        m_threadPool->Sleep(milliseconds);
}

} // namespace vexo
