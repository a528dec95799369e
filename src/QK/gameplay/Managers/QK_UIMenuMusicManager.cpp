#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_UIMenuMusicManager* QK_UIMenuMusicManager::s_instance = nullptr;

void QK_UIMenuMusicManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UIMenuMusicManager();
}

void QK_UIMenuMusicManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

} // namespace QAN
