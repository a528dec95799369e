/*
 * Keeps one bit per manager id in a file-wide mask; init adds bits to it and destroy clears them
 * all.
 */
#include "engine/display/CameraControllerManager.h"

namespace QAN
{

namespace
{
u32 s_initialisedMask = 0;
}

void CameraControllerManager::init(u32 mask)
{
    // ORed in, so a second call adds managers; bits past MANAGER_COUNT are dropped.
    s_initialisedMask |= mask & ((1u << MANAGER_COUNT) - 1u);
}

void CameraControllerManager::destroy()
{
    s_initialisedMask = 0;
}

bool CameraControllerManager::isInitialised(u32 id)
{
    return id < MANAGER_COUNT && (s_initialisedMask & (1u << id)) != 0;
}

} // namespace QAN
