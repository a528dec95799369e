/*
 * Gives a parser access to byte ranges of an input stream through three cooperating layers.
 * MkvReader implements IMkvReader and keeps a cache as a member, to which its inline calls pass
 * straight through. The cache tracks lines, each a stretch of the stream that is empty, in flight
 * or loaded, and pairs a line in flight with a ReadRequest. Requests travel to the streamer
 * through one queue and return through another, so the two sides share a request only by handing
 * it over.
 */
#pragma once

// The WebM reader: a cache of file-aligned read lines over a clip's input
// stream, filled by a streamer (its own thread for streams that wait, inline
// for streams already in memory), and the reader interface the parser layer
// reads through.

#include "private/system/Memory.h"
#include "vexo/FBuff.h"
#include "vexo/LLQueue.h"
#include "vexo/Types.h"

#include <atomic>

namespace vexo
{

class InStream;

// What the parser layer needs of a file reader. Every operation answers 0 on
// success and a negative code otherwise.
class IMkvReader
{
public:
    virtual int Read(long long pos, long len, unsigned char* buf) = 0;
    virtual int Length(long long* total, long long* available) = 0;
    // Reads [pos, pos + len) in place; the bytes stay valid until EndLockRead.
    virtual int BeginLockRead(long long pos, long len, const unsigned char*& buf) = 0;
    // Takes the pointer that BeginLockRead gave out; the caller must not use those bytes
    // afterwards.
    virtual int EndLockRead(const unsigned char* buf) = 0;

protected:
    // Protected, so nobody can delete a reader through this interface; whoever owns the concrete
    // object destroys it.
    virtual ~IMkvReader() = default;
};

// Intrusive reference to a file buffer.
class FBuffRef
{
public:
    FBuffRef() = default;
    // m_buffer is still null here through its default initialiser, so Reset only adds a reference
    // and releases nothing.
    FBuffRef(const FBuffRef& other) { Reset(other.m_buffer); }
    FBuffRef& operator=(const FBuffRef& other)
    {
        if (this != &other)
            Reset(other.m_buffer);
        return *this;
    }
    ~FBuffRef() { Reset(nullptr); }
    void Reset(FBuff* buffer)
    {
        // The new buffer is counted up before the old one is counted down. Resetting to the buffer
        // already held then takes a count of 1 to 2 and back to 1, where the other order would
        // touch 0 and could free it.
        if (buffer)
            buffer->IncRefCount();
        if (m_buffer)
            m_buffer->DecRefCount();
        m_buffer = buffer;
    }
    // Adds no reference, so the pointer is good only while this or another reference keeps the
    // buffer alive.
    FBuff* Get() const { return m_buffer; }
    explicit operator bool() const { return m_buffer != nullptr; }

private:
    FBuff* m_buffer = nullptr;
};

class Decoder_WebM_Streamer
{
public:
    struct ReadRequest
    {
        FBuffRef m_result;
        long long m_pos = 0;
        long long m_size = 0;
        // Set by the decoder thread while the streamer may be serving the
        // request.
        std::atomic<bool> m_canceled{false};
        // Not atomic, unlike m_canceled, so with a worker thread the two sides must not touch it
        // at once; the handover through the queues has to separate them.
        bool m_failed = false;
    };
    static constexpr uint32_t RequestQueueCapacity = 16;

    ~Decoder_WebM_Streamer();

    bool Init(InStream* in, bool useWorkerThread, unsigned long threadAffinity);
    void Shutdown();
    void Update();
    // The queues store the bare pointer, so the request must stay alive for as long as either of
    // them holds it.
    void PushReadRequest(ReadRequest* request);
    ReadRequest* PopFinishedReadRequest();
    // Check this before pushing: a push on a full queue is undefined and raises an assertion.
    bool IsReadRequestQueueFull() const { return m_emptyQueue.full(); }
    bool IsFinishedReadRequestQueueEmpty() const { return m_fullQueue.empty(); }
    // Thread::Create answers 0 when no thread pool is installed, so a handle of 0 stands for
    // having no worker.
    bool IsInAsyncMode() const { return m_thread != 0; }

private:
    // Static because a thread entry point is a plain function with one untyped argument; self has
    // to carry the object.
    static uint32_t ThreadEntry(void* self);
    void Run();
    void ProcessReadRequest();

