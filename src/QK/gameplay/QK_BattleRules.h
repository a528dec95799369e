#pragma once

#include "core/Types.h"

namespace QAN
{

// Rounds a side must win to win a battle. The referee ends the battle on it
// and the battle HUD stops announcing rounds there, so both read this one.
inline constexpr u32 QK_BATTLE_WINNING_ROUNDS = 3;

} // namespace QAN
