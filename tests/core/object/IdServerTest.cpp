/*
 * Tests the server that turns objects into 32-bit handles and back. Each engine thread with a
 * table hands out slots from its own; a released index waits in a queue until the owner's frame
 * start, and its generation then tells old handles from new. The fixture acts as engine thread 0
 * with very small tables, so a few registrations already force growth. One test runs lookups and
 * releases on other threads while the owner grows its table.
 */
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/BaseObject.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 Thread0Slots = 4;
constexpr u32 Thread1Slots = 4;
constexpr u32 Thread2Slots = 1;

// Runs fn on a host thread that carries the given engine index (-1: none).
void runAsEngineThread(s32 engineIndex, const std::function<void()>& fn)
{
    std::thread thread([&] {
        if (engineIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(engineIndex);
        fn();
        // Clears the index also when none was registered, so the host thread leaves no entry
        // behind.
        ThreadInfo::unregisterThreadEngineIndex();
    });
    // Waits for fn to finish, so callers may capture locals by reference and read the results
    // right away.
    thread.join();
}

// A server with small tables (thread 0: 4 slots, 1: 4, 2: 1, others none),
// the test thread acting as engine thread 0.
class IdServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered so that TearDown can give the test thread its former index, or none.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        makeServer({Thread0Slots, Thread1Slots, Thread2Slots});
    }
    void TearDown() override
    {
        // The server goes while the thread still carries index 0.
        m_server.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    void makeServer(std::initializer_list<u32> sizes)
    {
        // The old server goes first: getptr() answers a single server, and plain assignment would
        // have both alive while the new one is built.
        m_server.reset();
        // Threads that sizes doesn't mention keep 0 slots and so can't register objects.
        u32 table[IdServer::ThreadsWithTable] = {};
        u32 t = 0;
        for (u32 size : sizes)
            table[t++] = size;
        m_server = std::make_unique<IdServer>(table);
        ASSERT_EQ(IdServer::getptr(), m_server.get());
    }
    static u32 indexOf(ObjectRef ref) { return IdServer::getIndexFromRef(ref.m_directValue); }
    static u32 generationOf(ObjectRef ref) { return IdServer::getCounterFromRef(ref.m_directValue); }

    std::unique_ptr<IdServer> m_server;
    s32 m_previousIndex = -1;
    BaseObject m_objects[8];
};

// Index 0 of thread 0 is held back because, once its generation wraps to 0, its handle would be 0,
// the same as InvalidRef.
TEST_F(IdServerTest, HandsOutTheHighestFreeIndexAndNeverIndexZeroOfThreadZero)
{
    const ObjectRef first = m_server->registerObject(&m_objects[0]);
    // Bits 24 and up hold the generation, bits 4 to 23 the index, and the low 4 bits the thread:
    // here 0x01000030.
    EXPECT_EQ(first.m_directValue, (1u << 24) | (3u << 4) | 0u);
    EXPECT_EQ(IdServer::getCounterFromRef(first.m_directValue), 1u);
    EXPECT_EQ(IdServer::getIndexFromRef(first.m_directValue), 3u);
    EXPECT_EQ(IdServer::getThreadIndexFromRef(first.m_directValue), 0u);

    // 2, 1, then the table grows 4 -> 6 (5, 4), then 6 -> 9 (8).
    const u32 expected[] = {2, 1, 5, 4, 8};
    for (u32 i = 0; i < 5; ++i)
    {
        const ObjectRef ref = m_server->registerObject(&m_objects[i + 1]);
        EXPECT_EQ(indexOf(ref), expected[i]);
        EXPECT_EQ(generationOf(ref), 1u);
    }
    EXPECT_EQ(m_server->getThreadData(0).m_data.size(), 9u);
    EXPECT_EQ(m_server->getObject(first), &m_objects[0]);
    EXPECT_EQ(first.getObject(), &m_objects[0]);
    // Registration leaves the reserved-thread fields as created.
    ASSERT_EQ(m_server->getReservedThreadIds().size(), IdServer::ThreadCount);
    for (u32 t = 0; t < IdServer::ThreadCount; ++t)
        EXPECT_EQ(m_server->getReservedThreadIds()[t], 0);
    EXPECT_EQ(m_server->getSessionCounter(), 0u);
}

