#pragma once

// The one SDL set-up of the host stand-ins: each back end that needs SDL
// (video window, later sound and keyboard) acquires the subsystems it uses and
// releases them; SDL itself is started with the first and stopped after the
// last. Call from the main thread.

#include "core/Types.h"

#include <string>

namespace sdlhost
{

// Subsystems as SDL_INIT_* flags. False, with SDL's reason, when they cannot start.
bool acquire(u32 subsystems, std::string& error);
void release(u32 subsystems);

} // namespace sdlhost
