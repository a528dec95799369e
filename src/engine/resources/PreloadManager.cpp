#include "engine/resources/PreloadManager.h"

#include "core/memory/Memory.h"
#include "core/system/ThreadSettings.h"

namespace QAN
{

PreloadManager* PreloadManager::s_instance = nullptr;

PreloadManager::~PreloadManager()
{
    m_thread.stop(false);
}

void PreloadManager::create()
{
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_Resource) PreloadManager();
    if (s_instance)
        s_instance->m_thread.start(eThreadId_PreLoadManager, nullptr, nullptr);
}

void PreloadManager::stopThread()
{
    if (s_instance)
        s_instance->m_thread.stop(true);
}

void PreloadManager::destroy()
{
    PreloadManager* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

} // namespace QAN