TEST_F(IdServerTest, ReleasedIndexIsReusedOnlyAfterTheOwnersFrameStart)
{
    const ObjectRef a = m_server->registerObject(&m_objects[0]);
    m_server->unregisterObject(a);
    EXPECT_EQ(m_server->getObject(a), nullptr);

    const ObjectRef b = m_server->registerObject(&m_objects[1]);
    EXPECT_EQ(indexOf(b), 2u) << "index 3 is queued, not free";

    // The per-frame hook of the thread hands the queue back.
    ThreadSettings::threadStartFrame();
    // The highest free index is 3 again, now with generation 2, so handle a differs from c in its
    // top byte and stays dead.
    const ObjectRef c = m_server->registerObject(&m_objects[2]);
    EXPECT_EQ(indexOf(c), 3u);
    EXPECT_EQ(generationOf(c), 2u);
    EXPECT_EQ(m_server->getObject(a), nullptr);
    EXPECT_EQ(m_server->getObject(c), &m_objects[2]);
    EXPECT_EQ(m_server->getObject(b), &m_objects[1]);
}

TEST_F(IdServerTest, GenerationWrapsAndStaleHandlesNeverReachTheNewObject)
{
    std::vector<ObjectRef> old;
    // The generation has 8 bits: 255 rounds use up 1 to 255, and the next registration gets 0.
    for (u32 cycle = 0; cycle < 255; ++cycle)
    {
        const ObjectRef ref = m_server->registerObject(&m_objects[cycle % 2]);
        ASSERT_EQ(indexOf(ref), 3u);
        ASSERT_EQ(generationOf(ref), cycle + 1);
        old.push_back(ref);
        m_server->unregisterObject(ref);
        // Returns the index before the next round; without this, registration would move on to
        // index 2.
        m_server->updateThreadsData();
    }
    const ObjectRef wrapped = m_server->registerObject(&m_objects[5]);
    EXPECT_EQ(indexOf(wrapped), 3u);
    EXPECT_EQ(generationOf(wrapped), 0u);
    // Even with generation 0 the handle is 0x30, because the index isn't 0.
    EXPECT_NE(wrapped, ObjectRef::InvalidRef);
    EXPECT_EQ(m_server->getObject(wrapped), &m_objects[5]);
    for (ObjectRef ref : old)
        ASSERT_EQ(m_server->getObject(ref), nullptr) << std::hex << ref.m_directValue;
}

TEST_F(IdServerTest, StaleOrRepeatedReleaseLeavesOtherObjectsAlone)
{
    const ObjectRef a = m_server->registerObject(&m_objects[0]);
    m_server->unregisterObject(a);
    // The second release must not queue the index again, or two objects could later share one
    // slot.
    m_server->unregisterObject(a);
    EXPECT_EQ(m_server->getThreadData(0).m_indexesToFree.size(), 1u);
    m_server->updateThreadsData();

    // b reuses a's slot; releasing the stale a again must not release b.
    const ObjectRef b = m_server->registerObject(&m_objects[1]);
    ASSERT_EQ(indexOf(b), indexOf(a));
    m_server->unregisterObject(a);
    EXPECT_EQ(m_server->getObject(b), &m_objects[1]);
    EXPECT_EQ(m_server->getThreadData(0).m_indexesToFree.size(), 0u);

    // Handles outside any table resolve to null and release nothing.
    for (u32 value : {0u, 0x0100000Fu, (1u << 24) | (0xFFFFFu << 4) | 1u, (1u << 24) | (7u << 4) | 3u})
    {
        // The values in turn: the invalid handle; thread 15, which has no table; an index far past
        // the end of thread 1's table; and index 7 of thread 3, whose table has no slots.
        m_server->unregisterObject(ObjectRef(value));
        EXPECT_EQ(m_server->getObject(ObjectRef(value)), nullptr) << std::hex << value;
    }
    EXPECT_EQ(m_server->getObject(b), &m_objects[1]);
}

