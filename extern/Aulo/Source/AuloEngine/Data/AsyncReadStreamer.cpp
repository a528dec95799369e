/*
 * Keeps a consumer supplied from one memory block split into two halves, which requests on the
 * streaming thread fill in turn. update drives the cycle: it collects a finished read, records how
 * many bytes each half now holds and issues the next read into the half that is empty. stream
 * copies out the prefetched start first and then drains the halves in the same order, and a record
 * that reaches zero is what frees its half for the next read. No read is issued until a streaming
 * thread is set and the buffers are allocated. A used streamer goes through close and reinit
 * before setStreamData gives it another stream.
 */
#include "AuloEngine/Data/AsyncReadStreamer.h"

#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/System/AuloMemory.h"
#include "AuloEngine/System/AuloThread.h"

namespace aulo
{

namespace asyncread_detail
{
u64 smallerOf(u64 a, u64 b) { return a < b ? a : b; }
} // namespace asyncread_detail

using asyncread_detail::smallerOf;

AsyncReadStreamer::~AsyncReadStreamer()
{
    // The streaming thread must not write into buffers that are gone: cancel
    // what is in flight and wait for it while someone is there to finish it.
    if (m_stream)
        close();
    while (m_streamingThread && m_streamingThread->isRunning() && !canReinit())
    {
        Thread::sleep(5);
        // Passing false collects finished requests without starting a read, so the requests waited
        // for can only become fewer.
        update(false);
    }
    freeBuffers();
}

bool AsyncReadStreamer::allocateBuffers(u64 normalSize)
{
    freeBuffers();
    m_normalBufferSize = normalSize;
    // Two halves of 2 * normalSize each: a normalSize of 4096 gives 16384 bytes, with the halves
    // starting at 0 and 8192.
    const u64 size = 4 * normalSize;
    if (size == 0 || !m_memoryBuffer.allocateBuffer(size, MemoryBlock::standard, Memory::streamBuffers))
    {
        m_memoryBuffer.freeBuffer();
        m_normalBufferSize = 0;
        return false;
    }
    Memory::memZero(m_memoryBuffer.getBuffer(), size);
    return true;
}

void AsyncReadStreamer::freeBuffers()
{
    m_memoryBuffer.freeBuffer();
    m_normalBufferSize = 0;
}

u8* AsyncReadStreamer::getBuffer(u32 index) const
{
    u8* start = m_memoryBuffer.getBuffer();
    return start ? start + index * (m_memoryBuffer.getSize() / 2) : nullptr;
}

bool AsyncReadStreamer::setStreamData(const void* prefetchBuffer, u64 prefetchSize, SeekableStream* stream,
                                      void* clientData)
{
    // The buffer records are not cleared here but in the first update that may issue a read and
    // finds none in flight. Until then a late read could still write its sizes into them.
    m_delayReinitOfStreamingBuffers = true;
    m_prefetchBuffer = static_cast<const u8*>(prefetchBuffer);
    m_prefetchBufferSize = prefetchBuffer ? prefetchSize : 0;
    m_stream = stream;
    m_clientData = clientData;
    // Reads begin where the prefetch ends: with 1000 prefetched bytes the first one asks for
    // offset 1000.
    m_currentWritePos = m_prefetchBufferSize;
    m_sizeOfDataAvailable = 0;
    m_writeReachedEndOfStream = false;
    m_readReachedEndOfStream = false;
    if (m_sizeForRead == 0 && stream)
        m_sizeForRead = stream->getSize();
    m_closeRequestNeedsToBeenCalled = false;
    m_closeRequestHasBeenCalled = false;
    return true;
}

u64 AsyncReadStreamer::streamSize() const { return m_stream ? m_stream->getSize() : 0; }

u64 AsyncReadStreamer::stream(void* buffer, u64 size)
{
    if (!m_stream || !buffer)
        return 0;
    u8* out = static_cast<u8*>(buffer);
    u64 copied = 0;

    // The prefetched start, never past the stream's own end.
    const u64 prefetchEnd = smallerOf(m_prefetchBufferSize, streamSize());
    // With 1000 prefetched bytes, a read position of 900 and 300 bytes asked for, 100 are copied
    // here and the other 200 must come from the halves.
    if (m_prefetchBuffer && m_currentReadPos < prefetchEnd)
    {
        const u64 n = smallerOf(size, prefetchEnd - m_currentReadPos);
        Memory::memcpy(out, m_prefetchBuffer + m_currentReadPos, n);
        copied += n;
        m_currentReadPos += n;
    }

    while (copied < size && m_sizeOfDataAvailable > 0)
    {
        BufferInfo& info = m_bufferInfo[m_nextReadBuffer];
        if (info.size == 0)
        {
            // Nothing left in either record: the count and the records disagree.
            if (m_bufferInfo[m_nextReadBuffer ^ 1u].size == 0)
                break;
            info.offsetStartNewData = 0;
            m_nextReadBuffer ^= 1u;
            continue;
        }
        // Bounded by the room left in the caller's buffer, by this half and by the total count, so
        // neither unsigned count below can wrap.
        const u64 n = smallerOf(smallerOf(size - copied, info.size), m_sizeOfDataAvailable);
        Memory::memcpy(out + copied, getBuffer(m_nextReadBuffer) + info.offsetStartNewData, n);
        info.offsetStartNewData += n;
        info.size -= n;
        m_sizeOfDataAvailable -= n;
        copied += n;
        m_currentReadPos += n;
        if (info.size == 0)
        {
            // update sets only the size when a read lands, so the offset has to be back at zero
            // before the half is filled again.
            info.offsetStartNewData = 0;
            m_nextReadBuffer ^= 1u;
        }
    }
    return copied;
}

void AsyncReadStreamer::releaseRequest(StreamingRequest* request)
{
    if (!request || !m_streamingThread)
        return;
    if (m_streamingThread->closeRequest(request))
        return;
    // The thread would not take the request back yet. It is parked in a free slot for
    // retryReleases, and canReinit stays false while a slot is occupied.
    for (StreamingRequest*& slot : m_pendingRelease)
        if (!slot)
        {
            slot = request;
            return;
        }
}

void AsyncReadStreamer::retryReleases()
{
    for (StreamingRequest*& slot : m_pendingRelease)
        if (slot && m_streamingThread && m_streamingThread->closeRequest(slot))
            slot = nullptr;
}

bool AsyncReadStreamer::takeFinished(StreamingRequest*& request, u64* bytesRead)
{
    if (!request || request->getState() != StreamingRequest::finished)
        return false;
    // The size is read before the request is given back, since the thread may reuse it from then
    // on.
    if (bytesRead)
        *bytesRead = request->getSizeRead();
    StreamingRequest* done = request;
    request = nullptr;
    releaseRequest(done);
    return true;
}

void AsyncReadStreamer::update(bool mayIssueRead)
{
    if (!m_stream)
        return;
    retryReleases();

    const u64 size = streamSize();
    // A stream that lies wholly in the prefetch, or is empty, needs no read at all.
    if (size <= m_prefetchBufferSize)
        m_writeReachedEndOfStream = true;
    m_readReachedEndOfStream = m_currentReadPos == size;

    u64 bytesRead = 0;
    const bool readFinished = takeFinished(m_streamingRequest, &bytesRead);
    takeFinished(m_cancelRequest, nullptr);
    takeFinished(m_closeRequest, nullptr);

    // A read that ends with zero bytes leaves the write position alone, so a later read asks for
    // the same offset again.
    if (readFinished && bytesRead > 0)
    {
        // One read may span both buffers (the first fill); the records follow.
        const u64 perBuffer = 2 * m_normalBufferSize;
        // With halves of 8192, a first read of 12000 bytes records 8192 in half 0 and 3808 in half
        // 1, and the last flip makes half 0 the next to write. A read of 8192 fills one half and
        // leaves the other as the next.
        u64 remaining = bytesRead;
        u64 part = smallerOf(remaining, perBuffer);
        m_bufferInfo[m_nextWriteBuffer].size = part;
        remaining -= part;
        while (remaining > 0)
        {
            m_nextWriteBuffer ^= 1u;
            part = smallerOf(remaining, perBuffer);
            m_bufferInfo[m_nextWriteBuffer].size = part;
            remaining -= part;
        }
        m_nextWriteBuffer ^= 1u;
        m_currentWritePos += bytesRead;
        m_sizeOfDataAvailable += bytesRead;
        if (m_currentWritePos == size)
            m_writeReachedEndOfStream = true;
    }

    if (!m_streamingRequest)
    {
        if (m_pausedSoundBecauseStreamIsSlow)
        {
            if (m_soundToPauseIfStreamIsSlow)
                m_soundToPauseIfStreamIsSlow->resumeAfterStreamIsSlow();
            m_pausedSoundBecauseStreamIsSlow = false;
        }
        // A negative time means that no read is being timed.
        m_readRequestStartTime = -1.0f;
        if (mayIssueRead)
        {
            if (m_delayReinitOfStreamingBuffers)
            {
                m_bufferInfo[0] = BufferInfo{};
                m_bufferInfo[1] = BufferInfo{};
                m_nextWriteBuffer = 0;
                m_delayReinitOfStreamingBuffers = false;
            }
            issueRead();
        }
    }

    // Tested afresh because issueRead may just have set it, so a new read's clock starts in this
    // same call. A read first seen at 10.0 s leaves the sound playing at 10.4 s and pauses it at
    // 10.6 s.
    if (m_streamingRequest)
    {
        const f32 now = Time::getTime();
        if (m_readRequestStartTime < 0.0f)
            m_readRequestStartTime = now;
        else if (!m_pausedSoundBecauseStreamIsSlow && m_soundToPauseIfStreamIsSlow &&
                 now - m_readRequestStartTime > SLOW_STREAM_SECONDS)
        {
            m_pausedSoundBecauseStreamIsSlow = true;
            m_soundToPauseIfStreamIsSlow->pauseBecauseStreamIsSlow();
        }
    }
}

void AsyncReadStreamer::issueRead()
{
    if (!m_streamingThread || !m_memoryBuffer.getBuffer())
        return;
    // A size other than zero means the consumer has not finished with this half, and a read would
    // overwrite its bytes.
    if (m_bufferInfo[m_nextWriteBuffer].size != 0 || m_writeReachedEndOfStream)
        return;
    const u64 size = streamSize();
    // seek can put the write position beyond the end, where the unsigned subtraction would wrap.
    // For a 30000-byte stream without prefetch and a normalSize of 4096, a consumer that never
    // runs dry causes reads of 16384, 8192 and 5424 bytes.
    const u64 left = m_currentWritePos < size ? size - m_currentWritePos : 0;
    u64 readSize = 0;
    if (m_sizeOfDataAvailable == 0)
    {
        // Nothing buffered: one read fills both buffers.
        readSize = smallerOf(m_memoryBuffer.getSize() & ~u64(1), left);
        m_nextWriteBuffer = 0;
        m_nextReadBuffer = 0;
    }
    else
        readSize = smallerOf(2 * m_normalBufferSize, left);
    if (readSize == 0)
        return;
    StreamingRequest* request = m_streamingThread->addReadRequest(m_stream, m_currentWritePos, readSize,
                                                                  getBuffer(m_nextWriteBuffer),
                                                                  m_finishedReadingCallbackObject);
    // Nothing is in flight then, so the next update that may issue reads tries again.
    if (!request)
        return;
    m_streamingRequest = request;
    m_offsetInStreamOfBeginningOfBuffer = m_currentWritePos;
    // Only a stream that has had a read accepted needs a close; for others close returns at once.
    m_closeRequestNeedsToBeenCalled = true;
}

bool AsyncReadStreamer::isReadyToStart() const
{
    // True even with both halves empty, as when the prefetch holds the whole stream.
    if (m_writeReachedEndOfStream)
        return true;
    if (m_streamingRequest)
        return false;
    return m_bufferInfo[0].size > 0 || m_bufferInfo[1].size > 0;
}

bool AsyncReadStreamer::canReinit() const
{
    if (m_closeRequestNeedsToBeenCalled && !m_closeRequestHasBeenCalled)
        return false;
    for (StreamingRequest* pending : m_pendingRelease)
        if (pending)
            return false;
    return !m_streamingRequest && !m_cancelRequest && !m_closeRequest;
}

void AsyncReadStreamer::reinit()
{
    // A close that is due is issued here: nobody else might, and the wait
    // below would then never end.
    if (m_closeRequestNeedsToBeenCalled && !m_closeRequestHasBeenCalled)
        close();
    while (!canReinit())
    {
        Thread::sleep(REINIT_POLL_MS);
        update(false);
    }
    m_bufferInfo[0] = BufferInfo{};
    m_bufferInfo[1] = BufferInfo{};
    m_sizeOfDataAvailable = 0;
    m_nextWriteBuffer = 0;
    m_nextReadBuffer = 0;
    m_currentReadPos = 0;
    m_currentWritePos = 0;
    m_writeReachedEndOfStream = false;
    m_readReachedEndOfStream = false;
    m_sizeForRead = 0;
    // Cleared only after the wait, because update returns at once without a stream and would never
    // collect the requests.
    m_stream = nullptr;
    m_closeRequestNeedsToBeenCalled = false;
    m_closeRequestHasBeenCalled = false;
}

u64 AsyncReadStreamer::seek(u64 position, int)
{
    // Counts a read that has already finished into the write position before that is compared
    // below.
    update(false);
    m_currentReadPos = position;
    // The write position only moves forward: from 8000, a seek to 20000 makes the next read start
    // at 20000, while a seek to 3000 leaves it at 8000.
    if (position != 0 && position > m_currentWritePos)
        m_currentWritePos = position;
    if (m_stream && streamSize() == m_currentWritePos)
        m_writeReachedEndOfStream = true;
    return m_currentReadPos;
}

void AsyncReadStreamer::resetWritePos()
{
    m_currentWritePos = m_prefetchBufferSize;
    m_sizeOfDataAvailable = 0;
    m_writeReachedEndOfStream = false;
}

void AsyncReadStreamer::close()
{
    if (!m_closeRequestNeedsToBeenCalled || m_closeRequestHasBeenCalled)
        return;
    if (m_streamingThread)
    {
        if (m_streamingRequest)
        {
            if (m_streamingRequest->getState() == StreamingRequest::finished)
            {
                // The read is already done, so there is nothing to cancel; its bytes are dropped
                // without being recorded.
                releaseRequest(m_streamingRequest);
                m_streamingRequest = nullptr;
            }
            else if (StreamingRequest* cancel = m_streamingThread->addCancelReadRequest(m_streamingRequest))
            {
                // The cancel gives the read back itself; releasing it here
                // as well could reset it after another stream took it.
                m_cancelRequest = cancel;
                m_streamingRequest = nullptr;
            }
        }
        if (!m_closeRequest)
            m_closeRequest = m_streamingThread->addCloseStreamRequest(m_stream);
    }
    // Says only that the close was issued; canReinit still holds back until update has collected
    // the requests.
    m_closeRequestHasBeenCalled = true;
}

void AsyncReadStreamer::setSoundToPauseIfStreamIsSlow(SoundToPauseIfStreamIsSlow* sound)
{
    // The sound leaves while paused for a slow read. This is remembered so that the next sound
    // registered takes over the paused state.
    if (!sound && m_pausedSoundBecauseStreamIsSlow)
        m_clientPauseReceivedWhenPausedBecauseStreamIsSlow = true;
    m_soundToPauseIfStreamIsSlow = sound;
    if (!sound)
        m_pausedSoundBecauseStreamIsSlow = false;
    else if (m_clientPauseReceivedWhenPausedBecauseStreamIsSlow)
    {
        // The new sound gets no pause call; the flag alone makes update resume it once no read is
        // in flight.
        m_pausedSoundBecauseStreamIsSlow = true;
        m_clientPauseReceivedWhenPausedBecauseStreamIsSlow = false;
    }
}

} // namespace aulo
