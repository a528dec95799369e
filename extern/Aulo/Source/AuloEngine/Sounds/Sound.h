#pragma once

// The sound the library's clients hold: the console's voice implementation
// under a platform-neutral name, the base of memory-resident and streamed
// sounds.

#include "AuloEngine/Specific/_Wii/SoundNative_Wii.h"

namespace aulo
{

class Sound : public SoundNative
{
public:
    Sound() = default;
};

} // namespace aulo