TEST_F(IdServerTest, ThreadsWithoutATableGetTheInvalidRef)
{
    // -1: a host thread the engine did not start; 15: no table by design;
    // 3: a row whose object reserve is 0.
    for (s32 engineIndex : {-1, 15, 3})
    {
        LogSilencer silence;
        // A filler value, so the check fails if the lambda never assigns a result.
        ObjectRef ref(0xDEADBEEFu);
        runAsEngineThread(engineIndex, [&] { ref = m_server->registerObject(&m_objects[0]); });
        EXPECT_EQ(ref, ObjectRef::InvalidRef) << "engine index " << engineIndex;
    }
    LogSilencer silence;
    EXPECT_EQ(m_server->registerObject(nullptr), ObjectRef::InvalidRef);
}

TEST_F(IdServerTest, TablesOfOneSlotStillGrow)
{
    // Half of one slot is nothing: growth adds at least one.
    ObjectRef refs[3];
    // Index 0 may be used here, since the thread number 2 in the low bits keeps the handle from
    // being 0. The table grows from 1 to 2 to 3 slots.
    runAsEngineThread(2, [&] {
        for (u32 i = 0; i < 3; ++i)
            refs[i] = m_server->registerObject(&m_objects[i]);
    });
    const u32 expected[] = {0, 1, 2};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(IdServer::getThreadIndexFromRef(refs[i].m_directValue), 2u);
        EXPECT_EQ(indexOf(refs[i]), expected[i]);
        EXPECT_EQ(m_server->getObject(refs[i]), &m_objects[i]);
    }

    // Thread 0 with one slot: its only index is the reserved 0.
    makeServer({1});
    const ObjectRef ref = m_server->registerObject(&m_objects[3]);
    // The single slot is the reserved one, so even the first registration has to grow the table.
    EXPECT_EQ(indexOf(ref), 1u);
    EXPECT_EQ(m_server->getObject(ref), &m_objects[3]);
}

