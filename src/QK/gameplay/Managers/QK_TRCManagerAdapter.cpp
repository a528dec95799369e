#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"

// The game's overrides come with the game's message flow; this file keeps the
// header/source pair.
