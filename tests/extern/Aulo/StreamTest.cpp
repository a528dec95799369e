// Windows over streams, the records ring of streamed voices, and the
// read-ahead streamer driven pass by pass on the streaming thread's body.

#include "AuloTestSupport.h"

#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/SeekableStream.h"
#include "AuloEngine/Data/StreamBufferInfo.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace aulo;

namespace
{

// Bytes i & 0xFF... made less regular so a misplaced copy shows.
std::vector<u8> streamTestPattern(u64 size)
{
    // Multiplying by 7 runs through all byte values in each block of 256, and i >> 8 shifts every
    // block by one: byte 0 is 0 but byte 256 is 1. Data copied from a neighbouring block therefore
    // does not match.
    std::vector<u8> bytes(size);
    for (u64 i = 0; i < size; ++i)
        bytes[i] = static_cast<u8>((i * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// A stream over bytes that counts its reads and closes (reads run on the
// streaming thread).
struct BytesStream : SeekableStream
{
    explicit BytesStream(std::vector<u8> b) : bytes(std::move(b)) {}
    u64 stream(void* buffer, u64 size) override
    {
        // A position at or past the end gives zero bytes instead of letting the subtraction wrap.
        const u64 n = position < bytes.size() ? std::min<u64>(size, bytes.size() - position) : 0;
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        // Calls are counted, not bytes, so a read that returns nothing counts as well.
        reads.fetch_add(1);
        return n;
    }
    void close() override { closes.fetch_add(1); }
    u64 seek(u64 p, int type) override
    {
        // Other seek types leave the position alone and just report it.
        if (type == SeekType_Begin)
            position = std::min<u64>(p, bytes.size());
        return position;
    }
    u64 getCurrentPos() const override { return position; }
    u64 getSize() const override { return bytes.size(); }

    std::vector<u8> bytes;
    u64 position = 0;
    // The counters are atomic because the streaming thread raises them while the test thread may
    // be looking at them.
    std::atomic<u32> reads{0};
    std::atomic<u32> closes{0};
};

// Records how often the streamer asks for a pause or a resume, so a test can tell one request from
// a repeated one.
struct PauseCounter : AsyncReadStreamer::SoundToPauseIfStreamIsSlow
{
    void pauseBecauseStreamIsSlow() override { ++pauses; }
    void resumeAfterStreamIsSlow() override { ++resumes; }
    u32 pauses = 0;
    u32 resumes = 0;
};

struct FixedStepClock
{
    // The clock mode belongs to the os layer, not to this object, so the destructor puts real time
    // back even when a failed ASSERT leaves the test early. Meanwhile time moves through
    // advanceMs.
    FixedStepClock() { os::setClockMode(os::ClockMode_FixedStep); }
    ~FixedStepClock() { os::setClockMode(os::ClockMode_RealTime); }
    void advanceMs(s64 ms) { os::advanceClock(os::millisecondsToTicks(ms)); }
};

TEST(AuloStreamPart, SeeksAreClampedToTheWindowAndReadsStopAtItsEnd)
{
    BytesStream file(streamTestPattern(1000));
    SeekableStreamPart part;
    // The window covers file bytes 100 to 399. Positions of the part count from 0 at its start, so
    // the file's position is the part's plus 100.
    part.set(&file, 100, 300);
    EXPECT_EQ(file.position, 100u) << "set seeks the part to its start";
    EXPECT_EQ(part.getSize(), 300u);

    // The sum for a relative seek must not wrap: 250 plus the largest u64 would come out as 249,
    // yet the end, 300, is expected. Type 2 is neither Begin nor Current and leaves the position
    // at 250.
    const struct
    {
        u64 start;
        u64 position;
        int type;
        u64 expected;
    } seeks[] = {
        {0, 120, SeekableStream::SeekType_Begin, 120},
        {0, 300, SeekableStream::SeekType_Begin, 300},
        {0, 301, SeekableStream::SeekType_Begin, 300},
        {250, 40, SeekableStream::SeekType_Current, 290},
        {250, 60, SeekableStream::SeekType_Current, 300},
        {250, ~u64(0), SeekableStream::SeekType_Current, 300},
        {250, 10, 2, 250},
    };
    for (const auto& s : seeks)
    {
        SCOPED_TRACE(testing::Message() << s.start << " + " << s.position << " type " << s.type);
        // The starting point is set by an absolute seek, so each row is independent of where the
        // previous one stopped.
        part.seek(s.start, SeekableStream::SeekType_Begin);
        EXPECT_EQ(part.seek(s.position, s.type), s.expected);
        EXPECT_EQ(part.getCurrentPos(), s.expected);
        EXPECT_EQ(file.position, 100 + s.expected);
    }

    // A read near the end gets the window's last bytes and nothing after them.
    part.seek(290, SeekableStream::SeekType_Begin);
    u8 out[32] = {};
    // From 290, ten of the 32 requested bytes are left in the window. They sit at file offset 390,
    // and a further read gives 0 although the file itself goes on to 1000.
    EXPECT_EQ(part.stream(out, sizeof out), 10u);
    EXPECT_EQ(std::memcmp(out, file.bytes.data() + 390, 10), 0);
    EXPECT_EQ(part.stream(out, sizeof out), 0u);
    part.close();
    EXPECT_EQ(file.closes.load(), 1u);

    // A part that was never given a stream has size zero in effect: reads deliver nothing and
    // seeks stay at 0.
    SeekableStreamPart empty;
    EXPECT_EQ(empty.stream(out, 4), 0u);
    EXPECT_EQ(empty.seek(4, SeekableStream::SeekType_Begin), 0u);
}

struct PositionLog : AudioCallbackStreamUpdateClient
{
    void audioCallbackUpdateStreamPosition(void* clientData, u64 samplePosition) override
    {
        lastClient = clientData;
        lastPosition = samplePosition;
    }
    void* lastClient = nullptr;
    u64 lastPosition = 0;
};

TEST(AuloStreamBufferInfo, RecordsComeBackInOrderAroundTheRing)
{
    // Nothing has been written yet, so the reader gets null instead of an unfilled record.
    StreamBufferInfo fresh;
    EXPECT_EQ(fresh.getNextReadInfo(), nullptr);
    int tag[4];
    // Six records through the ring of four, each read right after it is written.
    for (u32 i = 0; i < 6; ++i)
    {
        // The fifth and sixth rounds land on slots already used, which shows that both indices
        // wrap. Reading consumes a record, hence the null at the end of each round.
        StreamBufferInfo::Info* w = fresh.getNextWriteInfo();
        EXPECT_EQ(w->m_streamBufferInfo, &fresh);
        w->setInfo(&tag[i % 4], nullptr, i, 0, 0, i, false);
        StreamBufferInfo::Info* r = fresh.getNextReadInfo();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r, w) << "the reader meets each record the writer filled";
        EXPECT_EQ(r->m_currentDataSampleSize, i);
        EXPECT_EQ(fresh.getNextReadInfo(), nullptr);
    }
    // A record is readable as soon as it has been handed to the writer, even before setInfo. Two
    // taken in a row come back in the same order.
    StreamBufferInfo::Info* a = fresh.getNextWriteInfo();
    StreamBufferInfo::Info* b = fresh.getNextWriteInfo();
    EXPECT_EQ(fresh.getNextReadInfo(), a);
    EXPECT_EQ(fresh.getNextReadInfo(), b);

    // Gives reinit something to clear: a measured base, an active record, and one record written
    // but not yet read.
    fresh.m_measuredSamplesAtBeginningOfBuffer = 42;
    fresh.m_activeBufferInfo = a;
    fresh.getNextWriteInfo();
    fresh.reinit();
    EXPECT_EQ(fresh.getNextReadInfo(), nullptr);
    EXPECT_EQ(fresh.m_measuredSamplesAtBeginningOfBuffer, 0u);
    EXPECT_EQ(fresh.m_activeBufferInfo, nullptr);

    // Positions reach the client only when one is set.
    fresh.audioCallbackUpdateStreamPosition(&tag[0], 5);
    PositionLog client;
    fresh.setAudioCallbackStreamUpdateClient(&client);
    fresh.audioCallbackUpdateStreamPosition(&tag[1], 77);
    EXPECT_EQ(client.lastClient, &tag[1]);
    EXPECT_EQ(client.lastPosition, 77u);
}

// The streamer over a thread whose passes the test runs itself.
struct StreamerRig
{
    // The thread object is never started. Its passes run on the test's own thread through
    // processPass, so a read stays in flight for as long as a test wants.
    explicit StreamerRig(u64 size, u64 normal) : file(streamTestPattern(size))
    {
        EXPECT_TRUE(streamer.allocateBuffers(normal));
        streamer.setStreamingThread(thread.get());
    }
    ~StreamerRig()
    {
        // Leave nothing in flight for the destructor to wait on.
        streamer.close();
        // The close is carried out by the thread's passes and noticed by the streamer's updates,
        // so both have to keep running here before the thread is detached.
        for (int i = 0; i < 4; ++i)
        {
            thread->processPass();
            streamer.update(false);
        }
        streamer.setStreamingThread(nullptr);
    }
    // Runs passes and updates until the read in flight is taken over.
    void completeRead()
    {
        // The bound keeps a read that never completes from hanging the test; the caller's checks
        // then fail instead. Passing false differs from the tests, which pass true where they
        // expect a read to begin.
        for (int i = 0; i < 4 && streamer.hasReadInFlight(); ++i)
        {
            thread->processPass();
            streamer.update(false);
        }
    }
    std::vector<u8> consume(u64 size)
    {
        std::vector<u8> out(size);
        // Shrinks the result to what was delivered, so its size is the streamer's byte count.
        out.resize(streamer.stream(out.data(), size));
        return out;
    }

    // Members are destroyed in reverse order, so the streamer goes before the file and thread it
    // was given, and the Aulo setup goes last.
    aulotest::AuloUp up;
    std::unique_ptr<StreamingThread> thread = std::make_unique<StreamingThread>();
    BytesStream file;
    AsyncReadStreamer streamer;
};

TEST(AuloAsyncReadStreamer, FirstFillSpreadsOverBothRecordsThenReadsOnlyIntoAnEmptyBuffer)
{
    // Each of the two buffers holds twice the normal size, 2000 bytes, so the first fill takes at
    // most 4000. A stream of 3000 splits into 2000 and 1000, and the next write wraps back to
    // buffer 0.
    const u64 normal = 1000;
    const struct
    {
        u64 size;
        u64 first0, first1;
        u32 writeBuffer;
    } cases[] = {
        {1500, 1500, 0, 1},   // one buffer's worth
        {3000, 2000, 1000, 0}, // over twice the normal size: both records
        {9999, 2000, 2000, 0}, // the whole block (rounded down to even)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stream of " << c.size);
        StreamerRig rig(c.size, normal);
        AsyncReadStreamer& s = rig.streamer;
        ASSERT_TRUE(s.setStreamData(nullptr, 0, &rig.file, nullptr));
        EXPECT_EQ(s.getSize(), c.size);
        s.update(true);
        ASSERT_TRUE(s.hasReadInFlight());
        EXPECT_FALSE(s.isReadyToStart());
        rig.completeRead();
        EXPECT_TRUE(s.isReadyToStart());
        EXPECT_EQ(s.getBufferInfo(0).size, c.first0);
        EXPECT_EQ(s.getBufferInfo(1).size, c.first1);
        EXPECT_EQ(s.getNextWriteBuffer(), c.writeBuffer);
        EXPECT_EQ(s.getSizeOfDataAvailable(), c.first0 + c.first1);
        EXPECT_EQ(s.writeReachedEndOfStream(), c.first0 + c.first1 == c.size);

        // The shorter streams were read to their end by the first fill, so just the 9999-byte one
        // has something left to read.
        if (c.size != 9999)
            continue;
        // Both buffers full: no read until the consumer empties one.
        s.update(true);
        EXPECT_FALSE(s.hasReadInFlight());
        EXPECT_EQ(rig.consume(1999), std::vector<u8>(rig.file.bytes.begin(), rig.file.bytes.begin() + 1999));
        s.update(true);
        EXPECT_FALSE(s.hasReadInFlight()) << "one byte is still unread in buffer 0";
        EXPECT_EQ(rig.consume(1).size(), 1u);
        EXPECT_EQ(s.getNextReadBuffer(), 1u);
        s.update(true);
        ASSERT_TRUE(s.hasReadInFlight());
        // The first fill covered 0 to 3999, so the refill of buffer 0 starts at 4000 and leaves
        // the write position at 6000.
        EXPECT_EQ(s.getOffsetInStreamOfBeginningOfBuffer(), 4000u);
        rig.completeRead();
        EXPECT_EQ(s.getBufferInfo(0).size, 2000u) << "a later read fills one buffer, 2 x normal";
        EXPECT_EQ(s.getCurrentWritePos(), 6000u);
    }
}

TEST(AuloAsyncReadStreamer, DeliversTheStreamWholeWithAndWithoutPrefetch)
{
    const u64 size = 100000;
    // Covers no prefetch, a part of the stream, exactly all of it, and a prefetch longer than the
    // stream.
    for (u64 prefetch : {u64(0), u64(3000), size, size + 64})
    {
        SCOPED_TRACE(testing::Message() << "prefetch " << prefetch);
        StreamerRig rig(size, 2048);
        std::vector<u8> prefetched(rig.file.bytes.begin(), rig.file.bytes.begin() + std::min(prefetch, size));
        // Bytes beyond the stream's size are filled with 0xEE. They must not be delivered, which
        // the size check and the comparison would reveal.
        prefetched.resize(prefetch, 0xEE);
        AsyncReadStreamer& s = rig.streamer;
        s.setStreamData(prefetch ? prefetched.data() : nullptr, prefetch, &rig.file, nullptr);
        s.update(true);
        if (prefetch >= size)
        {
            EXPECT_TRUE(s.isReadyToStart()) << "the prefetch holds it all";
            EXPECT_FALSE(s.hasReadInFlight());
        }
        // Each turn runs one pass, one update and one read of 777 to 781 bytes. A read may come
        // back short, so the loop counts bytes received, and the guard ends it if the stream
        // stalls.
        std::vector<u8> got;
        // Odd consumer sizes, so copies straddle the buffers' ends.
        for (int guard = 0; guard < 10000 && got.size() < size; ++guard)
        {
            rig.thread->processPass();
            s.update(true);
            const std::vector<u8> piece = rig.consume(777 + guard % 5);
            got.insert(got.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(got.size(), size);
        EXPECT_TRUE(got == rig.file.bytes);
        EXPECT_EQ(rig.consume(10).size(), 0u) << "nothing past the end";
        s.update(true);
        EXPECT_TRUE(s.readReachedEndOfStream());
        EXPECT_TRUE(s.writeReachedEndOfStream());
        if (prefetch >= size)
        {
            EXPECT_EQ(rig.file.reads.load(), 0u);
        }
    }
}

TEST(AuloAsyncReadStreamer, SeekMovesTheWriterOnlyForwardAndResetGoesBackToThePrefetch)
{
    StreamerRig rig(50000, 1000);
    AsyncReadStreamer& s = rig.streamer;
    std::vector<u8> prefetched(rig.file.bytes.begin(), rig.file.bytes.begin() + 500);
    s.setStreamData(prefetched.data(), 500, &rig.file, nullptr);
    // The prefetch already covers the first 500 bytes, so file reads begin after them.
    EXPECT_EQ(s.getCurrentWritePos(), 500u);
    EXPECT_EQ(s.seek(20000, SeekableStream::SeekType_Begin), 20000u);
    EXPECT_EQ(s.getCurrentWritePos(), 20000u);
    // Seeking back moves the reader to 100 but keeps the writer at 20000. The read issued next
    // therefore fetches from 20000, where the reader then returns to find its data.
    EXPECT_EQ(s.seek(100, SeekableStream::SeekType_Begin), 100u);
    EXPECT_EQ(s.getCurrentWritePos(), 20000u);
    s.update(true);
    rig.completeRead();
    s.seek(20000, SeekableStream::SeekType_Begin);
    EXPECT_EQ(rig.consume(16), std::vector<u8>(rig.file.bytes.begin() + 20000, rig.file.bytes.begin() + 20016));
    EXPECT_EQ(s.seek(50000, SeekableStream::SeekType_Begin), 50000u);
    EXPECT_TRUE(s.writeReachedEndOfStream());
    // After the seek to the end, the reset drops the buffered data and the end mark, and the
    // writer resumes just behind the prefetch.
    s.resetWritePos();
    EXPECT_EQ(s.getCurrentWritePos(), 500u);
    EXPECT_EQ(s.getSizeOfDataAvailable(), 0u);
    EXPECT_FALSE(s.writeReachedEndOfStream());
}

TEST(AuloAsyncReadStreamer, ALateReadPausesTheRegisteredSoundOnceAndItsCompletionResumesIt)
{
    // Declared before the rig so that the rig's destructor, which still runs updates, finishes
    // before real time returns.
    FixedStepClock clock;
    StreamerRig rig(20000, 1000);
    AsyncReadStreamer& s = rig.streamer;
    PauseCounter sound;
    s.setStreamData(nullptr, 0, &rig.file, nullptr);
    s.setSoundToPauseIfStreamIsSlow(&sound);
    s.update(true);
    ASSERT_TRUE(s.hasReadInFlight());

    // The streaming thread is held: the read stays in flight.
    clock.advanceMs(490);
    s.update(true);
    EXPECT_EQ(sound.pauses, 0u) << "within half a second nothing pauses";
    // This brings the read to 600 ms in flight, past the half second that is allowed.
    clock.advanceMs(110);
    s.update(true);
    EXPECT_EQ(sound.pauses, 1u);
    EXPECT_TRUE(s.isPausedBecauseStreamIsSlow());
    clock.advanceMs(1000);
    s.update(true);
    EXPECT_EQ(sound.pauses, 1u) << "paused once";

    // Removed and registered again while paused: still counted as paused.
    s.setSoundToPauseIfStreamIsSlow(nullptr);
    EXPECT_FALSE(s.isPausedBecauseStreamIsSlow());
    s.setSoundToPauseIfStreamIsSlow(&sound);
    EXPECT_TRUE(s.isPausedBecauseStreamIsSlow());

    rig.thread->processPass();
    s.update(true);
    EXPECT_EQ(sound.resumes, 1u) << "the completion resumes it";
    EXPECT_FALSE(s.isPausedBecauseStreamIsSlow());

    // The next read starts its own clock.
    clock.advanceMs(2000);
    // The first fill took 4000 bytes into both buffers, so all of them must be consumed before
    // another read can start. Timed from the first read, the check at the end would be far too
    // late; timed from its own start it is at 400 ms.
    rig.consume(4000);
    s.update(true);
    ASSERT_TRUE(s.hasReadInFlight());
    clock.advanceMs(400);
    s.update(true);
    EXPECT_EQ(sound.pauses, 1u) << "400 ms after the read's own start is not late";
    // The sound was declared after the rig and is destroyed first, while the rig's destructor
    // still updates the streamer. Unregistering keeps the streamer from holding a pointer to a
    // dead object.
    s.setSoundToPauseIfStreamIsSlow(nullptr);
}

TEST(AuloAsyncReadStreamer, ReinitWithoutCloseClosesTheStreamAndReturns)
{
    aulotest::AuloUp up;
    StreamingThread thread;
    // Here the thread really runs, because reinit blocks until the close has been processed and no
    // one else could run the passes meanwhile.
    ASSERT_TRUE(thread.start());
    BytesStream first(streamTestPattern(40000));
    BytesStream second(streamTestPattern(3000));
    {
        // The inner scope destroys the streamer while the thread is still running and both streams
        // still exist.
        AsyncReadStreamer s;
        ASSERT_TRUE(s.allocateBuffers(1000));
        s.setStreamingThread(&thread);
        s.setStreamData(nullptr, 0, &first, nullptr);
        s.update(true);
        ASSERT_TRUE(s.hasReadInFlight());
        EXPECT_FALSE(s.canReinit()) << "a close is due";

        // No close before: reinit issues it and waits for it.
        const auto start = std::chrono::steady_clock::now();
        s.reinit();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(first.closes.load(), 1u);
        EXPECT_TRUE(s.canReinit());
        EXPECT_EQ(s.getSize(), 0u);

        // The next stream starts from scratch.
        s.setStreamData(nullptr, 0, &second, nullptr);
        EXPECT_EQ(s.getSize(), 3000u);
        // Polls for up to two seconds, 400 times 5 ms. The 3000 bytes fit into the first fill of
        // 4000, so once the streamer is ready a single read can return them all.
        for (int i = 0; i < 400 && !s.isReadyToStart(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            s.update(true);
        }
        std::vector<u8> got(3000);
        EXPECT_EQ(s.stream(got.data(), 3000), 3000u);
        EXPECT_TRUE(got == second.bytes);

        // An explicit close, then reinit: closed once.
        s.close();
        // A repeated close must not reach the stream again, nor may the reinit after it; the count
        // stays at one.
        s.close();
        s.reinit();
        EXPECT_EQ(second.closes.load(), 1u);
    }
    // The thread is told to stop and then waited for, since it is a local object that must not be
    // destroyed while still running.
    thread.stop();
    EXPECT_TRUE(Thread::endThread(&thread, 2000));
}

} // namespace
