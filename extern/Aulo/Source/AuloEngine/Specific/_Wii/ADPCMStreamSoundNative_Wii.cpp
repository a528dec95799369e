/*
 * Gives a streamed voice the decoder state of the provider's current source. prepare keeps the
 * provider under its ADPCM type before the shared stream setup runs, because the state loader
 * later asks it for each channel's header. The loader then starts from that header and, when the
 * voice is already inside a buffer, decodes up to the voice's address.
 */
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"

#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/AdpcmSoundStreamDataProvider.h"
#include "platform/ax/AxDsp.h"
#include "platform/ax/ax.h"

namespace aulo
{

bool ADPCMStreamSoundNative::prepare(AdpcmSoundStreamDataProvider* provider)
{
    m_adpcmProvider = provider;
    return prepareInternal(provider);
}

void ADPCMStreamSoundNative::audiocallback_loadSourceState()
{
    if (!m_adpcmProvider)
        return;
    // The voice may already be some samples into the new source's first
    // buffer, decoded with the old source's state. Decoding those samples
    // again with the new state gives the history the voice needs at its
    // address, so it plays on exactly from there.
    int index = -1;
    u32 played = 0;
    const bool inBuffer = audiocallback_findPlayingBuffer(index, played);
    ax::Voice* voices[2] = {m_voiceL.load(), m_voiceR.load()};
    const Buffer* buffers[2] = {&m_channelBufferArrayL[index < 0 ? 0 : index], &m_channelBufferArrayR[index < 0 ? 0 : index]};
    for (u32 channel = 0; channel < 2; ++channel)
    {
        const DSPADPCM* header = m_adpcmProvider->getDspadpcm(channel);
        if (!voices[channel] || !header)
            continue;
        ax::setVoiceType(voices[channel], ax::VoiceType_Stream);
        ax::Adpcm adpcm;
        for (u32 i = 0; i < 16; ++i)
            adpcm.coefficients[i] = s16(header->coef[i]);
        adpcm.gain = header->gain;
        adpcm.predictorScale = header->ps;
        adpcm.history1 = s16(header->yn1);
        adpcm.history2 = s16(header->yn2);
        const u8* data = buffers[channel]->getBuffer();
        if (inBuffer && data)
        {
            // A frame is 16 nibbles, 2 of header and 14 of samples, and taking 2 off the address
            // of sample 0 gives the frame's start. An offset of 37 nibbles is 2 whole frames and 3
            // samples of the third.
            const u32 begin = bufferAddress(index, int(channel), 0) - 2;
            const u32 address = ax::getVoiceCurrentAddress(voices[channel]);
            const u32 nibbles = address > begin ? address - begin : 0;
            const u32 frames = nibbles / 16;
            const u32 inFrame = nibbles % 16 < 2 ? 0 : nibbles % 16 - 2;
            const u64 limit = buffers[channel]->getSize();
            // The frame being played is included even with no samples due, so that its own
            // predictor byte is loaded; the size check keeps the reads inside the buffer.
            for (u32 frame = 0; frame <= frames && u64(frame) * 8 < limit; ++frame)
            {
                const u8* bytes = data + frame * 8;
                adpcm.predictorScale = bytes[0];
                const u32 count = frame < frames ? 14 : inFrame;
                for (u32 sample = 0; sample < count; ++sample)
                {
                    const u8 byte = bytes[1 + sample / 2];
                    // The high nibble holds the earlier sample, and codes 8 to 15 are negative: 15
                    // becomes -1.
                    const s32 code = sample % 2 ? (byte & 0xF) : (byte >> 4);
                    ax::dsp::decodeAdpcmSample(code >= 8 ? code - 16 : code, u8(adpcm.predictorScale),
                                               adpcm.coefficients, adpcm.history1, adpcm.history2);
                }
            }
        }
        ax::setVoiceAdpcm(voices[channel], adpcm);
        ax::AdpcmLoop loop;
        loop.predictorScale = header->lps;
        loop.history1 = s16(header->lyn1);
        loop.history2 = s16(header->lyn2);
        ax::setVoiceAdpcmLoop(voices[channel], loop);
    }
}

} // namespace aulo
