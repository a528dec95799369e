#include "QK/gameplay/Managers/QK_Player.h"

namespace QAN
{

QK_Player::QK_Player(QK_PlayerId playerId, QK_CoachId coachId, u64 device, bool fake)
    : m_devices{device, device}, m_playerId(playerId), m_coachId(coachId), m_isFakePlayer(fake ? 1 : 0)
{
}

} // namespace QAN
