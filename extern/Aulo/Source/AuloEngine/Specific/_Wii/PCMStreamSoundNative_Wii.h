#pragma once

// A streamed voice of 16-bit PCM pulled from a provider, such as the decoded
// audio of a video.

#include "AuloEngine/Specific/_Wii/StreamSoundNative_Wii.h"

namespace aulo
{

class PCMStreamSoundNative : public StreamSoundNative
{
public:
    enum : u32
    {
        cmdSeedAddresses = 4001,
        cmdLoopAddress = 4002,
        cmdEndOfData = 4003,
    };

    explicit PCMStreamSoundNative(u32 nbChannels) : StreamSoundNative(nbChannels) {}

    bool prepare(SoundStreamDataProvider* provider) { return prepareInternal(provider); }

protected:
    bool isAdpcm() const override { return false; }
    Commands commands() const override { return {cmdSeedAddresses, cmdLoopAddress, 0, cmdEndOfData}; }
};

} // namespace aulo
