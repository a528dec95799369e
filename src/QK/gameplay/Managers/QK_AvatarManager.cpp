/*
 * Holds the avatar manager singleton and queues players whose avatar is to be shown; the queue is
 * a set, so a repeated request leaves one entry.
 */
#include "QK/gameplay/Managers/QK_AvatarManager.h"

#include "core/memory/Memory.h"

namespace QAN
{

QK_AvatarManager* QK_AvatarManager::s_instance = nullptr;

void QK_AvatarManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_AvatarManager();
}

void QK_AvatarManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void QK_AvatarManager::changeAvatar(QK_PlayerId player, int)
{
    // The unsigned cast also rejects negative ids.
    if (player == PLAYER_NONE || u32(player) >= u32(PLAYER_MAX))
        return;
    addAvatar(player);
}

void QK_AvatarManager::addAvatar(QK_PlayerId player)
{
    m_avatarToAdd.insert(player);
}

} // namespace QAN
