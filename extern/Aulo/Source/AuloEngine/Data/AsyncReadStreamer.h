#pragma once

// Read-ahead over a stream for a streamed voice: two buffers filled by reads
// on the streaming thread while the voice consumes the other, so the sound
// thread never waits for the disc. The first bytes of a stream may already be
// in memory (a prefetch); reads start after them. When a read is late, a
// registered sound is paused until the read completes.
//
// update, stream, seek and close run on the thread that owns the streamer;
// the streaming thread only writes into the buffer of the read in flight and
// into its request.

#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/SeekableStream.h"
#include "core/Types.h"

namespace aulo
{

class FinishedStreamRequestCallbackObject;
class StreamingRequest;
class StreamingThread;

class AsyncReadStreamer : public SeekableStream
{
public:
    // Implemented by the streamed voices.
    class SoundToPauseIfStreamIsSlow
    {
    public:
        virtual void pauseBecauseStreamIsSlow() = 0;
        virtual void resumeAfterStreamIsSlow() = 0;
        virtual ~SoundToPauseIfStreamIsSlow() = default;
    };

    struct BufferInfo
    {
        u64 size = 0;               // bytes not yet consumed
        u64 offsetStartNewData = 0; // bytes consumed
    };

    // Seconds a read may be in flight before the registered sound pauses.
    static constexpr f32 SLOW_STREAM_SECONDS = 0.5f;
    // How long reinit sleeps between looks at the requests in flight.
    static constexpr u32 REINIT_POLL_MS = 100;

    AsyncReadStreamer() = default;
    // Frees the buffers; a read still in flight is cancelled and waited for
    // while the streaming thread runs.
    ~AsyncReadStreamer() override;

    // Two buffers of 2 x normalSize bytes each, zeroed; false when the memory
    // is not there. Buffers held before are freed first.
    bool allocateBuffers(u64 normalSize);
    void freeBuffers();
    u8* getBuffer(u32 index) const;
    u64 getNormalBufferSize() const { return m_normalBufferSize; }

    void setStreamingThread(StreamingThread* thread) { m_streamingThread = thread; }
    StreamingThread* getStreamingThread() const { return m_streamingThread; }
    void setFinishedReadingCallbackObject(FinishedStreamRequestCallbackObject* object)
    {
        m_finishedReadingCallbackObject = object;
    }

    // The first `prefetchSize` bytes of `stream` are already at
    // `prefetchBuffer` (neither is owned). Always true.
    bool setStreamData(const void* prefetchBuffer, u64 prefetchSize, SeekableStream* stream, void* clientData);
    void* getClientData() const { return m_clientData; }

    // The consumer: copies what is buffered, fewer bytes than asked when the
    // reads are behind.
    u64 stream(void* buffer, u64 size) override;
    // Takes finished reads over and issues the next one when `mayIssueRead`.
    void update(bool mayIssueRead);
    bool isReadyToStart() const;
    bool canReinit() const;
    // Closes the stream when that is due, waits for every request in flight,
    // then forgets the stream so setStreamData can start another.
    void reinit();

    // The type is not used: positions are from the beginning.
    u64 seek(u64 position, int type) override;
    u64 getCurrentPos() const override { return m_currentReadPos; }
    u64 getSize() const override { return m_stream ? m_sizeForRead : 0; }
    void resetWritePos();
    // Cancels the read in flight and closes the stream on the streaming
    // thread, once per stream.
    void close() override;

    void setSoundToPauseIfStreamIsSlow(SoundToPauseIfStreamIsSlow* sound);
    bool isPausedBecauseStreamIsSlow() const { return m_pausedSoundBecauseStreamIsSlow; }

    bool hasReadInFlight() const { return m_streamingRequest != nullptr; }
    // Any request the streaming thread has not given back yet: a read, a
    // cancel or a close.
    bool hasRequestInFlight() const
    {
        return m_streamingRequest != nullptr || m_cancelRequest != nullptr || m_closeRequest != nullptr;
    }
    bool writeReachedEndOfStream() const { return m_writeReachedEndOfStream; }
    bool readReachedEndOfStream() const { return m_readReachedEndOfStream; }
    u64 getSizeOfDataAvailable() const { return m_sizeOfDataAvailable; }
    u64 getCurrentWritePos() const { return m_currentWritePos; }
    u64 getOffsetInStreamOfBeginningOfBuffer() const { return m_offsetInStreamOfBeginningOfBuffer; }
    const BufferInfo& getBufferInfo(u32 index) const { return m_bufferInfo[index & 1u]; }
    u32 getNextWriteBuffer() const { return m_nextWriteBuffer; }
    u32 getNextReadBuffer() const { return m_nextReadBuffer; }

private:
    // Gives a finished request back to the thread; when the thread's ring is
    // full it is kept and given back on a later update.
    void releaseRequest(StreamingRequest* request);
    void retryReleases();
    bool takeFinished(StreamingRequest*& request, u64* bytesRead);
    void issueRead();
    u64 streamSize() const;

    static constexpr u32 PENDING_RELEASE_COUNT = 4;

    MemoryBlock m_memoryBuffer;
    u64 m_normalBufferSize = 0;
    StreamingThread* m_streamingThread = nullptr;
    u64 m_sizeOfDataAvailable = 0;
    u32 m_nextWriteBuffer = 0;
    u32 m_nextReadBuffer = 0;
    StreamingRequest* m_streamingRequest = nullptr;
    StreamingRequest* m_cancelRequest = nullptr;
    StreamingRequest* m_closeRequest = nullptr;
    StreamingRequest* m_pendingRelease[PENDING_RELEASE_COUNT] = {};
    bool m_closeRequestNeedsToBeenCalled = false;
    bool m_closeRequestHasBeenCalled = false;
    u64 m_offsetInStreamOfBeginningOfBuffer = 0;
    BufferInfo m_bufferInfo[2];
    u64 m_currentReadPos = 0;
    u64 m_currentWritePos = 0;
    u64 m_sizeForRead = 0;
    u64 m_prefetchBufferSize = 0;
    const u8* m_prefetchBuffer = nullptr;
    SeekableStream* m_stream = nullptr;
    void* m_clientData = nullptr;
    FinishedStreamRequestCallbackObject* m_finishedReadingCallbackObject = nullptr;
    SoundToPauseIfStreamIsSlow* m_soundToPauseIfStreamIsSlow = nullptr;
    bool m_writeReachedEndOfStream = false;
    bool m_readReachedEndOfStream = false;
    bool m_delayReinitOfStreamingBuffers = false;
    f32 m_readRequestStartTime = -1.0f;
    bool m_pausedSoundBecauseStreamIsSlow = false;
    bool m_clientPauseReceivedWhenPausedBecauseStreamIsSlow = false;
};

} // namespace aulo
