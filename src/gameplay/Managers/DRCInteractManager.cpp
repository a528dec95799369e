/*
 * Creates and deletes the one DRCInteractManager; a repeated create keeps the existing one, and
 * destroy clears the pointer so create can run again.
 */
#include "gameplay/Managers/DRCInteractManager.h"

#include "core/memory/Memory.h"

#include <new>

namespace QAN
{

DRCInteractManager* DRCInteractManager::ms_instance = nullptr;

void DRCInteractManager::create()
{
    if (!ms_instance)
        ms_instance = new (MemoryId::mId_Singleton) DRCInteractManager();
}

void DRCInteractManager::destroy()
{
    deleteCategory(ms_instance);
    ms_instance = nullptr;
}

} // namespace QAN
