/*
 * Tests the parts that carry data between the client and the decoder: the fixed-size queue, the
 * consumer built around such hand-overs, and the counted read buffer. The queue is checked for
 * capacity, misuse and order between two threads. The consumer is driven from both sides on a
 * single thread, so each notice, buffer and rest report happens in a known order. Tests that
 * expect assertion reports or count allocations first create a FacadeScope, as both go through the
 * facade's services.
 */
#include "extern/Vexo/VexoTestKit.h"
#include "vexo/FBuff.h"
#include "vexo/LLQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using namespace vexotest;

// These texts have to match the queue's own assertion messages, since the handler is searched for
// them.
const char* const kFullPush =
    "Calling push on the full queue! This is an undefined operation and unexpected things will happen.";
const char* const kEmptyPop =
    "Calling pop on the empty queue! This is an undefined operation and unexpected things will happen.";

template <uint32_t N>
void checkCapacity()
{
    SCOPED_TRACE(N);
    vexo::LLQueue<int, N> queue;
    // Several rounds move the indexes past the wrap at N + 1.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_TRUE(queue.empty());
        for (uint32_t i = 0; i < N; ++i)
        {
            EXPECT_FALSE(queue.full());
            // The round is part of the value, so an item left from an earlier round would be
            // noticed: with N = 64, round 0 pushes 0 to 63 and round 2 pushes 200 to 263.
            queue.push(static_cast<int>(round * 100 + i));
            EXPECT_EQ(queue.size(), i + 1);
        }
        EXPECT_TRUE(queue.full());
        for (uint32_t i = 0; i < N; ++i)
            EXPECT_EQ(queue.pop(), static_cast<int>(round * 100 + i));
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.size(), 0u);
        // One more push and pop shifts the start for the next round.
        queue.push(7);
        EXPECT_EQ(queue.pop(), 7);
    }
}

TEST(VexoLLQueue, HoldsExactlyNItemsAndWrapsAtNPlusOne)
{
    // Capacity 1 is the tightest case, where a single push takes the queue from empty to full. 3
    // shows that the size need not be a power of two.
    checkCapacity<1>();
    checkCapacity<3>();
    checkCapacity<8>();
    checkCapacity<64>();
}

TEST(VexoLLQueue, PushOnFullAndPopOnEmptyAssertAndChangeNothing)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    // The queue has no handler of its own. Its assertions are reported through the facade, so one
    // must exist for them to be seen.
    FacadeScope scope(allocator, pool, handler);

    vexo::LLQueue<int, 2> queue;
    // An empty queue still returns a value, here 0, so the result alone does not tell a caller
    // that the pop failed.
    EXPECT_EQ(queue.pop(), 0);
    EXPECT_TRUE(handler.has(Report::Error, kEmptyPop));
    queue.push(1);
    queue.push(2);
    // The queue holds two items, so the 3 is dropped and must not overwrite the 1, which still
    // comes out first.
    queue.push(3);
    EXPECT_TRUE(handler.has(Report::Error, kFullPush));
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_TRUE(queue.empty());
}

// One producer, one consumer, a million items: order and count survive
// (the sanitizer build of this test is also run under ThreadSanitizer).
TEST(VexoLLQueue, AMillionItemsBetweenTwoThreadsKeepOrderAndCount)
{
    constexpr uint64_t kItems = 1000000;
    // The queue is tiny compared with the number of items, so its indexes wrap thousands of times
    // during the run.
    vexo::LLQueue<uint64_t, 64> queue;
    // The consumer thread writes these two plain variables. Reading them here is sound only after
    // the join, which orders the writes before the reads.
    uint64_t received = 0;
    bool inOrder = true;
    std::thread consumer([&] {
        uint64_t expected = 0;
        while (expected < kItems)
        {
            if (queue.empty())
            {
                std::this_thread::yield();
                continue;
            }
            const uint64_t item = queue.pop();
            inOrder = inOrder && item == expected;
            // The count goes on even after a wrong item, so a mistake in the order fails the test
            // instead of leaving the loop running.
            ++expected;
            ++received;
        }
    });
    for (uint64_t item = 0; item < kItems;)
    {
        // Only this thread pushes, so a queue found not full still has room at the push below. The
        // consumer relies on the same rule when it checks for empty before its pop.
        if (queue.full())
        {
            std::this_thread::yield();
            continue;
        }
        queue.push(item++);
    }
    consumer.join();
    EXPECT_EQ(received, kItems);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.empty());
}

