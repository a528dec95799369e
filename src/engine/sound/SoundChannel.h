#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/pair.h"

namespace QAN
{

// The sound system's output channels. 1 and 2 are variable: a dictionary
// maps them to one of the fixed ones, 3 to 9.
enum SoundChannel : s32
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
};

// Which fixed channel a variable channel stands for, for one player.
class SoundDictionary
{
public:
    // The mapped channel, or the channel itself when it is not mapped.
    SoundChannel get(SoundChannel channel) const;
    void set(SoundChannel from, SoundChannel to);

    vector<pair<SoundChannel, SoundChannel>> m_gameplayToSoundMap;
};

// The audio device bits of a channel: 1 the console's speakers, 4, 8, 16
// and 32 the controllers' speakers; 0 for no channel. A variable channel
// not mapped to a fixed one plays on the speakers. The texts only name the
// caller in diagnostics.
u32 getAuloDevice(SoundChannel channel, const char* caller = nullptr, const char* what = nullptr);

} // namespace QAN
