#pragma once

#include "vexo/Types.h"

namespace vexo
{

// The library's threads, all made by the client's pool.
class Thread
{
public:
    static ThreadPool* m_threadPool;

    static ThreadPool::Handle Create(ThreadPool::EntryPoint entry, void* argument, const ThreadPool::Settings& settings);
    static void Destroy(ThreadPool::Handle handle);
    static void Join(ThreadPool::Handle handle);
    static void Sleep(uint32_t milliseconds);
};

} // namespace vexo
