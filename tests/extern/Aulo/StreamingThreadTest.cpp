/*
 * Checks in which order StreamingThread serves queued requests, what becomes of a request after
 * use, and how its work is counted on the "sound-streaming" lane. The first two tests call
 * processPass themselves without starting the thread, so the effect of each pass can be checked
 * exactly. The last test starts the real thread and has to poll with a time limit. The fake
 * streams append to one shared log, which therefore shows the order across streams.
 */
#include "AuloTestSupport.h"

#include "AuloEngine/Data/SeekableStream.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "platform/os/work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace aulo;

namespace
{

// A stream over bytes that logs its reads, seeks and closes into one shared log.
struct LogStream : SeekableStream
{
    // Each byte holds its own offset (modulo 256), so a buffer's content tells where it was read
    // from: the read at 50 must begin with 50.
    LogStream(char n, std::vector<std::string>& l, u32 size) : name(n), log(l), bytes(size)
    {
        for (u32 i = 0; i < size; ++i)
            bytes[i] = static_cast<u8>(i);
    }
    u64 stream(void* buffer, u64 size) override
    {
        // The test on position comes first because the subtraction is unsigned and would wrap past
        // the end. At position 95 of 100, a request for 16 gives min(16, 5) = 5; at the end it
        // gives 0.
        const u64 count = position < bytes.size() ? std::min<u64>(size, bytes.size() - position) : 0;
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        log.push_back(std::string(1, name) + "read" + std::to_string(count));
        return count;
    }
    void close() override { log.push_back(std::string(1, name) + "close"); }
    // The second argument is ignored: p is taken as an offset from the start.
    u64 seek(u64 p, int) override
    {
        log.push_back(std::string(1, name) + "seek" + std::to_string(p));
        position = p;
        return position;
    }
    u64 getCurrentPos() const override { return position; }
    u64 getSize() const override { return bytes.size(); }

