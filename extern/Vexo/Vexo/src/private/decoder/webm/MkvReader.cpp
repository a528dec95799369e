/*
 * Reads a stream in fixed-size lines ahead of the parser, so that most bytes it asks for already
 * lie in memory. MkvReader checks ranges and turns results into error codes, the cache under it
 * keeps a list of lines sorted by position, and the streamer does the file reads. Each line being
 * loaded is tied to one request, which travels through the empty queue to the streamer and back
 * through the full queue. With a worker thread, these two queues and the cancel flag link the
 * threads, while the line lists stay with the calling thread. Update() drives the cycle, and a
 * read that misses calls it until the data arrives or its retries run out.
 */
#include "private/decoder/webm/MkvReader.h"

#include "private/system/Error.h"
#include "private/system/Thread.h"
#include "vexo/InStream.h"

#include <algorithm>
#include <cstring>

namespace vexo
{

namespace
{
constexpr size_t kMkvLineAlignment = 64;

uint8_t* MkvAllocAligned(size_t size)
{
    return static_cast<uint8_t*>(
        MemoryInterface::Allocate(size, kMkvLineAlignment, __FILE__, __LINE__, MemoryAllocID::Decoder_ReadBuffers));
}
} // namespace

// ---------------------------------------------------------------------------
// Streamer

Decoder_WebM_Streamer::~Decoder_WebM_Streamer()
{
    VEXO_ASSERT(m_shutdownCalled, "Decoder_WebM_Streamer::Shutdown() not called!");
}

// Arms the destructor's check by clearing m_shutdownCalled, so a successful Init() must be paired
// with Shutdown(). Without a worker thread nothing runs in the background, and requests are served
// when Update() is called.
bool Decoder_WebM_Streamer::Init(InStream* in, bool useWorkerThread, unsigned long threadAffinity)
{
    if (!in || m_inStream)
        return false;
    m_inStream = in;
    m_shutdownCalled = false;
    m_endRequested.store(false);
    if (useWorkerThread)
    {
        ThreadPool::Settings settings;
        settings.m_name = "VPDecoderStreamerThread";
        settings.m_affinity = static_cast<ThreadPool::Affinity>(std::min<unsigned long>(threadAffinity, 7));
        settings.m_priority = ThreadPool::Prio_AboveNormal;
        settings.m_stackSize = 0x20000;
        settings.m_isDetached = false;
        m_thread = Thread::Create(&Decoder_WebM_Streamer::ThreadEntry, this, settings);
        if (!m_thread)
        {
            // Without its thread the streamer could never serve a request.
            m_inStream = nullptr;
            m_shutdownCalled = true;
            return false;
        }
    }
    return true;
}

// The join comes before m_inStream is cleared because the worker uses the stream while it handles
// a request. Requests still waiting in the queues are left there; the cache owns and deletes them.
void Decoder_WebM_Streamer::Shutdown()
{
    if (m_thread)
    {
        m_endRequested.store(true);
        Thread::Join(m_thread);
        Thread::Destroy(m_thread);
        m_thread = 0;
    }
    m_inStream = nullptr;
    m_shutdownCalled = true;
}

uint32_t Decoder_WebM_Streamer::ThreadEntry(void* self)
{
    static_cast<Decoder_WebM_Streamer*>(self)->Run();
    return 0;
}

// Polls instead of waiting on a signal, so a new request may wait for one sleep before it is
// picked up. The end flag is tested between requests, so a read in progress is finished first.
void Decoder_WebM_Streamer::Run()
{
    while (!m_endRequested.load())
    {
        if (!m_emptyQueue.empty())
            ProcessReadRequest();
        else
            Thread::Sleep(10);
    }
}

// Serves all waiting requests on the calling thread when there is no worker. With a worker it must
// do nothing, or two threads would pop the same queue and move the same stream position.
void Decoder_WebM_Streamer::Update()
{
    if (m_thread)
        return;
    while (!m_emptyQueue.empty())
        ProcessReadRequest();
}

void Decoder_WebM_Streamer::PushReadRequest(ReadRequest* request) { m_emptyQueue.push(request); }

Decoder_WebM_Streamer::ReadRequest* Decoder_WebM_Streamer::PopFinishedReadRequest() { return m_fullQueue.pop(); }

void Decoder_WebM_Streamer::ProcessReadRequest()
{
    VEXO_ASSERT(!m_emptyQueue.empty(), "Calling process on empty queue!");
    ReadRequest* request = m_emptyQueue.pop();
    if (!request)
    {
        VEXO_ASSERT_FAILED("Invalid entry in the request queue!");
        return;
    }
    // A canceled request skips the file read but still goes to the full queue, since that is how
    // the cache gets it back for reuse. The flag is looked at just once, so a request canceled
    // during its read completes and the cache drops the result.
    if (request->m_canceled.load())
    {
        VEXO_ASSERT(!m_fullQueue.full(), "full queue should have place in this situation!");
        m_fullQueue.push(request);
        return;
    }
    const long long streamSize = m_inStream->GetSize();
    VEXO_ASSERT(request->m_pos < streamSize, "Invalid buffer (position out of the file)!");
    const bool seekOk = request->m_pos < streamSize && m_inStream->Seek(request->m_pos);
    // Cuts the last line of the stream to the bytes that exist. With a stream of 10000 bytes, a
    // request for 1024 at 9216 becomes one for 784. For a position past the end the size turns
    // negative, but seekOk is then false and the request fails.
    request->m_size = std::min(request->m_size, streamSize - request->m_pos);
    bool ok = false;
    if (m_inStream->SupportsCopyLessRead())
    {
        VEXO_ASSERT(!request->m_result, "Invalid read request (result pointer must be 0)!");
        FBuff* buffer = nullptr;
        ok = seekOk && m_inStream->CopyLessRead(request->m_size, buffer) && buffer;
        if (ok)
            request->m_result.Reset(buffer);
    }
    else
    {
        VEXO_ASSERT(request->m_result, "Invalid read request (result pointer 0)!");
        FBuff* buffer = request->m_result.Get();
        long long read = 0;
        ok = seekOk && buffer && request->m_size > 0 && m_inStream->Read(buffer->GetData(), request->m_size, &read);
        // A short read leaves part of the line unfilled: it is a failed read.
        ok = ok && read == request->m_size;
        if (ok)
            buffer->UpdateData(buffer->GetData(), read);
    }
    // The outcome must be stored before the push, because after it the request belongs to the
    // cache, which may reuse it at once.
    request->m_failed = !ok;
    VEXO_ASSERT(!m_fullQueue.full(), "full queue should have place in this situation!");
    m_fullQueue.push(request);
}

// ---------------------------------------------------------------------------
// Read cache

Decoder_WebM_MkvReaderCache::~Decoder_WebM_MkvReaderCache() { Shutdown(); }

// Builds all lines and requests up front; afterwards they only move between lists. A second Init()
// without Shutdown() in between is refused. If any allocation fails, the streamer is not created
// and Shutdown() frees what was built so far.
bool Decoder_WebM_MkvReaderCache::Init(InStream* in, unsigned long readerThreadAffinity,
                                       unsigned long lineBufferSize, unsigned long lineCount)
{
    // The size must be a power of two because LaunchReadsForPos() rounds positions down with a bit
    // mask. Zero needs its own test, as it would pass the bit test.
    if (lineBufferSize == 0 || (lineBufferSize & (lineBufferSize - 1)) != 0)
    {
        VEXO_ASSERT_FAILED("_lineBufferSize must be a power of two");
        return false;
    }
    if (!in || m_inStream || lineCount == 0)
        return false;
    m_lineBufferSize = lineBufferSize;
    m_lineCount = lineCount;
    m_discardThreshold = 256;
    m_inStream = in;
    m_inStreamSize = in->GetSize();
    m_lastReadPos = 0;
    // Picks one of two buffer schemes. If the stream can hand out its own buffers, lines start
    // empty and take a buffer with each finished read; otherwise each line keeps one aligned
    // buffer for its whole life and the stream copies into it.
    m_readBufferOwner = !in->SupportsCopyLessRead();
    const bool useWorkerThread = !in->IsInMemory();
    m_stats = Decoder_WebM_MkvReaderCacheStats();

    // No more requests exist than a streamer queue can hold, so pushing one cannot overflow a
    // queue. With more lines than requests, the surplus lines wait until a request is free.
    const unsigned long requestCount = std::min<unsigned long>(lineCount, Decoder_WebM_Streamer::RequestQueueCapacity);
    // Space for every line and request is reserved here, since later code moves them between the
    // lists without checking the result of PushBack().
    bool ok = m_idleRequests.Reserve(requestCount) && m_busyRequests.Reserve(requestCount) &&
              m_lines.Reserve(lineCount) && m_emptyLines.Reserve(lineCount);
    for (unsigned long i = 0; ok && i < requestCount; ++i)
    {
        auto* request = VEXO_NEW(Decoder_WebM_Streamer::ReadRequest, MemoryAllocID::Decoder_ReadBuffers);
        ok = request && m_idleRequests.PushBack(request);
    }
    for (unsigned long i = 0; ok && i < lineCount; ++i)
    {
        Line* line = VEXO_NEW(Line, MemoryAllocID::Decoder_ReadBuffers);
        ok = line && m_emptyLines.PushBack(line);
        if (ok && m_readBufferOwner)
        {
            line->m_ownBuffer = MkvAllocAligned(lineBufferSize);
            FBuff* buffer = line->m_ownBuffer ? FBuff::Create(line->m_ownBuffer, lineBufferSize, nullptr) : nullptr;
            ok = buffer != nullptr;
            line->m_data.Reset(buffer);
        }
    }
    m_streamer = ok ? VEXO_NEW(Decoder_WebM_Streamer, MemoryAllocID::Decoder) : nullptr;
    if (!m_streamer || !m_streamer->Init(in, useWorkerThread, readerThreadAffinity))
    {
        VEXO_REPORT_ERROR("Streamer init failed!");
        Shutdown();
        return false;
    }
    return true;
}

void Decoder_WebM_MkvReaderCache::Shutdown()
{
    const bool wasRunning = m_inStream != nullptr;
    // The streamer goes first: its worker may still be writing into a line's buffer or using a
    // request, and both are freed below.
    if (m_streamer)
    {
        m_streamer->Shutdown();
        VEXO_DELETE(m_streamer);
        m_streamer = nullptr;
    }
    // The line's reference to the FBuff is dropped before the memory that the FBuff wraps is
    // freed. A line is in either m_lines or m_emptyLines, so the two loops delete each one once.
    auto deleteLine = [](Line* line) {
        line->m_data.Reset(nullptr);
        MemoryInterface::Free(line->m_ownBuffer, __FILE__, __LINE__);
        VEXO_DELETE(line);
    };
    for (Line* line : m_lines)
        deleteLine(line);
    for (Line* line : m_emptyLines)
        deleteLine(line);
    m_lines.Clear();
    m_emptyLines.Clear();
    for (auto* request : m_busyRequests)
        VEXO_DELETE(request);
    for (auto* request : m_idleRequests)
        VEXO_DELETE(request);
    m_busyRequests.Clear();
    m_idleRequests.Clear();
    MemoryInterface::Free(m_tempLockedReadBuffer, __FILE__, __LINE__);
    m_tempLockedReadBuffer = nullptr;
    m_lockedLine = nullptr;
    m_lastReadLine = nullptr;
    m_lockOpen = false;
    m_inStream = nullptr;
    m_streamRunning = false;
    if (!wasRunning)
        return;
    VEXO_REPORT_MESSAGE("MkvReader Cache Statistics:");
    VEXO_REPORT_MESSAGE("  Reads:                 %u", m_stats.m_reads);
    VEXO_REPORT_MESSAGE("  Heavy Reads:           %u", m_stats.m_heavyReads);
    VEXO_REPORT_MESSAGE("  Lock Reads:            %u", m_stats.m_lockReads);
    VEXO_REPORT_MESSAGE("  Heavy Lock Reads:      %u", m_stats.m_heavyLockReads);
    VEXO_REPORT_MESSAGE("  Line Break Lock Reads: %u", m_stats.m_lineBreakLockReads);
    VEXO_REPORT_MESSAGE("  Cache Misses:          %u", m_stats.m_cacheMisses);
    VEXO_REPORT_MESSAGE("  OnCacheMiss() calls:   %u", m_stats.m_onCacheMissCalls);
    VEXO_REPORT_MESSAGE("  Load Requests:         %u", m_stats.m_loadRequests);
    VEXO_REPORT_MESSAGE("  Back Discards:         %u", m_stats.m_backDiscards);
    VEXO_REPORT_MESSAGE("  Front Discards:        %u", m_stats.m_frontDiscards);
}

// The order matters. Discarding and collecting first give back lines and requests that the new
// reads can use. The streamer comes last so that, without a worker, the reads just launched are
// done before this returns; their results are picked up by the next Update().
void Decoder_WebM_MkvReaderCache::Update()
{
    if (!m_inStream)
        return;
    DiscardLines();
    ProcessFinishedReads();
    LaunchNewReads();
    m_streamer->Update();
}

void Decoder_WebM_MkvReaderCache::Prefetch(long long pos)
{
    m_lastReadPos = pos;
    Update();
}

void Decoder_WebM_MkvReaderCache::DiscardLines()
{
    uint32_t i = 0;
    while (i < m_lines.Size())
    {
        Line* line = m_lines[i];
        VEXO_ASSERT(line->m_pos >= 0, "Line should be either loaded or being loaded!");
        // Keeps a window around the last read position. With 4 lines of 1024 bytes and the
        // position at 5000, lines ending before 4744 are behind and lines starting after 8072 are
        // too far. The margin of 256 bytes lets short steps back still hit the cache.
        const bool behind = line->End() < m_lastReadPos - static_cast<long long>(m_discardThreshold);
        const bool tooFar =
            m_lastReadPos + static_cast<long long>(m_lineBufferSize) * static_cast<long long>(m_lineCount - 1) <
            line->m_pos;
        // A locked line stays even outside the window, because the caller holds a pointer into its
        // buffer.
        if ((behind || tooFar) && line != m_lockedLine)
        {
            DiscardLine(line);
            if (behind)
                ++m_stats.m_backDiscards;
            if (tooFar)
                ++m_stats.m_frontDiscards;
            m_lines.EraseAt(i);
            continue;
        }
        ++i;
    }
}

// Returns a line to the empty list; the caller must take it out of m_lines. A request still under
// way cannot be recalled, so it is marked canceled and cut loose, and it returns to the idle list
// once the streamer hands it back.
void Decoder_WebM_MkvReaderCache::DiscardLine(Line* line)
{
    if (!m_readBufferOwner)
        line->m_data.Reset(nullptr);
    line->m_pos = -1;
    if (line->m_req)
    {
        line->m_req->m_canceled.store(true);
        line->m_req = nullptr;
    }
    if (m_lastReadLine == line)
        m_lastReadLine = nullptr;
    m_emptyLines.PushBack(line);
}

void Decoder_WebM_MkvReaderCache::ProcessFinishedReads()
{
    while (!m_streamer->IsFinishedReadRequestQueueEmpty())
    {
        Decoder_WebM_Streamer::ReadRequest* request = m_streamer->PopFinishedReadRequest();
        if (!request)
        {
            VEXO_ASSERT_FAILED("Invalid request popped from the finished request queue!");
            continue;
        }
        // The line of a canceled request was already detached by DiscardLine() and may be loading
        // another position by now, so such a request is just recycled below.
        if (!request->m_canceled.load())
        {
            uint32_t index = 0;
            while (index < m_lines.Size() && m_lines[index]->m_req != request)
                ++index;
            if (index == m_lines.Size())
            {
                VEXO_ASSERT_FAILED("Line for request must exist!");
            }
            else
            {
                Line* line = m_lines[index];
                VEXO_ASSERT(line->m_pos == request->m_pos, "line and request pos does not match!");
                if (!request->m_failed)
                {
                    if (!m_readBufferOwner)
                        line->m_data = request->m_result;
                    else
                        VEXO_ASSERT(line->m_data.Get() == request->m_result.Get(), "memory buffers does not match!");
                    line->m_req = nullptr;
                }
                else
                {
                    // Cleared first so that DiscardLine() does not cancel a request that is
                    // already finished. Dropping the line leaves a gap, which makes a later
                    // Update() ask for the same data again.
                    line->m_req = nullptr;
                    DiscardLine(line);
                    m_lines.EraseAt(index);
                }
            }
        }
        // Drops the request's reference to the buffer before it becomes idle. LaunchRead() expects
        // an empty result when the stream supplies the buffers.
        request->m_result.Reset(nullptr);
        for (uint32_t i = 0; i < m_busyRequests.Size(); ++i)
        {
            if (m_busyRequests[i] == request)
            {
                m_busyRequests.EraseAt(i);
                break;
            }
        }
        m_idleRequests.PushBack(request);
    }
}

// Walks forward from the last read position, passing over lines already present and filling gaps,
// until lines, requests or the stream run out. If m_streamRunning is not set, it stops after the
// first step. A step without progress also ends the loop.
void Decoder_WebM_MkvReaderCache::LaunchNewReads()
{
    long long readPos = m_lastReadPos;
    while (HasFreeLineAndRequest() && readPos < m_inStreamSize)
    {
        const long long next = LaunchReadsForPos(readPos);
        if (!m_streamRunning || next <= readPos)
            break;
        readPos = next;
    }
}

// Relies on m_lines being sorted by position. The line found is the first that ends after pos, but
// it may also start after pos, so callers must still test Contains(). Null means that every line
// ends at or before pos.
Decoder_WebM_MkvReaderCache::Line* Decoder_WebM_MkvReaderCache::LowerBoundLineForPos(long long pos) const
{
    for (uint32_t i = 0; i < m_lines.Size(); ++i)
    {
        if (m_lines[i]->End() > pos)
            return m_lines[i];
    }
    return nullptr;
}

// Returns the position where the caller should look next. If pos is already covered, by a loaded
// or a loading line, that is the end of this line and nothing is launched.
long long Decoder_WebM_MkvReaderCache::LaunchReadsForPos(long long pos)
{
    const long long mask = ~(static_cast<long long>(m_lineBufferSize) - 1);
    Line* line = LowerBoundLineForPos(pos);
    if (line && line->Contains(pos))
        return line->End();
    // Rounds down to a line start. With lines of 1024 bytes, position 5000 gives 4096, so the line
    // covers 4096 to 5119.
    long long readPos = pos & mask;
    if (line)
    {
        // A later line already exists, so only the gap before it is filled. Limiting the size to
        // the gap keeps lines from overlapping, which the sorted search depends on.
        const long long gapEnd = line->m_pos;
        while (readPos < gapEnd && HasFreeLineAndRequest())
        {
            const long long size = std::min<long long>(m_lineBufferSize, gapEnd - readPos);
            LaunchRead(readPos, size);
            readPos += size;
        }
        return readPos;
    }
    while (HasFreeLineAndRequest() && readPos < m_inStreamSize)
    {
        LaunchRead(readPos, m_lineBufferSize);
        if (!m_streamRunning)
            return readPos;
        readPos += m_lineBufferSize;
    }
    return readPos;
}

void Decoder_WebM_MkvReaderCache::LaunchRead(long long pos, long long size)
{
    if (m_emptyLines.Empty())
    {
        VEXO_ASSERT_FAILED("There should be empty lines!");
        return;
    }
    if (m_idleRequests.Empty())
    {
        VEXO_ASSERT_FAILED("Unable to launch new read requests! Max line count bigger than max request count!");
        return;
    }
    Line* line = m_emptyLines[m_emptyLines.Size() - 1];
    m_emptyLines.EraseAt(m_emptyLines.Size() - 1);
    Decoder_WebM_Streamer::ReadRequest* request = m_idleRequests[m_idleRequests.Size() - 1];
    m_idleRequests.EraseAt(m_idleRequests.Size() - 1);
    line->m_pos = pos;
    line->m_req = request;
    line->m_requestedSize = size;
    if (m_readBufferOwner)
    {
        VEXO_ASSERT(line->m_data, "Line does not contain a memory buffer!");
        // The previous read may have shrunk the buffer's size to a short last line, so it is set
        // back to the full line size. The request then shares this buffer, and the streamer writes
        // straight into the line.
        if (line->m_data)
            line->m_data.Get()->UpdateData(line->m_ownBuffer, m_lineBufferSize);
        request->m_result = line->m_data;
    }
    else
    {
        VEXO_ASSERT(!line->m_data, "Line contains a memory buffer (should be empty)!");
        VEXO_ASSERT(!request->m_result, "Request contains a memory buffer (should be empty)!");
    }
    request->m_pos = pos;
    request->m_size = size;
    request->m_canceled.store(false);
    request->m_failed = false;

    // Inserts the line in sorted order by growing the list and shifting the tail up. Adding 1024
    // to lines at 0 and 2048 gives index 1: the line at 2048 moves to slot 2 and the new one takes
    // slot 1.
    uint32_t index = 0;
    while (index < m_lines.Size() && m_lines[index]->m_pos <= pos)
        ++index;
    m_lines.PushBack(line);
    for (uint32_t i = m_lines.Size() - 1; i > index; --i)
        m_lines[i] = m_lines[i - 1];
    m_lines[index] = line;

    VEXO_ASSERT(!m_streamer->IsReadRequestQueueFull(),
                "Streamer's read request full! Request max count > RequestQueueCapacity!");
    // All fields must be set before this push, since a worker may start on the request
    // immediately.
    m_streamer->PushReadRequest(request);
    m_busyRequests.PushBack(request);
    ++m_stats.m_loadRequests;
}

bool Decoder_WebM_MkvReaderCache::Read(long long pos, unsigned char* buf, long len)
{
    ++m_stats.m_reads;
    // Sequential parsing mostly asks for bytes in the same line again, so this line is tried
    // before the list is searched. Moving m_lastReadPos loads nothing by itself; the next Update()
    // uses it to discard and read ahead.
    if (m_lastReadLine && m_lastReadLine->IsValid() && pos >= m_lastReadLine->m_pos &&
        pos + len <= m_lastReadLine->End())
    {
        std::memcpy(buf, m_lastReadLine->m_data.Get()->GetData() + (pos - m_lastReadLine->m_pos),
                    static_cast<size_t>(len));
        m_lastReadPos = pos + len;
        return true;
    }
    ++m_stats.m_heavyReads;
    return ReadImpl(pos, buf, len);
}

// Counts a miss once per position, so repeated tries while waiting for the same line do not
// inflate the statistics.
void Decoder_WebM_MkvReaderCache::CountMiss(long long pos, long long& cacheMissPos)
{
    if (cacheMissPos != pos)
    {
        cacheMissPos = pos;
        ++m_stats.m_cacheMisses;
    }
}

// Copies piece by piece across lines. With lines of 1024 bytes, reading 100 bytes at 1000 takes 24
// from the first line and 76 from the next. The retries are shared by the whole call and not
// renewed after progress. A read that passes the end of the stream copies what exists and returns
// false.
bool Decoder_WebM_MkvReaderCache::ReadImpl(long long pos, unsigned char* buf, long len)
{
    long long cacheMissPos = -1;
    int retries = MaxMissRetries;
    long long left = len;
    while (left > 0 && pos < m_inStreamSize && retries > 0)
    {
        Line* line = LowerBoundLineForPos(pos);
        if (line && line->Contains(pos) && line->IsValid())
        {
            m_lastReadLine = line;
            const long long n = std::min(left, line->End() - pos);
            std::memcpy(buf, line->m_data.Get()->GetData() + (pos - line->m_pos), static_cast<size_t>(n));
            pos += n;
            buf += n;
            left -= n;
            cacheMissPos = -1;
        }
        else
        {
            CountMiss(pos, cacheMissPos);
            OnCacheMiss(pos);
            --retries;
        }
    }
    m_lastReadPos = pos;
    return left == 0;
}

void Decoder_WebM_MkvReaderCache::OnCacheMiss(long long pos)
{
    Prefetch(pos);
    // Gives the worker time to deliver. Without a worker the read has already been done inside
    // Prefetch(), so there is nothing to wait for.
    if (m_streamer->IsInAsyncMode())
        Thread::Sleep(5);
    ++m_stats.m_onCacheMissCalls;
}

// Gives out a pointer instead of a copy. One lock can be open at a time, and the pointer holds
// until UnLockRead(), because m_lockedLine keeps DiscardLines() away from the line.
bool Decoder_WebM_MkvReaderCache::LockRead(long long pos, const unsigned char*& buf, long len)
{
    if (m_lockOpen)
    {
        VEXO_ASSERT_FAILED("2 calls to LockRead() without calling UnlockRead()!");
        return false;
    }
    ++m_stats.m_lockReads;
    if (m_lastReadLine && m_lastReadLine->IsValid() && pos >= m_lastReadLine->m_pos &&
        pos + len <= m_lastReadLine->End())
    {
        buf = m_lastReadLine->m_data.Get()->GetData() + (pos - m_lastReadLine->m_pos);
        m_lockedLine = m_lastReadLine;
        m_lockOpen = true;
        m_lastReadPos = pos + len;
        return true;
    }
    ++m_stats.m_heavyLockReads;
    return LockReadImpl(pos, buf, len);
}

bool Decoder_WebM_MkvReaderCache::LockReadImpl(long long pos, const unsigned char*& buf, long len)
{
    long long cacheMissPos = -1;
    // Bounded like a copying read: a stream that never delivers must not
    // hold the decoder thread for good.
    for (int retries = MaxMissRetries; retries > 0; --retries)
    {
        Line* line = LowerBoundLineForPos(pos);
        if (line && line->Contains(pos) && line->IsValid())
        {
            if (pos + len <= line->End())
            {
                m_lastReadLine = line;
                m_lockedLine = line;
                m_lockOpen = true;
                buf = line->m_data.Get()->GetData() + (pos - line->m_pos);
                m_lastReadPos = pos + len;
                return true;
            }
            // The range runs past the end of this line, so no single buffer holds it and it is
            // gathered in a temporary one. m_lockedLine stays null here, which tells UnLockRead()
            // to free that buffer.
            m_tempLockedReadBuffer = MkvAllocAligned(static_cast<size_t>(len));
            if (!m_tempLockedReadBuffer)
            {
                buf = nullptr;
                return false;
            }
            ++m_stats.m_lineBreakLockReads;
            buf = m_tempLockedReadBuffer;
            m_lockOpen = true;
            if (ReadImpl(pos, m_tempLockedReadBuffer, len))
                return true;
            // A failed copy leaves no lock open.
            MemoryInterface::Free(m_tempLockedReadBuffer, __FILE__, __LINE__);
            m_tempLockedReadBuffer = nullptr;
            m_lockOpen = false;
            buf = nullptr;
            return false;
        }
        CountMiss(pos, cacheMissPos);
        OnCacheMiss(pos);
    }
    buf = nullptr;
    return false;
}

// Closes the lock in any case, even if buf does not match; the mismatch shows just in the result.
// For a locked line, any pointer inside its data is accepted, while a temporary buffer must be
// given by its exact start.
bool Decoder_WebM_MkvReaderCache::UnLockRead(const unsigned char* buf)
{
    if (!m_lockOpen)
    {
        VEXO_ASSERT_FAILED("Call to UnlockRead() without calling LockRead()!");
        return false;
    }
    bool ok = false;
    if (m_lockedLine)
    {
        const FBuff* data = m_lockedLine->m_data.Get();
        ok = data && buf >= data->GetData() && buf < data->GetData() + data->GetSize();
        m_lockedLine = nullptr;
    }
    else
    {
        ok = buf && buf == m_tempLockedReadBuffer;
        MemoryInterface::Free(m_tempLockedReadBuffer, __FILE__, __LINE__);
        m_tempLockedReadBuffer = nullptr;
    }
    m_lockOpen = false;
    return ok;
}

// Tests without loading or waiting. Reads that are finished but not yet collected by Update() do
// not count. A range reaching past the end of the stream gives false, and an empty one gives true.
bool Decoder_WebM_MkvReaderCache::IsDataAvailableInCache(long long pos, long long len) const
{
    while (len > 0 && pos < m_inStreamSize)
    {
        const Line* line = LowerBoundLineForPos(pos);
        if (!line || !line->Contains(pos) || !line->IsValid())
            break;
        const long long n = std::min(len, line->End() - pos);
        pos += n;
        len -= n;
    }
    return len <= 0;
}

void Decoder_WebM_MkvReaderCache::GetStats(unsigned long& lineCount, unsigned long& loadedLineCount) const
{
    lineCount = m_lineCount;
    loadedLineCount = 0;
    for (uint32_t i = 0; i < m_lines.Size(); ++i)
    {
        if (!m_lines[i]->m_req)
            ++loadedLineCount;
    }
}

// ---------------------------------------------------------------------------
// Reader

MkvReader::~MkvReader() { Shutdown(); }

// The stream must come in closed, since this class opens it and closes it again in Shutdown() or
// when the cache cannot be set up. The final Prefetch() starts loading the beginning of the file
// before the first read asks for it.
int MkvReader::Init(InStream* in, const CodecConfig& config)
{
    if (!in || m_inStream || in->IsOpened())
        return -2;
    if (!in->Open())
    {
        VEXO_REPORT_ERROR("Cannot open file %s in MkvReader::Init()!", in->GetName());
        return -3;
    }
    m_inStream = in;
    m_inStreamSize = in->GetSize();
    if (!m_cache.Init(in, config.m_threading.m_decIOThreadAffinity, config.m_loadBuffering.m_bufferSize,
                      config.m_loadBuffering.m_bufferCount))
    {
        in->Close();
        m_inStream = nullptr;
        m_inStreamSize = 0;
        return -6;
    }
    m_cache.Prefetch(0);
    return 0;
}

void MkvReader::Shutdown()
{
    if (!m_inStream)
        return;
    // The cache must stop before the stream is closed, because its worker may be in the middle of
    // a read.
    m_cache.Shutdown();
    m_inStream->Close();
    m_inStream = nullptr;
    m_inStreamSize = 0;
}

// Tests just the start of the range. One that begins inside the stream but ends beyond it passes
// here and fails later in the cache, with -5 instead of -2.
int MkvReader::CheckRange(long long pos, long len) const
{
    if (!m_inStream)
        return -1;
    if (pos < 0 || len < 0 || pos >= m_inStreamSize)
        return -2;
    return 0;
}

int MkvReader::Read(long long pos, long len, unsigned char* buf)
{
    if (const int check = CheckRange(pos, len); check != 0)
        return check;
    if (len == 0)
        return 0;
    return m_cache.Read(pos, buf, len) ? 0 : -5;
}

// Reports the whole stream as available, whether or not it is cached. A read of bytes not yet
// loaded therefore waits in the cache for them, up to the retry limit.
int MkvReader::Length(long long* total, long long* available)
{
    if (!m_inStream)
        return -1;
    if (total)
        *total = m_inStreamSize;
    if (available)
        *available = m_inStreamSize;
    return 0;
}

int MkvReader::BeginLockRead(long long pos, long len, const unsigned char*& buf)
{
    if (const int check = CheckRange(pos, len); check != 0)
        return check;
    // An empty range succeeds with a null pointer and opens no lock, so it must not be followed by
    // EndLockRead().
    if (len == 0)
    {
        buf = nullptr;
        return 0;
    }
    return m_cache.LockRead(pos, buf, len) ? 0 : -5;
}

int MkvReader::EndLockRead(const unsigned char* buf)
{
    if (!m_inStream)
        return -1;
    return m_cache.UnLockRead(buf) ? 0 : -5;
}

int MkvReader::GetCacheStat() const
{
    unsigned long lines = 0;
    unsigned long loaded = 0;
    m_cache.GetStats(lines, loaded);
    // Percentage of the configured lines that are loaded, rounded down: 3 of 8 lines give 37.
    // Before Init() the line count may be zero, hence the test.
    return lines ? static_cast<int>(loaded * 100 / lines) : 0;
}

const char* MkvReader::GetInStreamName() const { return m_inStream ? m_inStream->GetName() : ""; }

} // namespace vexo
