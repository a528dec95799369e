#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

// The localised name of a song's game mode, from the mode, the mode's
// sub-flags and the song's difficulty; LocalisationId::Invalid for a mode
// past the last.
LocalisationId getSongGameModeLocale(SongGameMode mode, u32 subFlags, int difficulty);
// The localised name of a song's difficulty (1 to 4); LocalisationId::Invalid
// for any other.
LocalisationId getDifficultyLocale(int difficulty);

} // namespace QAN