    InStream* m_inStream = nullptr;
    LLQueue<ReadRequest*, RequestQueueCapacity> m_emptyQueue;
    LLQueue<ReadRequest*, RequestQueueCapacity> m_fullQueue;
    ThreadPool::Handle m_thread = 0;
    std::atomic<bool> m_endRequested{false};
    // Starts true, so a streamer that was never initialised counts as already shut down.
    bool m_shutdownCalled = true;
};

// Plain counters without atomics, so updates and reads from different threads need ordering from
// outside.
struct Decoder_WebM_MkvReaderCacheStats
{
    unsigned m_reads = 0;
    unsigned m_heavyReads = 0;
    unsigned m_lockReads = 0;
    unsigned m_heavyLockReads = 0;
    unsigned m_lineBreakLockReads = 0;
    unsigned m_cacheMisses = 0;
    unsigned m_onCacheMissCalls = 0;
    unsigned m_loadRequests = 0;
    unsigned m_backDiscards = 0;
    unsigned m_frontDiscards = 0;
};

class Decoder_WebM_MkvReaderCache
{
public:
    // Misses a read may meet before it gives up (about 5 s with a worker).
    static constexpr int MaxMissRetries = 1000;

    Decoder_WebM_MkvReaderCache() = default;
    // Copying is barred because the members are raw pointers to lines, requests and buffers, which
    // two caches would otherwise share.
    Decoder_WebM_MkvReaderCache(const Decoder_WebM_MkvReaderCache&) = delete;
    Decoder_WebM_MkvReaderCache& operator=(const Decoder_WebM_MkvReaderCache&) = delete;
    ~Decoder_WebM_MkvReaderCache();

    bool Init(InStream* in, unsigned long readerThreadAffinity, unsigned long lineBufferSize,
              unsigned long lineCount);
    void Shutdown();
    bool Read(long long pos, unsigned char* buf, long len);
    bool LockRead(long long pos, const unsigned char*& buf, long len);
    bool UnLockRead(const unsigned char* buf);
    void Update();
    void Prefetch(long long pos);
    // Only sets the flag; no read is started by this call itself.
    void StartStream() { m_streamRunning = true; }
    // Only clears the flag, so lines already loaded and requests already in flight stay as they
    // are.
    void StopStream() { m_streamRunning = false; }
    void GetStats(unsigned long& lineCount, unsigned long& loadedLineCount) const;
    bool IsDataAvailableInCache(long long pos, long long len) const;

    long long GetLastReadPosition() const { return m_lastReadPos; }
    const Decoder_WebM_MkvReaderCacheStats& GetCounters() const { return m_stats; }
    bool IsInitialised() const { return m_inStream != nullptr; }

private:
    // One stretch of the stream. An unused line has position -1 and neither data nor request, a
    // line in flight has m_req set, and a loaded line has data and no request.
    struct Line
    {
        FBuffRef m_data;
        uint8_t* m_ownBuffer = nullptr;
        long long m_pos = -1;
        Decoder_WebM_Streamer::ReadRequest* m_req = nullptr;
        // The size asked while the read is in flight: the request's own size
        // belongs to the streamer thread until the read comes back.
        long long m_requestedSize = 0;

