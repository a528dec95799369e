#pragma once

#include "core/Types.h"

namespace QAN
{

// A tracking attribute holding one integer per player slot, each with a flag
// telling whether it was given; unset entries keep the default.
class QK_TrackingTagAttrib_PlayersI32
{
public:
    static constexpr u32 PLAYER_COUNT = 6;

    explicit QK_TrackingTagAttrib_PlayersI32(const char* name, s32 defaultValue = -1);

    // Counts one more for the player; the first count of a player gives 1
    // whatever the default. Players past the table are ignored.
    void incPlayerValue(u32 player);
    // The default for a player past the table.
    s32 getPlayerValue(u32 player) const;
    bool isPlayerSet(u32 player) const { return player < PLAYER_COUNT && m_playersSetState[player] != 0; }
    void resetPlayerValue(u32 player);
    void reset();
    const char* getName() const { return m_name; }

private:
    const char* m_name;
    s32 m_defaultValue;
    s32 m_values[PLAYER_COUNT];
    s32 m_playersSetState[PLAYER_COUNT];
};

} // namespace QAN
