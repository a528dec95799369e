#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_UnlockablesManager* QK_UnlockablesManager::s_instance = nullptr;

void QK_UnlockablesManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UnlockablesManager();
}

void QK_UnlockablesManager::destroy()
{
    QK_UnlockablesManager* instance = s_instance;
    if (!instance)
        return;
    instance->onDestroy();
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_UnlockablesManager::update(f32 /*dt*/)
{
    // A refresh starts once the unlock service is connected; with no such
    // service on this host it waits in State_Refresh_Entry, as on a console
    // that never goes online, and the other states have nothing to do.
}

} // namespace QAN
