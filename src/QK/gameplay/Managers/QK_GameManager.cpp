#include "QK/gameplay/Managers/QK_GameManager.h"

// Everything of the game manager is still the generic one's; this file keeps
// the header/source pair.
