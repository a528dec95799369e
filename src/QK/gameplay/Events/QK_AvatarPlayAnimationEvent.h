#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

enum EAvatarAnimation : s32
{
    AvatarAnimation_Idle = 1,
    AvatarAnimation_Smile = 2,
    AvatarAnimation_Sad = 3,
    AvatarAnimation_Love = 4,
    AvatarAnimation_Taunt = 5,
    AvatarAnimation_Standard = 6,
};

// A local player's avatar plays an animation.
// Only the sender is cooked; the fields are filled at run time.
class QK_AvatarPlayAnimationEvent : public Event
{
    QAN_DECLARE_EVENT(QK_AvatarPlayAnimationEvent, Event)

public:
    QK_AvatarPlayAnimationEvent() = default;
    QK_AvatarPlayAnimationEvent(EAvatarAnimation animation, QK_PlayerId player) : m_animToplay(animation), m_localPlayerId(player) {}

    EAvatarAnimation m_animToplay = AvatarAnimation_Idle;
    QK_PlayerId m_localPlayerId = PLAYER_NONE;
};

} // namespace QAN