TEST_F(IdServerTest, LookupsFromOtherThreadsWhileTheOwnerGrowsItsTable)
{
    constexpr u32 Count = 30000;
    std::vector<BaseObject> objects(Count);
    std::vector<std::atomic<u32>> handles(Count);
    std::atomic<u32> published{0};
    std::atomic<bool> done{false};
    std::atomic<u32> wrong{0};
    std::atomic<const IdServer::ThreadDataStruct*> firstSlot{nullptr};

    // Owner: engine thread 1 (4 slots) grows its table many times over and
    // takes back what the releaser freed at each "frame".
    std::thread owner([&] {
        ThreadInfo::registerThreadEngineIndex(1);
        for (u32 i = 0; i < Count; ++i)
        {
            // Relaxed order is enough: the release store to published below makes this handle
            // visible to a thread that acquires the new count.
            handles[i].store(m_server->registerObject(&objects[i]).m_directValue, std::memory_order_relaxed);
            // Keeps the address of the first slot, to be compared after all growth.
            if (i == 0)
                firstSlot = m_server->getThreadData(1).m_data.find(IdServer::getIndexFromRef(handles[0]));
            published.store(i + 1, std::memory_order_release);
            if (i % 64 == 0)
                m_server->updateThreadsData();
        }
        ThreadInfo::unregisterThreadEngineIndex();
        done = true;
    });
    // Reader: resolves the first handle and the newest ones.
    std::thread reader([&] {
        // Waits for the first handle, without which n - 1 below would wrap around.
        while (published.load(std::memory_order_acquire) == 0)
            std::this_thread::yield();
        const ObjectRef first(handles[0].load(std::memory_order_relaxed));
        while (!done)
        {
            if (m_server->getObject(first) != &objects[0])
                ++wrong;
            const u32 n = published.load(std::memory_order_acquire);
            const ObjectRef last(handles[n - 1].load(std::memory_order_relaxed));
            BaseObject* object = m_server->getObject(last);
            // Released by the releaser below, or its own object; never another.
            if (object != nullptr && object != &objects[n - 1])
                ++wrong;
        }
    });
    // Releaser: frees every odd object from a thread without a table.
    std::thread releaser([&] {
        u32 next = 1;
        // Goes on after the owner is done until the last published odd handle has been released,
        // so the final check can count on it.
        while (!done || next < published.load())
        {
            const u32 n = published.load(std::memory_order_acquire);
            // Below n, each handle has been stored already, so none is read before its time.
            for (; next < n; next += 2)
                m_server->unregisterObject(ObjectRef(handles[next].load(std::memory_order_relaxed)));
            std::this_thread::yield();
        }
    });
    owner.join();
    reader.join();
    releaser.join();

    EXPECT_EQ(wrong.load(), 0u);
    // Growing never moved a slot: that is what makes the lock-free reads safe.
    EXPECT_GT(m_server->getThreadData(1).m_data.size(), Count / 2);
    // A reader may hold a slot pointer while the owner grows the table, so growth has to add slots
    // without relocating old ones.
    EXPECT_EQ(m_server->getThreadData(1).m_data.find(IdServer::getIndexFromRef(handles[0])), firstSlot.load());
    for (u32 i = 0; i < Count; ++i)
    {
        const ObjectRef ref(handles[i].load());
        ASSERT_NE(ref, ObjectRef::InvalidRef);
        // Even objects were never released and must still resolve; odd ones must all be gone.
        ASSERT_EQ(m_server->getObject(ref), (i % 2 == 0) ? &objects[i] : nullptr) << i;
    }
}

TEST_F(IdServerTest, BaseObjectGivesItsHandleBack)
{
    // A reference, so each later size() shows the current queue, including what destructors add.
    const auto& queue = m_server->getThreadData(0).m_indexesToFree;
    ObjectRef ref;
    {
        BaseObject object;
        ASSERT_TRUE(object.registerInIdServer());
        ref = object.getRef();
        EXPECT_EQ(ref.getObject(), &object);
        {
            // A copy is another object, without a handle of its own.
            BaseObject copy(object);
            EXPECT_FALSE(copy.getRef().isValid());
        }
        // Destroying the copy must not release the handle of the object it was copied from.
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_EQ(ref.getObject(), &object);
    }
    EXPECT_EQ(ref.getObject(), nullptr);
    EXPECT_EQ(queue.size(), 1u);

    // The temporary has no handle and queues nothing when it dies; the created object comes back
    // already registered.
    IRTTIObject* created = BaseObject().CreateNewObject();
    BaseObject* base = DynamicCast<BaseObject>(created);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getObjectType(), BaseObject::eInvalid);
    EXPECT_EQ(base->getRef().getObject(), base);
    deleteCategory(created);
    // One entry from the scoped object and one from the created one.
    EXPECT_EQ(queue.size(), 2u);
}

TEST(ObjectRef, WithoutAServerEverythingIsNull)
{
    // The rest is meaningful only if no earlier test left a server behind.
    ASSERT_EQ(IdServer::getptr(), nullptr);
    EXPECT_EQ(ObjectRef().m_directValue, 0u);
    EXPECT_EQ(ObjectRef::InvalidRef.m_directValue, 0u);
    // Well formed, with generation 1, index 1 and thread 0, so only the absent server makes it
    // null.
    EXPECT_EQ(ObjectRef(0x01000010u).getObject(), nullptr);
    BaseObject object;
    EXPECT_FALSE(object.registerInIdServer());
    // Handles compare as unsigned; as signed numbers, 0x80000000 would be negative and sort first.
    EXPECT_TRUE(ObjectRef(1) < ObjectRef(0x80000000u));
}

} // namespace
