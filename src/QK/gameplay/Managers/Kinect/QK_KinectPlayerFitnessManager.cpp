/*
 * Makes and frees the single fitness manager; a repeated create() keeps the instance with its
 * list, while destroy() followed by create() starts with an empty one.
 */
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerFitnessManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_KinectPlayerFitnessManager* QK_KinectPlayerFitnessManager::s_instance = nullptr;

void QK_KinectPlayerFitnessManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_KinectPlayerFitnessManager();
}

void QK_KinectPlayerFitnessManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

} // namespace QAN
