/*
 * Implements the element and allocation counters that the container tests share. An AllocCounter
 * swaps the engine's two memory hooks for counting ones, which forward to the saved hooks, and
 * puts the old ones back when destroyed. The counts are file-level state because the hooks are
 * plain functions without an object.
 */
#include "ContainerTestSupport.h"

namespace QKTest
{

int Tracked::s_live = 0;
int Tracked::s_constructed = 0;

namespace
{
QAN::Memory::MallocCategoryFunction s_nextMalloc = nullptr;
QAN::Memory::FreeFunction s_nextFree = nullptr;
u32 s_allocs = 0;
u32 s_frees = 0;
bool s_fail = false;
QAN::MemoryId::QAN_ALLOCATOR_IDS s_lastCategory = QAN::MemoryId::mId_Invalid;

void* countingMalloc(size_t size, QAN::MemoryId::QAN_ALLOCATOR_IDS category)
{
    // A forced failure returns before the bookkeeping, so it changes neither the count nor the
    // last category.
    if (s_fail)
        return nullptr;
    ++s_allocs;
    s_lastCategory = category;
    return s_nextMalloc(size, category);
}

void countingFree(void* p)
{
    // Freeing null is forwarded but not counted, which keeps frees comparable with successful
    // allocations.
    if (p)
        ++s_frees;
    s_nextFree(p);
}
} // namespace

AllocCounter::AllocCounter()
    : m_previousMalloc(QAN::Memory::m_mallocCategoryFunction), m_previousFree(QAN::Memory::m_freeFunction)
{
    // The forwarding targets must be set before the hooks go in, since the counting functions call
    // through them.
    s_nextMalloc = m_previousMalloc;
    s_nextFree = m_previousFree;
    s_allocs = 0;
    s_frees = 0;
    s_fail = false;
    s_lastCategory = QAN::MemoryId::mId_Invalid;
    QAN::Memory::m_mallocCategoryFunction = &countingMalloc;
    QAN::Memory::m_freeFunction = &countingFree;
}

AllocCounter::~AllocCounter()
{
    QAN::Memory::m_mallocCategoryFunction = m_previousMalloc;
    QAN::Memory::m_freeFunction = m_previousFree;
    s_fail = false;
}

u32 AllocCounter::allocs()
{
    return s_allocs;
}

u32 AllocCounter::frees()
{
    return s_frees;
}

QAN::MemoryId::QAN_ALLOCATOR_IDS AllocCounter::lastCategory()
{
    return s_lastCategory;
}

void AllocCounter::failAllocations(bool fail)
{
    s_fail = fail;
}

} // namespace QKTest
