/*
 * Feeds a hardware voice from two play buffers that are refilled in turn. The client's update
 * pulls data into the idle buffer; submitData then records it in m_streamBufferInfo and posts a
 * loop command, so the voice jumps there when the current buffer ends. In the callback,
 * postCallback sees the jump from the voice's address, takes the next record, moves the end
 * address and sets the flag that makes update pull again. allocateBuffers has to succeed before
 * createVoice and prepareInternal, which both refuse while m_doubleBufferMaxSize is 0.
 */
#include "AuloEngine/Specific/_Wii/StreamSoundNative_Wii.h"

#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/SoundStreamDataProvider.h"
#include "platform/ax/ax.h"

#include <cstdint>
#include <cstring>

namespace aulo
{

namespace
{
// One frame is a header byte followed by seven bytes of two samples each, which gives 14 samples
// in 8 bytes.
constexpr u32 kAdpcmFrameBytes = 8;
constexpr u32 kAdpcmFrameSamples = 14;
} // namespace

StreamSoundNative::StreamSoundNative(u32 nbChannels) : m_nbStreamChannels(nbChannels == 2 ? 2 : 1) {}

StreamSoundNative::~StreamSoundNative()
{
    // This has to happen here, not only in the base destructor: once this one ends, the buffers
    // are gone and a virtual call would no longer reach this class's overrides.
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->forgetObject(this, this);
    // The voices read the buffers: they go first.
    {
        AudioCallbackDisabler disabler;
        if (m_voiceL.load() || m_voiceR.load())
            audiocallback_freeVoices();
    }
    freeBuffers();
}

// Earlier buffers are released first, and one failure releases everything, so the result is a full
// set or none. The 0x7FFFFFFF limit keeps 2 * size, the stereo read size, within 32 bits.
bool StreamSoundNative::allocateBuffers(u64 size)
{
    freeBuffers();
    const bool stereo = m_nbStreamChannels == 2;
    bool ok = size > 0 && size <= 0x7FFFFFFFull;
    for (int i = 0; i < 2 && ok; ++i)
    {
        ok = m_channelBufferArrayL[i].allocateBuffer(size, MemoryBlock::wii_mem2_aligned32, Memory::streamBuffers);
        if (ok && stereo)
            ok = m_channelBufferArrayR[i].allocateBuffer(size, MemoryBlock::wii_mem2_aligned32, Memory::streamBuffers) &&
                 m_bufferArray[i].allocateBuffer(2 * size, MemoryBlock::wii_mem2_aligned32, Memory::streamBuffers);
        // The voices address the play buffers by 32-bit nibble addresses.
        if (ok)
        {
            // Offset 0 stands for no buffer, so a block at the very start of the arena is refused.
            // A byte holds two nibbles, hence the doubling: each play buffer must end below 2 GiB
            // in the arena.
            m_bufferOffsetL[i] = ax::arenaOffset(m_channelBufferArrayL[i].getBuffer());
            m_bufferOffsetR[i] = stereo ? ax::arenaOffset(m_channelBufferArrayR[i].getBuffer()) : 0;
            ok = m_bufferOffsetL[i] != 0 && (!stereo || m_bufferOffsetR[i] != 0) &&
                 (u64(m_bufferOffsetL[i]) + size) * 2 <= 0xFFFFFFFFull &&
                 (u64(m_bufferOffsetR[i]) + size) * 2 <= 0xFFFFFFFFull;
        }
    }
    if (!ok)
    {
        freeBuffers();
        return false;
    }
    m_doubleBufferMaxSize = 2 * size;
    return true;
}

// Does not stop the voices, so none may still be reading when this runs. Clearing the offsets
// makes audiocallback_findPlayingBuffer match nothing afterwards.
void StreamSoundNative::freeBuffers()
{
    for (int i = 0; i < 2; ++i)
    {
        m_bufferArray[i].freeBuffer();
        m_channelBufferArrayL[i].freeBuffer();
        m_channelBufferArrayR[i].freeBuffer();
        m_bufferOffsetL[i] = m_bufferOffsetR[i] = 0;
    }
    m_doubleBufferMaxSize = 0;
}

// ---------------------------------------------------------------- client side

bool StreamSoundNative::createVoice(const WaveData& wave, const SoundParams&)
{
    tWAVEFORMATEX format{};
    if (!wave.getFormat(format) || format.nChannels != m_nbStreamChannels || format.nSamplesPerSec == 0 ||
        m_doubleBufferMaxSize == 0)
        return false;
    m_samplingRate = format.nSamplesPerSec;
    {
        InterruptGuard guard;
        m_currentlyPlayingBufferInfo = nullptr;
    }
    m_isStopping.store(false);
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->registerPostCallback(this);
    // Streams take the high priority: a memory-resident sound gives way.
    createVoiceInternal(m_nbStreamChannels == 1, true);
    return true;
}

void StreamSoundNative::destroyVoice()
{
    Sound::destroyVoice();
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->unregisterPostCallback(this);
}

bool StreamSoundNative::isVoiceDestroyed() const { return Sound::isVoiceDestroyed() && !m_registered.load(); }

bool StreamSoundNative::postStreamCommand(u32 commandId, s64 p0, s64 p1) { return postCommand(commandId, p0, p1); }

// True does not mean that data has arrived. If the first pull gives nothing, the state stays at
// startWaitingForFirstData and update tries again; otherwise createWithData sets notUsed and start
// can play at once.
bool StreamSoundNative::prepareInternal(SoundStreamDataProvider* provider)
{
    if (!provider || m_doubleBufferMaxSize == 0)
        return false;
    // The callback must not follow buffers while they are being re-seeded.
    AudioCallbackDisabler disabler;
    m_dataProvider = provider;
    provider->resetState();
    m_nextBufferToSubmit = 0;
    m_currentReadBuffer.store(0);
    m_lastSamplePosInBuffer = 0;
    m_waitingForFirstDataState.store(startWaitingForFirstData);
    m_needsMoreDataArray[0].store(false);
    m_needsMoreDataArray[1].store(false);
    m_lastMultipliedLinearVolume.store(-1);
    m_lastMultipliedPitch.store(-1);
    m_lastMultipliedPan.store(-1);
    m_currentlyPlayingBufferInfo = nullptr;
    m_samplePos.store(0);
    m_updateLastSamplePosition = 0;
    m_endAddressOnBuffer = EndAddressOnBuffer();
    m_loopAddressOnBuffer = LoopAddressOnBuffer();
    m_emptySecondReadNeedsToBeSet = false;
    // Samples left from an earlier use must not be heard if the voice enters a buffer before it is
    // refilled.
    for (int i = 0; i < 2; ++i)
    {
        for (Buffer* buffer : {&m_channelBufferArrayL[i], &m_channelBufferArrayR[i]})
            if (buffer->getBuffer())
                std::memset(buffer->getBuffer(), 0, size_t(buffer->getSize()));
    }
    if (pullDataToBuffer(0))
    {
        createWithData(0);
        m_nextBufferToSubmit = 1;
        m_needsMoreDataArray[1].store(true);
        // Buffer 0 is already m_currentReadBuffer, so postCallback sees no switch into it and
        // would not fetch its record. Without this line no position would be reported until the
        // first switch.
        m_currentlyPlayingBufferInfo = m_streamBufferInfo.getNextReadInfo();
    }
    return true;
}

// Part frames are dropped. 160 bytes of stereo ADPCM are 160 / 16 = 10 frames per channel, thus
// 140 samples; the same 160 bytes of stereo PCM are 160 / 4 = 40 samples.
u32 StreamSoundNative::sampleCountOf(u64 bytes) const
{
    if (isAdpcm())
        return u32(bytes / (u64(kAdpcmFrameBytes) * m_nbStreamChannels) * kAdpcmFrameSamples);
    return u32(bytes / (2ull * m_nbStreamChannels));
}

// Stereo data lands in the interleaved buffer, mono data directly in the play buffer. False means
// there is nothing to submit: the source is at its end or the pull gave no bytes, and update tells
// these apart by the remaining size.
bool StreamSoundNative::pullDataToBuffer(int index)
{
    Buffer& target = m_nbStreamChannels == 2 ? m_bufferArray[index] : m_channelBufferArrayL[index];
    target.m_sizeToSubmit = 0;
    if (!m_dataProvider || !target.getBuffer())
        return false;
    const u64 remaining = m_dataProvider->getRemainingByteSize();
    if (remaining == 0)
        return false;
    // Half a buffer at a time; the rest at once when it fits, so the last
    // buffer is never a short tail.
    const u64 capacity = target.getSize();
    // With a capacity of 1000 and 1700 bytes left, the pulls are 500, 500 and 700: at 1200 left
    // the data still does not fit, at 700 it does.
    const u64 ask = remaining > capacity ? capacity / 2 : remaining;
    target.m_playBegin = m_dataProvider->getCurrentSamplePosition();
    const u64 got = m_dataProvider->pullData(target.getBuffer(), ask);
    target.m_sizeToSubmit = got < ask ? got : ask;
    return target.m_sizeToSubmit != 0;
}

void StreamSoundNative::splitInterleaved(const u8* in, u64 bytes, u8* left, u8* right, bool adpcm)
{
    if (adpcm)
    {
        for (u64 group = 0; group < bytes / 16; ++group)
        {
            std::memcpy(left + group * 8, in + group * 16, 8);
            std::memcpy(right + group * 8, in + group * 16 + 8, 8);
        }
        return;
    }
    for (u64 frame = 0; frame < bytes / 4; ++frame)
    {
        std::memcpy(left + frame * 2, in + frame * 4, 2);
        std::memcpy(right + frame * 2, in + frame * 4 + 2, 2);
    }
}

// pullDataToBuffer must have filled the buffer. The record is written before the loop command is
// posted, because postCallback needs it for the end address once the voice jumps in. loop is false
// for the first buffer of a start, which the seed command sets up instead.
u32 StreamSoundNative::submitData(int index, bool loop)
{
    const bool stereo = m_nbStreamChannels == 2;
    Buffer& source = stereo ? m_bufferArray[index] : m_channelBufferArrayL[index];
    const u64 bytes = source.m_sizeToSubmit;
    if (stereo)
        splitInterleaved(source.getBuffer(), bytes, m_channelBufferArrayL[index].getBuffer(),
                         m_channelBufferArrayR[index].getBuffer(), isAdpcm());
    const u32 count = sampleCountOf(bytes);
    const bool isLast = m_dataProvider->getRemainingByteSize() == 0;
    m_channelBufferArrayL[index].m_playBegin = source.m_playBegin;
    m_channelBufferArrayL[index].m_playLength = count;
    {
        InterruptGuard guard;
        StreamBufferInfo::Info* info = m_streamBufferInfo.getNextWriteInfo();
        info->setInfo(m_channelBufferArrayL[index].getBuffer(),
                      reinterpret_cast<void*>(static_cast<uintptr_t>(m_dataProvider->getClientData())),
                      m_dataProvider->getEntireSampleSize(), source.m_playBegin, count, m_sourceIndex, isLast);
    }
    if (loop)
        postStreamCommand(commands().loop, index);
    source.m_sizeToSubmit = 0;
    m_needsMoreDataArray[index].store(false);
    m_isStopping.store(false);
    return count;
}

void StreamSoundNative::createWithData(int index)
{
    m_previousBufferSampleSize = 0;
    {
        InterruptGuard guard;
        m_streamBufferInfo.reinit();
    }
    m_needsMoreDataArray[index].store(true);
    // The first record of a new start belongs to source 0, so the callback
    // sees no source change between it and the next.
    m_sourceIndex = 0;
    const u32 count = submitData(index, false);
    // The seed is posted ahead of the source state and of the start that follows, and commands run
    // in that order, so the voice has its addresses before it runs.
    postStreamCommand(commands().seed, index, count);
    if (commands().loadSourceState)
        postStreamCommand(commands().loadSourceState);
    m_waitingForFirstDataState.store(notUsed);
}

void StreamSoundNative::start()
{
    m_samplePos.store(0);
    // Without data the start waits for the first buffer (see update).
    if (m_waitingForFirstDataState.load() != notUsed)
        return;
    Sound::start();
}

// While the first data is awaited only the state changes, and update acts on it later. Such pauses
// are not counted: a second one changes nothing, and one resume undoes both.
void StreamSoundNative::pause()
{
    const WaitingForFirstDataState waiting = m_waitingForFirstDataState.load();
    if (waiting == startWaitingForFirstData)
        m_waitingForFirstDataState.store(pausedWhileWaitingForFirstData);
    else if (waiting == notUsed)
        Sound::pause();
}

void StreamSoundNative::resume()
{
    const WaitingForFirstDataState waiting = m_waitingForFirstDataState.load();
    if (waiting == pausedWhileWaitingForFirstData)
        m_waitingForFirstDataState.store(startWaitingForFirstData);
    else if (waiting == notUsed)
        Sound::resume();
}

void StreamSoundNative::stop()
{
    m_waitingForFirstDataState.store(notUsed);
    Sound::stop();
    m_nextBufferToSubmit = 0;
    m_needsMoreDataArray[0].store(false);
    m_samplePos.store(0);
}

bool StreamSoundNative::isVoicePlaying() const
{
    return m_waitingForFirstDataState.load() != notUsed || Sound::isVoicePlaying();
}

// While the first data is awaited this only tries to pull, and on success seeds and starts the
// voice. After that it refills at most one buffer a call, once postCallback has flagged it; if a
// pull gives nothing, the flag stays set for the next call.
void StreamSoundNative::update()
{
    const WaitingForFirstDataState waiting = m_waitingForFirstDataState.load();
    if (waiting != notUsed)
    {
        if (!pullDataToBuffer(m_nextBufferToSubmit))
            return;
        createWithData(m_nextBufferToSubmit);
        m_nextBufferToSubmit ^= 1;
        m_needsMoreDataArray[1].store(true);
        {
            InterruptGuard guard;
            m_currentlyPlayingBufferInfo = m_streamBufferInfo.getNextReadInfo();
        }
        updateRouting(true);
        Sound::start();
        // Paused before the data came: started and paused at once (one
        // callback runs both before any sample is mixed), so the resume
        // plays it, a stop stops it and a disc error holds it like any voice.
        if (waiting == pausedWhileWaitingForFirstData)
            Sound::pause();
        return;
    }

    if (isStopped())
        m_isStopping.store(false);
    if (!m_dataProvider || !isPlaying() || !m_hasCreatedVoiceOrCreationRequested)
        return;
    const u64 position = getSamplePosition();
    const int next = m_nextBufferToSubmit;
    if (m_needsMoreDataArray[next].load())
    {
        if (pullDataToBuffer(next))
        {
            submitData(next, true);
            m_nextBufferToSubmit ^= 1;
        }
        else if (m_dataProvider->getRemainingByteSize() == 0 &&
                 m_dataProvider->udpateAndChangeSourceWhenPossible(position))
        {
            // The new number goes into the records of the new source. postCallback compares it at
            // the buffer switch, so the source state is loaded when the new source starts to play,
            // not when its data is pulled.
            ++m_sourceIndex;
            if (pullDataToBuffer(next))
            {
                submitData(next, true);
                m_nextBufferToSubmit ^= 1;
            }
            else
                postStreamCommand(commands().endOfData);
        }
    }
    if (position < m_updateLastSamplePosition)
        m_dataProvider->resetState();
    m_updateLastSamplePosition = position;
}

// ---------------------------------------------------------------- callback side

void StreamSoundNative::processCommand(u32 commandId, void* params[4])
{
    // These numbers come from the derived class and are tested before the base class sees the
    // command, so they must differ from the base's CommandId values.
    const Commands ids = commands();
    const int p0 = static_cast<int>(reinterpret_cast<intptr_t>(params[0]));
    const u32 p1 = static_cast<u32>(reinterpret_cast<intptr_t>(params[1]));
    if (commandId == ids.seed)
        audiocallback_seed(p0 & 1, p1);
    else if (commandId == ids.loop)
        audiocallback_setLoopAddress(p0 & 1);
    else if (ids.loadSourceState && commandId == ids.loadSourceState)
        audiocallback_loadSourceState();
    else if (commandId == ids.endOfData)
        audiocallback_endOfData();
    else
        Sound::processCommand(commandId, params);
}

// ADPCM addresses count nibbles and skip the two header nibbles of each 16-nibble frame; PCM
// addresses count 16-bit samples. With a byte offset of 4096, ADPCM sample 0 is at 8194, sample 13
// at 8207 and sample 14 at 8210, while PCM sample 10 is at 2058.
u32 StreamSoundNative::bufferAddress(int index, int channel, u32 sample) const
{
    const u32 offset = channel == 0 ? m_bufferOffsetL[index] : m_bufferOffsetR[index];
    if (isAdpcm())
        return offset * 2 + sample / kAdpcmFrameSamples * 16 + sample % kAdpcmFrameSamples + 2;
    return offset / 2 + sample;
}

void StreamSoundNative::audiocallback_seed(int index, u32 sampleCount)
{
    ax::Voice* voices[2] = {m_voiceL.load(), m_voiceR.load()};
    for (int channel = 0; channel < 2; ++channel)
    {
        if (!voices[channel])
            continue;
        ax::Addresses addresses;
        addresses.looping = false;
        addresses.format = isAdpcm() ? ax::SampleFormat_Adpcm : ax::SampleFormat_Pcm16;
        addresses.loop = addresses.current = bufferAddress(index, channel, 0);
        // The end address is that of the last sample itself, hence the minus one; an empty buffer
        // falls back to sample 0.
        addresses.end = bufferAddress(index, channel, sampleCount ? sampleCount - 1 : 0);
        ax::setVoiceAddresses(voices[channel], addresses);
    }
    m_currentReadBuffer.store(index);
    m_lastSamplePosInBuffer = 0;
    m_axHasValidAddresses = false;
}

void StreamSoundNative::audiocallback_setLoopAddress(int index)
{
    if (!m_axHasValidAddresses)
    {
        m_loopAddressOnBuffer = {true, index};
        return;
    }
    ax::Voice* voices[2] = {m_voiceL.load(), m_voiceR.load()};
    const Buffer* buffers[2] = {&m_channelBufferArrayL[index], &m_channelBufferArrayR[index]};
    for (int channel = 0; channel < 2; ++channel)
    {
        if (!voices[channel])
            continue;
        ax::setVoiceLoopAddress(voices[channel], bufferAddress(index, channel, 0));
        ax::setVoiceLooping(voices[channel], true);
        if (isAdpcm() && buffers[channel]->getBuffer())
        {
            ax::AdpcmLoop loop;
            // The first byte of the buffer is the header of its first frame, which the decoder
            // needs at the jump. The client fills the buffer before it posts the command.
            loop.predictorScale = buffers[channel]->getBuffer()[0];
            ax::setVoiceAdpcmLoop(voices[channel], loop);
        }
    }
}

// On a buffer switch the end address still lies in the buffer the voice has left and has to follow
// it. For the last buffer looping goes off, so the voice ends there instead of jumping to the loop
// address.
void StreamSoundNative::audiocallback_setEndAddress(int index, u32 sampleCount, bool isLastBuffer)
{
    if (!m_axHasValidAddresses)
    {
        m_endAddressOnBuffer = {true, index, sampleCount, isLastBuffer};
        return;
    }
    ax::Voice* voices[2] = {m_voiceL.load(), m_voiceR.load()};
    for (int channel = 0; channel < 2; ++channel)
    {
        if (!voices[channel])
            continue;
        ax::setVoiceEndAddress(voices[channel], bufferAddress(index, channel, sampleCount ? sampleCount - 1 : 0));
        if (isLastBuffer)
            ax::setVoiceLooping(voices[channel], false);
    }
}

void StreamSoundNative::audiocallback_endOfData()
{
    if (!m_axHasValidAddresses)
    {
        m_emptySecondReadNeedsToBeSet = true;
        return;
    }
    // With looping off the voice stops at its present end address, so the buffer being played is
    // still heard to its end.
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
        if (voice)
            ax::setVoiceLooping(voice, false);
    m_isStopping.store(true);
}

// Only the left voice is asked, and its position stands for both channels. The address becomes a
// byte offset first: nibbles halved, 16-bit samples doubled.
bool StreamSoundNative::audiocallback_findPlayingBuffer(int& index, u32& samplesPlayed) const
{
    ax::Voice* voice = m_voiceL.load();
    if (!voice)
        return false;
    const u32 address = ax::getVoiceCurrentAddress(voice);
    const u64 byte = isAdpcm() ? u64(address) / 2 : u64(address) * 2;
    for (int i = 0; i < 2; ++i)
    {
        const u64 begin = m_bufferOffsetL[i];
        if (begin == 0 || byte < begin || byte >= begin + m_channelBufferArrayL[i].getSize())
            continue;
        index = i;
        // The header byte is spread evenly over the frame, so ADPCM counts are exact at frame
        // starts and close in between: 16 bytes in gives 28 samples, 20 bytes gives 35.
        samplesPlayed = isAdpcm() ? u32((byte - begin) * kAdpcmFrameSamples / kAdpcmFrameBytes)
                                  : u32(address - begin / 2);
        return true;
    }
    return false;
}

void StreamSoundNative::postCallback()
{
    ax::Voice* voice = m_voiceL.load();
    if (!voice || ax::getVoiceState(voice) != ax::VoiceState_Running)
        return;
    int playing = 0;
    u32 played = 0;
    if (!audiocallback_findPlayingBuffer(playing, played))
        return;
    m_axHasValidAddresses = true;
    // One deferred change a callback, the end address first.
    if (m_endAddressOnBuffer.m_needsToBeSet)
    {
        m_endAddressOnBuffer.m_needsToBeSet = false;
        audiocallback_setEndAddress(m_endAddressOnBuffer.m_bufferIndex, m_endAddressOnBuffer.m_sampleSize,
                                    m_endAddressOnBuffer.m_isLastBuffer);
    }
    else if (m_loopAddressOnBuffer.m_needsToBeSet)
    {
        m_loopAddressOnBuffer.m_needsToBeSet = false;
        audiocallback_setLoopAddress(m_loopAddressOnBuffer.m_bufferIndex);
    }
    else if (m_emptySecondReadNeedsToBeSet)
    {
        m_emptySecondReadNeedsToBeSet = false;
        audiocallback_endOfData();
    }

    // The voice has jumped to the other buffer. Each submitted buffer has one record and one is
    // taken per switch, which keeps the ring in step with the voice.
    if (playing != m_currentReadBuffer.load())
    {
        m_currentReadBuffer.store(playing);
        m_lastSamplePosInBuffer = 0;
        const StreamBufferInfo::Info* previous = m_currentlyPlayingBufferInfo;
        m_currentlyPlayingBufferInfo = m_streamBufferInfo.getNextReadInfo();
        if (m_currentlyPlayingBufferInfo)
            audiocallback_setEndAddress(playing, m_currentlyPlayingBufferInfo->m_bufferSampleSize,
                                        m_currentlyPlayingBufferInfo->m_isLastBuffer);
        m_needsMoreDataArray[playing ^ 1].store(true);
        if (m_currentlyPlayingBufferInfo && previous &&
            m_currentlyPlayingBufferInfo->m_sourceIndex != previous->m_sourceIndex)
            audiocallback_loadSourceState();
    }

    if (played > m_lastSamplePosInBuffer && m_currentlyPlayingBufferInfo)
    {
        // A buffer that began at source sample 28000 with 35 samples played reports 28035. Nothing
        // is reported when the count has not grown since the last callback.
        const u64 position = m_currentlyPlayingBufferInfo->m_sourceSamplePositionBeforeSubmit + played;
        m_samplePos.store(position);
        m_streamBufferInfo.audioCallbackUpdateStreamPosition(m_currentlyPlayingBufferInfo->m_clientData, position);
    }
    m_lastSamplePosInBuffer = played;
}

} // namespace aulo
