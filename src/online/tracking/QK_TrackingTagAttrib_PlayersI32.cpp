#include "online/tracking/QK_TrackingTagAttrib_PlayersI32.h"

namespace QAN
{

QK_TrackingTagAttrib_PlayersI32::QK_TrackingTagAttrib_PlayersI32(const char* name, s32 defaultValue)
    : m_name(name), m_defaultValue(defaultValue)
{
    reset();
}

void QK_TrackingTagAttrib_PlayersI32::incPlayerValue(u32 player)
{
    if (player >= PLAYER_COUNT)
        return;
    m_values[player] = m_playersSetState[player] ? m_values[player] + 1 : 1;
    m_playersSetState[player] = 1;
}

s32 QK_TrackingTagAttrib_PlayersI32::getPlayerValue(u32 player) const
{
    return player < PLAYER_COUNT ? m_values[player] : m_defaultValue;
}

void QK_TrackingTagAttrib_PlayersI32::resetPlayerValue(u32 player)
{
    if (player >= PLAYER_COUNT)
        return;
    m_values[player] = m_defaultValue;
    m_playersSetState[player] = 0;
}

void QK_TrackingTagAttrib_PlayersI32::reset()
{
    for (u32 p = 0; p < PLAYER_COUNT; ++p)
        resetPlayerValue(p);
}

} // namespace QAN