TEST(VexoConsumer, NoticesArriveInOrderAndTheNinthBeforeProcessingFails)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    FacadeScope scope(allocator, pool, handler);

    RecordingConsumer consumer;
    EXPECT_EQ(allocator.allocations(vexo::MemoryAllocID::Consumer), 1);
    consumer.ProcessCommands(); // nothing queued: returns at once
    EXPECT_TRUE(consumer.m_notices.empty());

    EXPECT_TRUE(consumer.BindConsumer(vexo::ImageDesc::Invalid, vexo::ImageFormat_RGBA, vexo::AudioDesc::Invalid, 42,
                                      nullptr, 1.0, 2.0));
    EXPECT_TRUE(consumer.Seek());
    // With the bind, the seek and the unbind around them, these five queries make exactly the
    // eight notices the queue can hold.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(consumer.Query(vexo::QueryReady, static_cast<uintptr_t>(i)));
    EXPECT_TRUE(consumer.UnbindConsumer());
    EXPECT_FALSE(handler.has(Report::Error, "m_cmdQueue full!"));
    // The ninth notice is refused with false and does not appear in the list below. The eight
    // before it arrive unchanged and in order.
    EXPECT_FALSE(consumer.Seek());
    EXPECT_TRUE(handler.has(Report::Error, "m_cmdQueue full!"));

    consumer.ProcessCommands();
    const std::vector<std::string> expected = {"bind",      "seek",      "query 0 0", "query 0 1", "query 0 2",
                                               "query 0 3", "query 0 4", "unbind"};
    EXPECT_EQ(consumer.m_notices, expected);
    // The bind and the unbind were handled in the same call, and the later one decides the state.
    EXPECT_FALSE(consumer.IsBound());
}

TEST(VexoConsumer, BuffersCycleThroughTheFourQueues)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    FacadeScope scope(allocator, pool, handler);

    RecordingConsumer consumer;
    uint8_t plane[16] = {};
    vexo::Image image;
    image.m_buffers[0] = plane;
    image.m_userData = 5;
    consumer.PushToEmptyImageQueue(image);
    EXPECT_FALSE(consumer.IsEmptyImageQueueEmpty());
    // The image comes out as a value that still carries the plane pointer and user data of the
    // lent one. The decoder's side adds the time stamp and passes it on, and all three must reach
    // the client.
    vexo::Image taken = consumer.PopFromEmptyImageQueue();
    taken.m_timeStamp = 1.5;
    consumer.PushToFilledImageQueue(taken);
    ASSERT_FALSE(consumer.IsFilledImageQueueEmpty());
    const vexo::Image shown = consumer.PopFromFilledImageQueue();
    EXPECT_EQ(shown.m_buffers[0], plane);
    EXPECT_EQ(shown.m_userData, 5u);
    EXPECT_DOUBLE_EQ(shown.m_timeStamp, 1.5);

    vexo::AudioPacket packet;
    packet.m_sampleCount = 64;
    consumer.PushToEmptyAudioPacketQueue(packet);
    consumer.PushToFilledAudioPacketQueue(consumer.PopFromEmptyAudioPacketQueue());
    EXPECT_EQ(consumer.PopFromFilledAudioPacketQueue().m_sampleCount, 64);
    // The packet pushed before has moved through both queues and out again, so the empty queue
    // starts with nothing and 64 packets fill it exactly.
    for (int i = 0; i < 64; ++i)
        consumer.PushToEmptyAudioPacketQueue(packet);
    EXPECT_TRUE(consumer.IsEmptyAudioPacketQueueFull());
}

