/*
 * Moves client requests through a fixed pool of request objects and a command ring to the
 * streaming thread. A client claims a free object, fills it in and posts it; the thread drains the
 * ring into two slot tables, one for reads and one for closes and cancels, then runs the work and
 * marks it finished. A finished request keeps its slot until closeRequest gives it back or a
 * cancel names it, and the reset that follows makes it claimable again. The slot tables and the
 * read start index are used only by processPass.
 */
#include "AuloEngine/Engine/StreamingThread.h"

#include "AuloEngine/Data/SeekableStream.h"
#include "platform/os/work.h"

namespace aulo
{

void StreamingRequest::process()
{
    switch (m_type)
    {
    case RequestType_Read:
        if (!m_stream)
            break;
        // Reads that follow on from each other find the stream already in place and skip the seek.
        if (m_stream->getCurrentPos() != m_position)
            m_stream->seek(m_position, 0);
        m_sizeRead = m_stream->stream(m_buffer, m_sizeRequested);
        // A read of zero bytes still ends as finished but makes no callback, so a client must
        // watch the state as well.
        if (m_sizeRead != 0 && m_finishedReadingCallbackObject)
            m_finishedReadingCallbackObject->finishedReading(m_buffer, m_sizeRead);
        break;
    case RequestType_Close:
        if (m_stream)
            m_stream->close();
        break;
    case RequestType_CancelRead:
        // Handled by the thread, which also settles the cancelled read's count.
        break;
    }
}

void StreamingRequest::reinit()
{
    m_finishedReadingCallbackObject = nullptr;
    m_stream = nullptr;
    m_requestToBeCancelled = nullptr;
    m_position = 0;
    m_sizeRequested = 0;
    m_sizeRead = 0;
    m_buffer = nullptr;
    m_type = RequestType_Read;
    // The state goes last: once it says notUsed, another client may claim the object, and clearing
    // a field after that would wipe the new request. m_counted is left alone here, so callers
    // settle the work count first.
    m_state.set(notUsed);
}

StreamingThread::StreamingThread()
    : m_requestCommandList(REQUEST_COUNT)
    , m_lane(os::workLane("sound-streaming"))
{
    for (StreamingRequest& request : m_streamingRequestArray)
        request.reinit();
}

StreamingThread::~StreamingThread()
{
    // Whatever is still counted will never be done by this thread.
    for (StreamingRequest& request : m_streamingRequestArray)
        workFinished(&request);
}

void StreamingThread::workFinished(StreamingRequest* request)
{
    // Several paths may settle the same request. Only the one that turns 1 into 0 reports it to
    // the lane, so each count is taken off once.
    if (request && request->m_counted.compareAndSet(1, 0))
        os::workDone(m_lane);
}

StreamingRequest* StreamingThread::takeFreeRequest()
{
    // Compare-and-set finds and claims in one step, so two clients scanning together cannot get
    // the same object.
    for (StreamingRequest& request : m_streamingRequestArray)
        if (request.m_state.compareAndSet(StreamingRequest::notUsed, StreamingRequest::inProgress))
            return &request;
    return nullptr;
}

bool StreamingThread::post(Request::Type type, StreamingRequest* request)
{
    Request command;
    command.m_type = type;
    command.m_streamingRequest = request;
    return m_requestCommandList.addElement(command);
}

StreamingRequest* StreamingThread::publish(Request::Type type, StreamingRequest* request)
{
    // Counting comes before the post because the thread may finish the request before post
    // returns. It would then find no count to take off, and one set afterwards would hold up the
    // lane.
    request->m_counted.set(1);
    os::workQueued(m_lane);
    if (post(type, request))
        return request;
    // The ring is full: the request goes back and the caller retries later.
    workFinished(request);
    request->reinit();
    return nullptr;
}

StreamingRequest* StreamingThread::addReadRequest(SeekableStream* stream, u64 position, u64 size, void* buffer,
                                                  FinishedStreamRequestCallbackObject* callbackObject)
{
    StreamingRequest* request = takeFreeRequest();
    if (!request)
        return nullptr;
    request->m_type = StreamingRequest::RequestType_Read;
    request->m_stream = stream;
    request->m_position = position;
    request->m_sizeRequested = size;
    request->m_sizeRead = 0;
    request->m_buffer = buffer;
    request->m_finishedReadingCallbackObject = callbackObject;
    request->m_requestToBeCancelled = nullptr;
    return publish(Request::typeReadStream, request);
}

StreamingRequest* StreamingThread::addCancelReadRequest(StreamingRequest* readRequest)
{
    StreamingRequest* request = takeFreeRequest();
    if (!request)
        return nullptr;
    request->m_type = StreamingRequest::RequestType_CancelRead;
    request->m_stream = nullptr;
    request->m_requestToBeCancelled = readRequest;
    // A cancel travels as a close command, which puts it in the table that is run before the
    // reads; m_type tells the two apart there.
    return publish(Request::typeCloseStream, request);
}

StreamingRequest* StreamingThread::addCloseStreamRequest(SeekableStream* stream)
{
    StreamingRequest* request = takeFreeRequest();
    if (!request)
        return nullptr;
    request->m_type = StreamingRequest::RequestType_Close;
    request->m_stream = stream;
    request->m_requestToBeCancelled = nullptr;
    return publish(Request::typeCloseStream, request);
}

bool StreamingThread::closeRequest(StreamingRequest* request)
{
    // This only queues the return. The object stays claimed until a pass takes the command from
    // the ring, and a refused post leaves it with the client.
    return request && post(Request::typeCloseRequest, request);
}

bool StreamingThread::start()
{
    // Clears an earlier stop, without which run would leave its loop at once.
    m_stopThreadRequested.store(false);
    return startThread();
}

void StreamingThread::stop() { m_stopThreadRequested.store(true); }

void StreamingThread::run()
{
    while (!m_stopThreadRequested.load())
    {
        // While processing is held back, commands stay in the ring, which can fill up and make
        // clients' posts fail.
        if (!canProcessRequest())
        {
            Thread::sleep(PASS_SLEEP_MS);
            continue;
        }
        processPass();
        Thread::sleep(PASS_SLEEP_MS);
    }
}

void StreamingThread::processPass()
{
    m_passCount.fetch_add(1);

    // The ring is emptied before any work is run, so a cancel queued behind its read in the same
    // pass still takes that read out before it starts.
    while (Request* command = m_requestCommandList.getElementIfAvailable())
    {
        StreamingRequest* request = command->m_streamingRequest;
        if (!request)
            continue;
        switch (command->m_type)
        {
        case Request::typeReadStream:
        {
            if (request->getState() != StreamingRequest::inProgress)
                break;
            bool placed = false;
            for (u32 i = 0; i < REQUEST_COUNT && !placed; ++i)
            {
                // The search for a free slot begins where the next read turn begins and wraps
                // round: from 254 it tries 254, 255, 0 and so on.
                StreamingRequest*& slot = m_readProcessingSlots[(m_readStartIndex + i) % REQUEST_COUNT];
                if (!slot)
                {
                    slot = request;
                    placed = true;
                }
            }
            if (!placed)
                workFinished(request);
            break;
        }
        case Request::typeCloseStream:
        {
            bool placed = false;
            for (StreamingRequest*& slot : m_otherProcessingSlots)
                if (!slot)
                {
                    slot = request;
                    placed = true;
                    break;
                }
            if (!placed)
                workFinished(request);
            break;
        }
        case Request::typeCloseRequest:
            // The request must leave both tables before it is reset. A pointer left behind would
            // show the object's next use in an old slot as well.
            for (StreamingRequest*& slot : m_readProcessingSlots)
                if (slot == request)
                    slot = nullptr;
            for (StreamingRequest*& slot : m_otherProcessingSlots)
                if (slot == request)
                    slot = nullptr;
            workFinished(request);
            request->reinit();
            break;
        }
    }

    for (StreamingRequest* request : m_otherProcessingSlots)
    {
        if (!request || request->getState() != StreamingRequest::inProgress)
            continue;
        if (request->m_type == StreamingRequest::RequestType_CancelRead)
        {
            StreamingRequest* target = request->m_requestToBeCancelled;
            if (target)
            {
                // Removes the read whether it is still waiting or already finished, then resets
                // it. From here another client may claim that object, so the canceller must no
                // longer use its pointer to the read.
                for (StreamingRequest*& slot : m_readProcessingSlots)
                    if (slot == target)
                        slot = nullptr;
                workFinished(target);
                target->reinit();
            }
        }
        else
        {
            request->process();
        }
        m_processedCount.fetch_add(1);
        // The state is set before the count is taken off, so whoever waits on the lane finds the
        // request finished when the wait ends.
        request->m_state.set(StreamingRequest::finished);
        workFinished(request);
    }

    for (u32 i = 0; i < REQUEST_COUNT; ++i)
    {
        const u32 index = (m_readStartIndex + i) % REQUEST_COUNT;
        StreamingRequest* request = m_readProcessingSlots[index];
        if (!request || request->getState() != StreamingRequest::inProgress)
            continue;
        request->process();
        m_processedCount.fetch_add(1);
        request->m_state.set(StreamingRequest::finished);
        workFinished(request);
        // The next search starts just past the read served. With reads waiting in slots 3 and 7
        // and a start of 3, this pass serves 3 and moves the start to 4; the next serves 7 and
        // moves it to 8.
        m_readStartIndex = (index + 1) % REQUEST_COUNT;
        break;
    }
}

} // namespace aulo
