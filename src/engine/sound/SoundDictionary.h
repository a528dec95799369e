#pragma once

#include "core/Types.h"
#include "core/container/map.h"

namespace QAN
{

// Where a sound goes: the default, a channel relative to a player (resolved
// through a dictionary) or a fixed output.
enum SoundChannel : u32
{
    SoundChannel_Default = 0,
    SoundChannel_OwnerController = 1,
    SoundChannel_CurrentWinnerController = 2,
    SoundChannel_TV = 3,
    SoundChannel_RemoteDisplay = 4,
    SoundChannel_Controller1 = 5,
    SoundChannel_Controller2 = 6,
    SoundChannel_Controller3 = 7,
    SoundChannel_Controller4 = 8,
    SoundChannel_None = 9,
    SoundChannel_FIRST_VARIABLE = 1,
    SoundChannel_LAST_VARIABLE = 3,
    SoundChannel_FIRST_FIXED = 3,
    SoundChannel_LAST_FIXED = 10,
    SoundChannel_COUNT = 10,
};

// Maps player-relative channels to fixed ones.
class SoundDictionary
{
public:
    // Only a variable channel to a fixed one; anything else is ignored.
    void set(SoundChannel abstractChannel, SoundChannel physicalChannel);
    // The mapped channel, or the channel itself.
    SoundChannel get(SoundChannel abstractChannel) const;

    map<SoundChannel, SoundChannel> m_gameplayToSoundMap;
};

// The audio engine's output-device bit of a fixed channel; 0 forces nothing.
// The two texts are not used.
u32 getAuloDevice(SoundChannel channel, const char* = nullptr, const char* = nullptr);

} // namespace QAN
