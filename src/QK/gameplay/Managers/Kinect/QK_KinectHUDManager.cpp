/*
 * Makes and frees the single HUD manager; a second create() keeps the existing one, and clearing
 * the pointer lets a later create() start afresh.
 */
#include "QK/gameplay/Managers/Kinect/QK_KinectHUDManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_KinectHUDManager* QK_KinectHUDManager::s_instance = nullptr;

void QK_KinectHUDManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_KinectHUDManager();
}

void QK_KinectHUDManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

} // namespace QAN
