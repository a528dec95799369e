/*
 * Redirects the two player-relative channels to fixed ones and gives the device bit of a fixed
 * channel.
 */
#include "engine/sound/SoundDictionary.h"

namespace QAN
{

void SoundDictionary::set(SoundChannel abstractChannel, SoundChannel physicalChannel)
{
    const bool variable = abstractChannel == SoundChannel_OwnerController ||
                          abstractChannel == SoundChannel_CurrentWinnerController;
    // SoundChannel_None is allowed as a target; getAuloDevice gives 0 for it, so no output is
    // forced.
    const bool fixed = physicalChannel >= SoundChannel_TV && physicalChannel <= SoundChannel_None;
    if (variable && fixed)
        m_gameplayToSoundMap[abstractChannel] = physicalChannel;
}

SoundChannel SoundDictionary::get(SoundChannel abstractChannel) const
{
    auto it = m_gameplayToSoundMap.find(abstractChannel);
    return it == m_gameplayToSoundMap.end() ? abstractChannel : it->second;
}

u32 getAuloDevice(SoundChannel channel, const char*, const char*)
{
    // A player-relative channel falls to the default and gives 0, so it must go through get first.
    switch (channel)
    {
    case SoundChannel_TV: return 0x01;
    case SoundChannel_RemoteDisplay: return 0x02;
    case SoundChannel_Controller1: return 0x04;
    case SoundChannel_Controller2: return 0x08;
    case SoundChannel_Controller3: return 0x10;
    case SoundChannel_Controller4: return 0x20;
    default: return 0;
    }
}

} // namespace QAN
