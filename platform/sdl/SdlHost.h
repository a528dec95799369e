#pragma once

// The one owner of SDL2's initialisation, shared by the window, sound and
// (later) input back ends: each takes the parts it needs and gives them back;
// SDL is shut down when the last part is given back.

#include "core/Types.h"

#include <string>

namespace sdlhost
{

enum Part : u32
{
    Part_Audio = 1u << 0,
    Part_Video = 1u << 1,
    Part_Events = 1u << 2,
};

// Starts the parts asked for; false with SDL's reason in `error`.
bool acquire(u32 parts, std::string* error = nullptr);
// Gives back parts taken with acquire (each acquire needs its release).
void release(u32 parts);

} // namespace sdlhost
