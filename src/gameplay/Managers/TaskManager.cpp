/*
 * Creates the single instance on the first request and frees it on release, after which a new one
 * can be made.
 */
#include "gameplay/Managers/TaskManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

TaskManager* TaskManager::s_instance = nullptr;

void TaskManager::createInstance()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) TaskManager();
}

void TaskManager::releaseInstance()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

} // namespace QAN