    char name;
    std::vector<std::string>& log;
    std::vector<u8> bytes;
    u64 position = 0;
};

struct CountingCallback : FinishedStreamRequestCallbackObject
{
    void finishedReading(void*, u64 bytesRead) override { total += bytesRead; ++calls; }
    u64 total = 0;
    u32 calls = 0;
};

TEST(AuloStreamingThread, ReadsOfTwoStreamsAreServedInTurnOnePerPassClosesFirst)
{
    aulotest::AuloUp up;
    auto thread = std::make_unique<StreamingThread>();
    std::vector<std::string> log;
    LogStream a('A', log, 100);
    LogStream b('B', log, 100);
    u8 buffers[4][16];
    CountingCallback callback;

    StreamingRequest* reads[4] = {
        thread->addReadRequest(&a, 0, 16, buffers[0], &callback),
        thread->addReadRequest(&a, 16, 16, buffers[1], &callback),
        thread->addReadRequest(&b, 50, 16, buffers[2], &callback),
        thread->addReadRequest(&b, 95, 16, buffers[3], &callback),
    };
    for (StreamingRequest* r : reads)
        ASSERT_NE(r, nullptr);
    StreamingRequest* close = thread->addCloseStreamRequest(&a);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(reads[0]->getState(), StreamingRequest::inProgress);

    // One pass does the close, though it was posted last, and a single read. LogStream's close
    // only writes to the log, so later reads of a still work.
    thread->processPass();
    EXPECT_EQ(log, (std::vector<std::string>{"Aclose", "Aread16"})) << "the close does not wait for reads";
    EXPECT_EQ(close->getState(), StreamingRequest::finished);
    EXPECT_EQ(reads[0]->getState(), StreamingRequest::finished);
    EXPECT_EQ(reads[1]->getState(), StreamingRequest::inProgress);
    // Three reads are left for four passes, so the last pass must log nothing. The second read of
    // a starts at 16, where the first ended, and needs no seek; b needs one for 50 and one for 95.
    for (u32 pass = 0; pass < 4; ++pass)
        thread->processPass();
    EXPECT_EQ(log, (std::vector<std::string>{"Aclose", "Aread16", "Aread16", "Bseek50", "Bread16", "Bseek95", "Bread5"}));
    EXPECT_EQ(reads[3]->getSizeRead(), 5u) << "a short read reports what it got";
    EXPECT_EQ(buffers[2][0], 50);
    EXPECT_EQ(callback.calls, 4u);
    EXPECT_EQ(callback.total, 53u);

    // Finished requests stay until released; released ones are free again.
    for (StreamingRequest* r : reads)
        ASSERT_TRUE(thread->closeRequest(r));
    ASSERT_TRUE(thread->closeRequest(close));
    thread->processPass();
    for (StreamingRequest* r : reads)
        EXPECT_EQ(r->getState(), StreamingRequest::notUsed);

    // Round robin: with slots filled from where the last read ended, the
    // queue order of two streams alternates when their posts interleave.
    log.clear();
    // Posted as a, b, a, b, a, b at offsets 0, 10 and 20. The gaps force seeks, so only the read
    // entries are kept below, and e[0] is the stream's letter.
    for (u32 i = 0; i < 3; ++i)
    {
        ASSERT_NE(thread->addReadRequest(&a, 10 * i, 1, buffers[0], nullptr), nullptr);
        ASSERT_NE(thread->addReadRequest(&b, 10 * i, 1, buffers[1], nullptr), nullptr);
    }
    for (u32 pass = 0; pass < 6; ++pass)
        thread->processPass();
    std::string order;
    for (const std::string& e : log)
        if (e.find("read") != std::string::npos)
            order += e[0];
    EXPECT_EQ(order, "ABABAB");
}

TEST(AuloStreamingThread, CancelPreventsAQueuedReadAndRequestsRunOut)
{
    aulotest::AuloUp up;
    auto thread = std::make_unique<StreamingThread>();
    std::vector<std::string> log;
    LogStream a('A', log, 64);
    u8 buffer[8];

    StreamingRequest* first = thread->addReadRequest(&a, 0, 8, buffer, nullptr);
    StreamingRequest* second = thread->addReadRequest(&a, 8, 8, buffer, nullptr);
    // The cancel is posted behind the read it names, yet must take effect before that read is
    // served.
    StreamingRequest* cancel = thread->addCancelReadRequest(second);
    ASSERT_TRUE(first && second && cancel);
    thread->processPass();
    thread->processPass();
    EXPECT_EQ(log, (std::vector<std::string>{"Aread8"}));
    EXPECT_EQ(second->getState(), StreamingRequest::notUsed) << "the cancel gives the read back";
    EXPECT_EQ(cancel->getState(), StreamingRequest::finished);
    EXPECT_EQ(os::workOutstanding(os::workLane("sound-streaming")), 0u) << "cancelled work is not waited for";
    // second is not released here, since the cancel has already set it back to notUsed.
    ASSERT_TRUE(thread->closeRequest(first));
    ASSERT_TRUE(thread->closeRequest(cancel));
    thread->processPass();

    // Every request in use: the next add answers null.
    std::vector<StreamingRequest*> taken;
    // None of these requests is closed, so finished ones still count as in use and the pool is
    // empty after REQUEST_COUNT adds.
    for (u32 i = 0; i < StreamingThread::REQUEST_COUNT; ++i)
    {
        StreamingRequest* r = thread->addReadRequest(&a, 0, 1, buffer, nullptr);
        ASSERT_NE(r, nullptr) << i;
        taken.push_back(r);
        if (i % 200 == 199)
            thread->processPass();  // keep the ring drained; requests stay in use
    }
    // All three kinds of request draw on the same pool, so even a cancel needs a free one.
    EXPECT_EQ(thread->addReadRequest(&a, 0, 1, buffer, nullptr), nullptr);
    EXPECT_EQ(thread->addCloseStreamRequest(&a), nullptr);
    EXPECT_EQ(thread->addCancelReadRequest(taken[0]), nullptr);
}

TEST(AuloStreamingThread, RunsOnItsThreadCountsItsWorkAndStops)
{
    aulotest::AuloUp up;
    auto thread = std::make_unique<StreamingThread>();
    std::vector<std::string> log;
    LogStream a('A', log, 64);
    u8 buffer[8];
    os::WorkLane* lane = os::workLane("sound-streaming");
    const u64 before = os::workOutstanding(lane);

    // Queued before the thread runs, so nothing can have drained it yet: the
    // lane counts it until the thread has done it.
    StreamingRequest* read = thread->addReadRequest(&a, 0, 8, buffer, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(os::workOutstanding(lane), before + 1);
    ASSERT_TRUE(thread->start());
    // start may return before the thread is running, so poll: 400 tries of 5 ms, about two seconds
    // before giving up.
    for (int i = 0; i < 400 && !thread->isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(thread->isRunning());
    for (int i = 0; i < 400 && read->getState() != StreamingRequest::finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(read->getState(), StreamingRequest::finished);
    EXPECT_EQ(read->getSizeRead(), 8u);
    EXPECT_EQ(os::workOutstanding(lane), before);

    thread->stop();
    ASSERT_TRUE(Thread::endThread(thread.get(), 2000));
    EXPECT_FALSE(thread->isRunning());
    // Read after endThread has succeeded; before that the thread could still add a pass and upset
    // the comparison below.
    const u64 passes = thread->getPassCount();
    StreamingRequest* late = thread->addReadRequest(&a, 8, 8, buffer, nullptr);
    ASSERT_NE(late, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(late->getState(), StreamingRequest::inProgress) << "nothing runs after stop";
    EXPECT_EQ(thread->getPassCount(), passes);
    EXPECT_EQ(log.size(), 1u);
    // The late request is still in progress here, so destroying the thread has to take its work
    // off the lane.
    thread.reset();
    EXPECT_EQ(os::workOutstanding(lane), before) << "a thread that goes leaves no work to wait for";
}

} // namespace
