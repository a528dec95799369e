#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/set.h"

namespace QAN
{

// Where the avatars are being shown, which decides how the avatar manager
// loads and lights them.
enum EAvatar_GameMode : u32
{
    Avatar_GameMode_None = 0,
    Avatar_GameMode_Menu = 1,
    Avatar_GameMode_Lobby = 2,
    Avatar_GameMode_GVX = 3,
    Avatar_GameMode_Game = 4,
    Avatar_GameMode_Recap = 5,
    Avatar_GameMode_Max = 6,
};

// The players' avatars. This form only keeps the part of the game they are
// shown in; loading and showing them comes with the avatar data.
class QK_AvatarManager
{
public:
    static void create();
    static void destroy();
    static QK_AvatarManager* getptr() { return s_instance; }

    void setMode(EAvatar_GameMode mode) { m_avatarMode = mode; }
    EAvatar_GameMode getMode() const { return m_avatarMode; }

    // Shows the player's current avatar again (his card's avatar changed).
    void changeAvatar(QK_PlayerId player, int showOnSpawn);
    // Queues the player for an avatar, once.
    void addAvatar(QK_PlayerId player);

    EAvatar_GameMode m_avatarMode = Avatar_GameMode_None;
    set<QK_PlayerId> m_avatarToAdd;

private:
    static QK_AvatarManager* s_instance;
};

} // namespace QAN
