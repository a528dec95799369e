/*
 * Makes and frees the single picture manager; get() gives null before create() and after
 * destroy(), so its users depend on that order.
 */
#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_KinectPiPManager* QK_KinectPiPManager::s_instance = nullptr;

void QK_KinectPiPManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_KinectPiPManager();
}

void QK_KinectPiPManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

} // namespace QAN
