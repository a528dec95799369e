#pragma once

// A DSP-ADPCM sound held whole in sample memory ("dspL"/"datL", and
// "dspR"/"datR" for stereo). The chunks are borrowed from the loaded wave
// data, which must outlive the voice.

#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/Sound.h"

namespace aulo
{

class BufferSoundNative : public Sound
{
public:
    enum : u32
    {
        cmdPrepareAdpcmVoice = 2001,
    };

    BufferSoundNative() = default;

    // False, with no voice asked for, when the left header or data is
    // missing, a header is short, not ADPCM or addresses past its data, or
    // the data does not lie in sample memory the voices can address.
    bool createVoice(const WaveData& wave, const SoundParams& params) override;
    void processCommand(u32 commandId, void* params[4]) override;

    bool isMono() const { return !m_dataR || !m_dspadpcmHeaderR; }

private:
    void audiocallback_prepareAdpcmVoice(bool looping);

    const u8* m_dspadpcmHeaderL = nullptr;
    const u8* m_dspadpcmHeaderR = nullptr;
    const u8* m_dataL = nullptr;
    const u8* m_dataR = nullptr;
    // Host-order copies of the headers and the data's nibble addresses in
    // the sample arena, checked on the client side.
    DSPADPCM m_headerL{};
    DSPADPCM m_headerR{};
    u32 m_dataNibbleAddressL = 0;
    u32 m_dataNibbleAddressR = 0;
};

} // namespace aulo
