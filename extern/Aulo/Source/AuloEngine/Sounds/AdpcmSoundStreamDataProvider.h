#pragma once

// A stream provider of DSP-ADPCM data: besides the bytes, the streamed voice
// needs each channel's decoder header of the source now playing.

#include "AuloEngine/Sounds/SoundStreamDataProvider.h"

namespace aulo
{

struct DSPADPCM;

class AdpcmSoundStreamDataProvider : public SoundStreamDataProvider
{
public:
    using SoundStreamDataProvider::SoundStreamDataProvider;

    // Channel 0 is the left ("dspL"), 1 the right ("dspR") of the current
    // source; null when the source has no such channel.
    virtual const DSPADPCM* getDspadpcm(u32 channel) const = 0;
};

} // namespace aulo
