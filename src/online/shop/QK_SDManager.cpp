#include "online/shop/QK_SDManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_SDManager* QK_SDManager::s_instance = nullptr;

void QK_SDManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_SDManager();
}

void QK_SDManager::destroy()
{
    QK_SDManager* instance = s_instance;
    s_instance = nullptr;
    deleteCategory(instance);
}

} // namespace QAN
