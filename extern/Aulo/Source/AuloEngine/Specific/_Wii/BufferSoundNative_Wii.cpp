/*
 * Plays an ADPCM sound straight from sample memory. createVoice checks the borrowed chunks on the
 * client side, keeps host-order headers and nibble addresses in members, then queues the voice
 * creation and its own prepare command. The audio callback later runs that command and uses those
 * members to set the addresses and decoder state of the voices it finds.
 */
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"

#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "platform/ax/ax.h"

#include <cstring>

namespace aulo
{

namespace
{
// The header and data of one channel as a voice can play them: ADPCM, every
// address inside the data, and the data addressable in nibbles.
bool bufferSoundChannel(const u8* header, u32 headerSize, const u8* data, u32 dataSize, DSPADPCM& out,
                        u32& nibbleAddress)
{
    if (!header || !data || dataSize == 0 || !readDspAdpcm(header, headerSize, out))
        return false;
    if (out.format != ax::SampleFormat_Adpcm || out.sample_rate == 0)
        return false;
    const u64 nibbles = u64(dataSize) * 2;
    // Addresses count nibbles and ea is the last one played, so 100 bytes allow an ea of at most
    // 199. Nibbles 0 and 1 of each 16 are the frame's header, where no sample can start: 18
    // passes, 16 does not.
    if (out.ea >= nibbles || out.sa > out.ea || out.ca > out.ea || (out.sa & 15u) < 2 || (out.ca & 15u) < 2)
        return false;
    const u32 offset = ax::arenaOffset(data);
    // An offset of 0 counts as not being in the arena. The end is checked in nibbles as well,
    // since the doubled address has to fit in 32 bits.
    if (offset == 0 || u64(offset) + dataSize > ax::arenaSize() || (u64(offset) + dataSize) * 2 > 0xFFFFFFFFull)
        return false;
    nibbleAddress = offset * 2;
    return true;
}
} // namespace

bool BufferSoundNative::createVoice(const WaveData& wave, const SoundParams& params)
{
    const u8* headerL = wave.getChunkData("dspL");
    const u8* dataL = wave.getChunkData("datL");
    if (!headerL || !dataL)
        return false;
    DSPADPCM left{};
    u32 addressL = 0;
    if (!bufferSoundChannel(headerL, wave.getChunkSize("dspL"), dataL, wave.getChunkSize("datL"), left, addressL))
        return false;
    const u8* headerR = wave.getChunkData("dspR");
    const u8* dataR = wave.getChunkData("datR");
    DSPADPCM right{};
    u32 addressR = 0;
    // A right channel with only one of its chunks is left out and the sound plays as mono, but one
    // with both chunks and bad contents fails the whole creation. Members are written only after
    // these checks, so a failure leaves them as they were.
    if (headerR && dataR &&
        !bufferSoundChannel(headerR, wave.getChunkSize("dspR"), dataR, wave.getChunkSize("datR"), right, addressR))
        return false;

    m_dspadpcmHeaderL = headerL;
    m_dataL = dataL;
    m_dspadpcmHeaderR = headerR && dataR ? headerR : nullptr;
    m_dataR = headerR && dataR ? dataR : nullptr;
    m_headerL = left;
    m_headerR = right;
    m_dataNibbleAddressL = addressL;
    m_dataNibbleAddressR = addressR;
    m_samplingRate = left.sample_rate;

    // Creation is queued ahead of the prepare command, which skips a channel that has no voice.
    createVoiceInternal(isMono(), false);
    postCommand(cmdPrepareAdpcmVoice, params.isLooping() ? 1 : 0);
    setDecibelVolume(0.0f);
    return true;
}

void BufferSoundNative::processCommand(u32 commandId, void* params[4])
{
    if (commandId == cmdPrepareAdpcmVoice)
        audiocallback_prepareAdpcmVoice(params[0] != nullptr);
    else
        SoundNative::processCommand(commandId, params);
}

void BufferSoundNative::audiocallback_prepareAdpcmVoice(bool looping)
{
    struct Channel
    {
        ax::Voice* voice;
        const DSPADPCM* header;
        u32 base;
    };
    const Channel channels[2] = {{m_voiceL.load(), &m_headerL, m_dataNibbleAddressL},
                                 {isMono() ? nullptr : m_voiceR.load(), &m_headerR, m_dataNibbleAddressR}};
    for (const Channel& channel : channels)
    {
        if (!channel.voice)
            continue;
        const DSPADPCM& h = *channel.header;
        ax::setVoiceType(channel.voice, ax::VoiceType_Normal);
        ax::Addresses addresses;
        addresses.looping = looping;
        addresses.format = ax::SampleFormat_Adpcm;
        // Header addresses count from the start of the channel's data, and the base moves them
        // into the arena: sa 2 with base 1000 gives 1002.
        addresses.loop = h.sa + channel.base;
        addresses.end = h.ea + channel.base;
        addresses.current = h.ca + channel.base;
        ax::setVoiceAddresses(channel.voice, addresses);
        ax::Adpcm adpcm;
        for (u32 i = 0; i < 16; ++i)
            adpcm.coefficients[i] = s16(h.coef[i]);
        adpcm.gain = h.gain;
        adpcm.predictorScale = h.ps;
        adpcm.history1 = s16(h.yn1);
        adpcm.history2 = s16(h.yn2);
        ax::setVoiceAdpcm(channel.voice, adpcm);
        ax::AdpcmLoop loop;
        if (looping)
        {
            loop.predictorScale = h.lps;
            loop.history1 = s16(h.lyn1);
            loop.history2 = s16(h.lyn2);
        }
        ax::setVoiceAdpcmLoop(channel.voice, loop);
    }
}

} // namespace aulo
