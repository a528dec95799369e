/*
 * Resolves variable sound channels to fixed ones and turns a channel into its device bit. A
 * channel goes through a player's dictionary first: the owner's channel mapped to Controller2
 * gives 8, but passed unmapped it gives 1.
 */
#include "engine/sound/SoundChannel.h"

namespace QAN
{

SoundChannel SoundDictionary::get(SoundChannel channel) const
{
    // One step only: with 1 mapped to 2 and 2 to 5, asking for 1 gives 2.
    for (const auto& entry : m_gameplayToSoundMap)
        if (entry.first == channel)
            return entry.second;
    return channel;
}

void SoundDictionary::set(SoundChannel from, SoundChannel to)
{
    // Overwriting keeps one entry per source channel, so get's first match is the latest mapping.
    for (auto& entry : m_gameplayToSoundMap)
        if (entry.first == from)
        {
            entry.second = to;
            return;
        }
    m_gameplayToSoundMap.push_back(pair<SoundChannel, SoundChannel>(from, to));
}

u32 getAuloDevice(SoundChannel channel, const char*, const char*)
{
    switch (channel)
    {
    case SoundChannel_None: return 0u;
    case SoundChannel_Controller1: return 4u;
    case SoundChannel_Controller2: return 8u;
    case SoundChannel_Controller3: return 16u;
    case SoundChannel_Controller4: return 32u;
    case SoundChannel_RemoteDisplay: return 2u;
    case SoundChannel_Default:
    case SoundChannel_OwnerController:
    case SoundChannel_CurrentWinnerController:
    case SoundChannel_TV:
    default: return 1u;
    }
}

} // namespace QAN
