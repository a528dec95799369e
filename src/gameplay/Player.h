#pragma once

#include "core/Types.h"

namespace QAN
{

// A local player slot of the game manager: its index and the controller it
// plays with (-1 when none).
class Player
{
public:
    static constexpr u32 NoController = 0xFFFFFFFFu;

    u32 m_index = 0;
    u32 m_controllerId = NoController;
};

} // namespace QAN
