#pragma once

// The one thread that reads streamed sound data, so neither game threads nor
// the audio callback ever wait for the disc. Clients post read, cancel and
// close requests; each pass the thread runs every close and cancel, then at
// most one read, taking the streams in turn so none starves the others.
//
// Every request posted is counted on the "sound-streaming" work lane until
// it is finished or given back, so fixed-step runs wait for the reads a frame
// asked for at the loop's settle points.

#include "AuloEngine/System/AuloAtomic.h"
#include "AuloEngine/System/AuloThread.h"
#include "AuloEngine/Utils/CircularCommandList.h"
#include "core/Types.h"

#include <atomic>

namespace os
{
struct WorkLane;
}

namespace aulo
{

class SeekableStream;

class FinishedStreamRequestCallbackObject
{
public:
    virtual ~FinishedStreamRequestCallbackObject() = default;
    // After a read that read something, on the streaming thread.
    virtual void finishedReading(void* buffer, u64 bytesRead) = 0;
};

class StreamingRequest
{
public:
    enum State : int
    {
        notUsed = 0,
        inProgress = 1,
        finished = 2,
    };
    enum RequestType : int
    {
        RequestType_Read = 0,
        RequestType_Close = 1,
        RequestType_CancelRead = 2,
    };

    virtual ~StreamingRequest() = default;

    void process();
    void reinit();

    State getState() const { return static_cast<State>(m_state.get()); }
    // Bytes the read delivered; valid once the state reads finished.
    u64 getSizeRead() const { return m_sizeRead; }

    FinishedStreamRequestCallbackObject* m_finishedReadingCallbackObject = nullptr;
    SeekableStream* m_stream = nullptr;
    StreamingRequest* m_requestToBeCancelled = nullptr;
    u64 m_position = 0;
    u64 m_sizeRequested = 0;
    u64 m_sizeRead = 0;
    void* m_buffer = nullptr;
    // Written by the client and the thread in turn: atomic, so the results
    // are visible to whoever sees the new state.
    Atomic m_state{notUsed};
    RequestType m_type = RequestType_Read;
    // 1 while the request is counted on the work lane.
    Atomic m_counted{0};
};

class StreamingThread : public ThreadBase
{
public:
    static constexpr u32 REQUEST_COUNT = 256;
    static constexpr u32 PASS_SLEEP_MS = 15;

    struct Request
    {
        enum Type : int
        {
            typeReadStream = 0,
            typeCloseStream = 1,
            typeCloseRequest = 2,
        };
        Type m_type = typeReadStream;
        StreamingRequest* m_streamingRequest = nullptr;
    };

    StreamingThread();
    ~StreamingThread() override;

    // Null when all requests are in use (or the post was refused): retry later.
    StreamingRequest* addReadRequest(SeekableStream* stream, u64 position, u64 size, void* buffer,
                                     FinishedStreamRequestCallbackObject* callbackObject);
    StreamingRequest* addCancelReadRequest(StreamingRequest* readRequest);
    StreamingRequest* addCloseStreamRequest(SeekableStream* stream);
    // Gives a request back; false when the post was refused (retry later).
    bool closeRequest(StreamingRequest* request);

    // False when the thread could not be started.
    bool start();
    // The thread ends at the start of its next pass.
    void stop();
    bool isStopRequested() const { return m_stopThreadRequested.load(); }

    void run() override;
    // Polled before every pass; while false no request is processed.
    virtual bool canProcessRequest() { return true; }

    // One pass of the loop body without the sleep (the thread's own work).
    void processPass();
    u64 getPassCount() const { return m_passCount.load(); }
    u64 getProcessedCount() const { return m_processedCount.load(); }

private:
    StreamingRequest* takeFreeRequest();
    bool post(Request::Type type, StreamingRequest* request);
    StreamingRequest* publish(Request::Type type, StreamingRequest* request);
    void workFinished(StreamingRequest* request);

    StreamingRequest m_streamingRequestArray[REQUEST_COUNT];
    StreamingRequest* m_readProcessingSlots[REQUEST_COUNT] = {};
    StreamingRequest* m_otherProcessingSlots[REQUEST_COUNT] = {};
    CircularCommandList<Request> m_requestCommandList;
    std::atomic<bool> m_stopThreadRequested{false};
    u32 m_readStartIndex = 0;
    os::WorkLane* m_lane = nullptr;
    std::atomic<u64> m_passCount{0};
    std::atomic<u64> m_processedCount{0};
};

} // namespace aulo
