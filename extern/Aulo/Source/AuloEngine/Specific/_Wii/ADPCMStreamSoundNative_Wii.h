#pragma once

// A streamed voice of DSP-ADPCM data ("datS" stereo, "datL" mono) pulled
// from a provider that also gives each channel's decoder header.

#include "AuloEngine/Specific/_Wii/StreamSoundNative_Wii.h"

namespace aulo
{

class AdpcmSoundStreamDataProvider;

class ADPCMStreamSoundNative : public StreamSoundNative
{
public:
    enum : u32
    {
        cmdSeedAddresses = 3001,
        cmdLoopAddress = 3002,
        cmdLoadDecoderState = 3003,
        cmdEndOfData = 3004,
    };

    explicit ADPCMStreamSoundNative(u32 nbChannels) : StreamSoundNative(nbChannels) {}

    bool prepare(AdpcmSoundStreamDataProvider* provider);

protected:
    bool isAdpcm() const override { return true; }
    Commands commands() const override { return {cmdSeedAddresses, cmdLoopAddress, cmdLoadDecoderState, cmdEndOfData}; }
    // The decoder state of the provider's current source, and the voice
    // type that carries history from buffer to buffer.
    void audiocallback_loadSourceState() override;

private:
    AdpcmSoundStreamDataProvider* m_adpcmProvider = nullptr;
};

} // namespace aulo