        // A line in flight reports the size it asked for, so it already covers its range before
        // the bytes arrive. Once m_req is cleared, the size of the buffer actually held counts
        // instead.
        long long Size() const
        {
            if (m_req)
                return m_requestedSize;
            return m_data ? m_data.Get()->GetSize() : 0;
        }
        // One past the last byte: a line at 4096 with 4096 bytes ends at 8192, so it contains 8191
        // but not 8192.
        long long End() const { return m_pos + Size(); }
        // True only for a loaded line; a buffer attached while m_req is still set does not count
        // yet.
        bool IsValid() const { return m_pos >= 0 && !m_req && m_data; }
        // Also true for a line in flight, so check IsValid before using the bytes. An unused line
        // contains nothing: it starts and ends at -1, and no position is both at least -1 and
        // below -1.
        bool Contains(long long pos) const { return pos >= m_pos && pos < End(); }
    };
    using LineList = Vector<Line*, MemoryAllocID::Decoder_ReadBuffers>;
    using RequestList = Vector<Decoder_WebM_Streamer::ReadRequest*, MemoryAllocID::Decoder_ReadBuffers>;

    void DiscardLines();
    void DiscardLine(Line* line);
    void ProcessFinishedReads();
    void LaunchNewReads();
    long long LaunchReadsForPos(long long pos);
    void LaunchRead(long long pos, long long size);
    Line* LowerBoundLineForPos(long long pos) const;
    bool ReadImpl(long long pos, unsigned char* buf, long len);
    bool LockReadImpl(long long pos, const unsigned char*& buf, long len);
    void OnCacheMiss(long long pos);
    void CountMiss(long long pos, long long& cacheMissPos);
    // A new read needs both, a line to receive the range and a request to carry it, so running out
    // of either one holds it back.
    bool HasFreeLineAndRequest() const { return !m_emptyLines.Empty() && !m_idleRequests.Empty(); }

    Decoder_WebM_Streamer* m_streamer = nullptr;
    InStream* m_inStream = nullptr;
    long long m_inStreamSize = 0;
    long long m_lastReadPos = 0;
    Line* m_lastReadLine = nullptr;
    Line* m_lockedLine = nullptr;
    unsigned char* m_tempLockedReadBuffer = nullptr;
    unsigned long m_lineBufferSize = 0;
    unsigned long m_lineCount = 0;
    unsigned long m_discardThreshold = 256;
    bool m_readBufferOwner = false;
    bool m_streamRunning = false;
    bool m_lockOpen = false;
    // These vectors hold bare pointers: clearing, erasing or destroying one never destroys the
    // lines or requests it points to, so they have to be deleted separately.
    LineList m_lines;
    LineList m_emptyLines;
    RequestList m_idleRequests;
    RequestList m_busyRequests;
    Decoder_WebM_MkvReaderCacheStats m_stats;
};

class MkvReader final : public IMkvReader
{
public:
    MkvReader() = default;
    ~MkvReader() override;

    int Init(InStream* in, const CodecConfig& config);
    void Shutdown();

    int Read(long long pos, long len, unsigned char* buf) override;
    int Length(long long* total, long long* available) override;
    int BeginLockRead(long long pos, long len, const unsigned char*& buf) override;
    int EndLockRead(const unsigned char* buf) override;

    void Update() { m_cache.Update(); }
    void StartStream() { m_cache.StartStream(); }
    void StopStream() { m_cache.StopStream(); }
    void Prefetch(long long pos) { m_cache.Prefetch(pos); }
    long long GetLastReadPosition() const { return m_cache.GetLastReadPosition(); }
    int GetCacheStat() const;
    const char* GetInStreamName() const;
    bool IsDataAvailableInCache(long long pos, long long len) const { return m_cache.IsDataAvailableInCache(pos, len); }
    long long GetSize() const { return m_inStreamSize; }
    // The reference points into this reader and must not outlive it.
    const Decoder_WebM_MkvReaderCache& GetCache() const { return m_cache; }

private:
    int CheckRange(long long pos, long len) const;

    InStream* m_inStream = nullptr;
    long long m_inStreamSize = 0;
    Decoder_WebM_MkvReaderCache m_cache;
};

} // namespace vexo
