#include "core/memory/WII/INIT_MEM.h"

#include "core/memory/MemoryHooks.h"
#include "core/memory/WII/MEM_Manager.h"
#include "core/system/ThreadLocalStorage.h"

namespace QAN
{

INIT_MEM::INIT_MEM()
{
    Thread_LocalStorageManager::CreateSingleton();
    CreateMemoryManager();
}

INIT_MEM::~INIT_MEM()
{
    MEM_Manager::s_Destroy();
    Thread_LocalStorageManager::DestroySingleton();
}

void INIT_MEM::CreateMemoryManager()
{
    // The heaps are created in both builds: flag stacks and thread
    // registration live in the manager, and tests reach the heaps directly.
    MEM_Manager::s_Create();
#ifdef QAN_HOST_ALLOCATOR
    Memory::setReallocFunction(host_Realloc);
    Memory::setAlignedMallocFunction(host_AlignedMalloc);
    Memory::setAlignedMallocCategoryFunction(host_AlignedMallocCategory);
    Memory::setAlignedReallocFunction(host_AlignedRealloc);
    Memory::setAlignedFreeFunction(host_AlignedFree);
#else
    Memory::setReallocFunction(wii_Realloc);
    Memory::setAlignedMallocFunction(wii_AlignedMalloc);
    Memory::setAlignedMallocCategoryFunction(wii_AlignedMallocCategory);
    Memory::setAlignedReallocFunction(wii_AlignedRealloc);
    Memory::setAlignedFreeFunction(wii_AlignedFree);
#endif
}

} // namespace QAN
