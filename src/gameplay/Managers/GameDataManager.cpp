#include "gameplay/Managers/GameDataManager.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <new>

namespace QAN
{

GameDataManager* GameDataManager::s_instance = nullptr;

void GameDataManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) GameDataManager();
}

void GameDataManager::destroy()
{
    if (!s_instance)
        return;
    s_instance->destroyInternal();
    deleteCategory(s_instance);
    s_instance = nullptr;
}

GameDataManager::~GameDataManager() = default;

String8 GameDataManager::getListenerName() const
{
    return String8("GameDataManager");
}

void GameDataManager::destroyInternal()
{
    // No persistent-data class is registered, so there is never one to free:
    // the pointer stays null for the whole run.
    m_persistentGameData = nullptr;
}

} // namespace QAN