// The decoder is at rest only when its last look for room came after the
// client's last change: every kind of change the client makes (lending a
// buffer, taking one back, a notice that binds or seeks) wakes it, and a
// report based on a count read before such a change does not count.
TEST(VexoConsumer, AtRestOnlyAfterLookingPastTheClientsLastChange)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    FacadeScope scope(allocator, pool, handler);

    RecordingConsumer consumer;
    EXPECT_FALSE(consumer.IsDecoderAtRest()) << "no report yet";
    // The report hands over the room count read when the look began. The decoder counts as at rest
    // as long as the client has not changed anything since that count.
    consumer.ReportAtRest(consumer.RoomCount());
    EXPECT_TRUE(consumer.IsDecoderAtRest());

    uint8_t plane[16] = {};
    vexo::Image image;
    image.m_buffers[0] = plane;
    vexo::AudioPacket packet;
    packet.m_sampleCount = 8;
    struct Change
    {
        const char* name;
        std::function<void()> decoderSide; // what the decoder did before
        std::function<void()> clientSide;
    };
    // The order of the entries matters, because they share one consumer: the picture taken in the
    // second is the image slot lent in the first, and the sound packets depend on each other in
    // the same way.
    const Change changes[] = {
        {"an image slot lent", [] {}, [&] { consumer.PushToEmptyImageQueue(image); }},
        {"a picture taken",
         [&] { consumer.PushToFilledImageQueue(consumer.PopFromEmptyImageQueue()); },
         [&] { consumer.PopFromFilledImageQueue(); }},
        {"a sound packet lent", [] {}, [&] { consumer.PushToEmptyAudioPacketQueue(packet); }},
        {"a sound packet taken",
         [&] { consumer.PushToFilledAudioPacketQueue(consumer.PopFromEmptyAudioPacketQueue()); },
         [&] { consumer.PopFromFilledAudioPacketQueue(); }},
        {"a bind notice",
         [&] { consumer.BindConsumer(vexo::ImageDesc::Invalid, vexo::ImageFormat_RGBA, vexo::AudioDesc::Invalid, 7,
                                     nullptr, 0.0, 1.0); },
         [&] { consumer.ProcessCommands(); }},
        {"a seek notice", [&] { consumer.Seek(); }, [&] { consumer.ProcessCommands(); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        change.decoderSide();
        // This stands for a decoder that begins its look just before the client acts. Reporting
        // the old count after the change must not put it to rest, or the new buffer or notice
        // would go unseen.
        const uint32_t seenBefore = consumer.RoomCount();
        change.clientSide();
        EXPECT_FALSE(consumer.IsDecoderAtRest()) << "the change wakes the decoder";
        consumer.ReportAtRest(seenBefore);
        EXPECT_FALSE(consumer.IsDecoderAtRest()) << "a look that began before the change";
        consumer.ReportAtRest(consumer.RoomCount());
        EXPECT_TRUE(consumer.IsDecoderAtRest());
    }
    // Looking at the queues is no change.
    EXPECT_TRUE(consumer.IsFilledImageQueueEmpty());
    // The bind and seek notices have been handled already, and processing an empty queue must not
    // wake the decoder.
    consumer.ProcessCommands();
    EXPECT_TRUE(consumer.IsDecoderAtRest());
}

class CountingOwner : public vexo::FBuff::Owner
{
public:
    void OnBufferCreated(vexo::FBuff*) override { ++created; }
    void OnBufferDestroyed(vexo::FBuff*) override { ++destroyed; }
    int created = 0;
    int destroyed = 0;
};

TEST(VexoFBuff, LastReferenceDestroysAndTellsTheOwner)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    FacadeScope scope(allocator, pool, handler);
    // The facade has allocations of its own, so the end is compared with this count and not with
    // zero.
    const int before = allocator.live();

    CountingOwner owner;
    uint8_t data[8] = {};
    vexo::FBuff* buffer = vexo::FBuff::Create(data, 8, &owner);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(owner.created, 1);
    EXPECT_EQ(allocator.allocations(vexo::MemoryAllocID::Decoder_ReadBuffers), 1);
    // A new buffer starts with no reference: two increments and one decrement leave one, and the
    // next decrement destroys it. The pointer must not be used after that, so the size is read
    // before.
    buffer->IncRefCount();
    buffer->IncRefCount();
    buffer->DecRefCount();
    EXPECT_EQ(owner.destroyed, 0);
    EXPECT_EQ(buffer->GetSize(), 8);
    buffer->DecRefCount();
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(allocator.live(), before);
}

} // namespace
