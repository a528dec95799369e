/*
 * Keeps one manager behind m_this: create builds it once, and destroy lets a later create build
 * another. Neither takes a lock, so calls to them must not overlap.
 */
#include "core/memory/slotAllocatorManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

slotAllocatorManager* slotAllocatorManager::m_this = nullptr;

slotAllocatorManager::slotAllocatorManager() { os::initMutex(m_slotMutex); }

slotAllocatorManager::~slotAllocatorManager()
{
    m_lists[0] = nullptr;
    m_lists[1] = nullptr;
    os::destroyMutex(m_slotMutex);
}

slotAllocatorManager* slotAllocatorManager::create()
{
    if (!m_this)
        m_this = new (MemoryId::mId_Allocator) slotAllocatorManager();
    return m_this;
}

void slotAllocatorManager::destroy()
{
    deleteCategory(m_this);
    m_this = nullptr;
}

} // namespace QAN
