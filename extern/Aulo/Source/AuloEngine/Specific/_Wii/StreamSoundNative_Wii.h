#pragma once

// A long sound played by one console voice (two for stereo) that loops over
// two sample buffers while the client refills the one not playing. The client
// pulls data from a provider, splits stereo into per-channel buffers and
// posts address changes; the audio callback applies them once the voice's
// addresses lie in the buffers, follows the buffer switches and reports the
// playing position. Both sides meet through commands, the need-data flags and
// the records ring of submitted buffers.

#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/StreamBufferInfo.h"
#include "AuloEngine/Sounds/Sound.h"

#include <atomic>

namespace aulo
{

class SoundStreamDataProvider;

class StreamSoundNative : public Sound, public PostCallback, public AsyncReadStreamer::SoundToPauseIfStreamIsSlow
{
public:
    enum WaitingForFirstDataState : u32
    {
        notUsed = 0,
        startWaitingForFirstData = 1,
        pausedWhileWaitingForFirstData = 2,
    };

    struct Buffer : MemoryBlock
    {
        u64 m_sizeToSubmit = 0;
        u64 m_playBegin = 0;
        u64 m_playLength = 0;
    };

    explicit StreamSoundNative(u32 nbChannels);
    // Leaves the callback, frees voices still held, then the buffers.
    ~StreamSoundNative() override;

    // Mono: two play buffers of `size` bytes; stereo: two interleaved read
    // buffers of 2 x size and two left and two right play buffers of size.
    virtual bool allocateBuffers(u64 size);
    virtual void freeBuffers();
    virtual bool isStopping() const { return m_isStopping.load(); }
    void postCallback() override;
    // A late disc read pauses the voice like a client pause.
    void pauseBecauseStreamIsSlow() override { pause(); }
    void resumeAfterStreamIsSlow() override { resume(); }

    // Channel count and rate from "fmt "; false when they do not fit the
    // buffers this sound was made for.
    bool createVoice(const WaveData& wave, const SoundParams& params) override;
    void destroyVoice() override;
    bool isVoiceDestroyed() const override;
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void processCommand(u32 commandId, void* params[4]) override;

    // Stereo data to the channels' play buffers: ADPCM by 16-byte groups
    // (8 bytes of a left frame, then 8 of the right one), PCM by alternate
    // 16-bit samples. A trailing part group is left out.
    static void splitInterleaved(const u8* in, u64 bytes, u8* left, u8* right, bool adpcm);

    // Pulls and submits; called by the owner at every sound update.
    void update();
    bool isStopped() const { return !isPlaying(); }
    u64 getSamplePosition() const { return m_samplePos.load(); }
    WaitingForFirstDataState getWaitingForFirstDataState() const { return m_waitingForFirstDataState.load(); }
    StreamBufferInfo& getStreamBufferInfo() { return m_streamBufferInfo; }
    u64 getSourceIndex() const { return m_sourceIndex; }
    int getCurrentReadBuffer() const { return m_currentReadBuffer.load(); }
    u64 getDoubleBufferMaxSize() const { return m_doubleBufferMaxSize; }

protected:
    // What differs between the two sample formats.
    struct Commands
    {
        u32 seed;
        u32 loop;
        u32 loadSourceState; // 0: none
        u32 endOfData;
    };
    virtual bool isAdpcm() const = 0;
    virtual Commands commands() const = 0;
    // Before the first buffer of a source plays (ADPCM: the decoder state).
    virtual void audiocallback_loadSourceState() {}

    bool prepareInternal(SoundStreamDataProvider* provider);
    bool isVoicePlaying() const override;

    bool pullDataToBuffer(int index);
    // Answers the buffer's sample count.
    u32 submitData(int index, bool loop);
    void createWithData(int index);
    // Samples in `bytes` of pulled data.
    u32 sampleCountOf(u64 bytes) const;
    // Posts a change deferred or applied by the callback.
    bool postStreamCommand(u32 commandId, s64 p0 = 0, s64 p1 = 0);

    // Callback side.
    u32 bufferAddress(int index, int channel, u32 sample) const;
    void audiocallback_seed(int index, u32 sampleCount);
    void audiocallback_setLoopAddress(int index);
    void audiocallback_setEndAddress(int index, u32 sampleCount, bool isLastBuffer);
    void audiocallback_endOfData();
    // The buffer the voice plays and the samples played in it; false when
    // its address lies in neither buffer.
    bool audiocallback_findPlayingBuffer(int& index, u32& samplesPlayed) const;

    SoundStreamDataProvider* m_dataProvider = nullptr;
    StreamBufferInfo m_streamBufferInfo;
    StreamBufferInfo::Info* m_currentlyPlayingBufferInfo = nullptr;
    Buffer m_bufferArray[2];
    Buffer m_channelBufferArrayL[2];
    Buffer m_channelBufferArrayR[2];
    u64 m_doubleBufferMaxSize = 0;
    std::atomic<u64> m_samplePos{0};
    u64 m_beginningOfBufferSamplePos = 0;
    u64 m_updateLastSamplePosition = 0;
    int m_nextBufferToSubmit = 0;
    std::atomic<int> m_currentReadBuffer{0};
    u32 m_lastSamplePosInBuffer = 0;
    u32 m_nbStreamChannels;
    std::atomic<WaitingForFirstDataState> m_waitingForFirstDataState{notUsed};
    struct EndAddressOnBuffer
    {
        bool m_needsToBeSet = false;
        int m_bufferIndex = 0;
        u32 m_sampleSize = 0;
        bool m_isLastBuffer = false;
    } m_endAddressOnBuffer;
    struct LoopAddressOnBuffer
    {
        bool m_needsToBeSet = false;
        int m_bufferIndex = 0;
    } m_loopAddressOnBuffer;
    bool m_emptySecondReadNeedsToBeSet = false;
    bool m_axHasValidAddresses = false;
    u64 m_sourceIndex = 0;
    u32 m_previousBufferSampleSize = 0;
    // Arena offsets of the play buffers, so the callback works in the voice
    // library's 32-bit addresses only.
    u32 m_bufferOffsetL[2] = {};
    u32 m_bufferOffsetR[2] = {};
    std::atomic<bool> m_isStopping{false};
    std::atomic<bool> m_needsMoreDataArray[2] = {false, false};
};

} // namespace aulo
