/*
 * Checks that a slot is one index shared by the whole process while its value is kept per thread.
 * Constructing a slot claims an index in the manager, and getValue and setValue then use that
 * index in the calling thread's own table. The main thread uses the manager's default table, and
 * other threads use one they installed or a private one. Slots are a limited shared resource, so
 * the tests measure against the number already in use.
 */
#include "core/Log.h"
#include "core/system/ThreadLocalStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

using QAN::LogSilencer;
using QAN::Thread_LocalStorageManager;
using QAN::ThreadLocalStorage;

// Counts under the manager's mutex, since other threads may take or release slots meanwhile.
u32 slotsInUse()
{
    Thread_LocalStorageManager& m = Thread_LocalStorageManager::m_Instance;
    os::lockMutex(m.LSMutex);
    u32 used = 0;
    for (bool b : m.mab_IndexUsed)
        used += b ? 1 : 0;
    os::unlockMutex(m.LSMutex);
    return used;
}

TEST(ThreadLocalStorage, TheMainThreadUsesTheDefaultTable)
{
    ASSERT_EQ(Thread_LocalStorageManager::mp_Instance, &Thread_LocalStorageManager::m_Instance);
    EXPECT_EQ(os::getThreadSpecific(0), Thread_LocalStorageManager::m_Instance.mau32_DefaultTable);
    EXPECT_TRUE(Thread_LocalStorageManager::bIsDefaultTableThread());
    ThreadLocalStorage slot;
    ASSERT_GE(slot.mi_Index, 0);
    slot.setValue(1234);
    EXPECT_EQ(Thread_LocalStorageManager::m_Instance.mau32_DefaultTable[slot.mi_Index], 1234u);
}

TEST(ThreadLocalStorage, SlotsAreTakenLowestFirstAndThe21stGetsMinusOne)
{
    const u32 usedBefore = slotsInUse();
    std::vector<std::unique_ptr<ThreadLocalStorage>> slots;
    s32 previous = -1;
    for (u32 i = usedBefore; i < Thread_LocalStorageManager::SLOT_COUNT; ++i)
    {
        slots.push_back(std::make_unique<ThreadLocalStorage>());
        // Strictly rising indices show that the lowest free slot is taken each time, even when
        // some were in use beforehand.
        ASSERT_GT(slots.back()->mi_Index, previous);
        previous = slots.back()->mi_Index;
    }
    EXPECT_EQ(slotsInUse(), Thread_LocalStorageManager::SLOT_COUNT);
    {
        LogSilencer silence;
        ThreadLocalStorage extra;
        EXPECT_EQ(extra.mi_Index, -1);
        EXPECT_EQ(extra.getValue(), 0u);
        extra.setValue(5); // ignored
        EXPECT_EQ(extra.getValue(), 0u);
        // Only the failed construction logs; reading and writing a slot with index -1 is silent.
        EXPECT_EQ(silence.count(), 1u);
    }
    // A slot given back is the next one taken, and starts at 0.
    ASSERT_FALSE(slots.empty());
    // Taken from the middle so that the freed index is a hole below slots still in use. The 99
    // written to it shows that the next owner's 0 is a real reset.
    ThreadLocalStorage& middle = *slots[slots.size() / 2];
    const s32 index = middle.mi_Index;
    middle.setValue(99);
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(slots.size() / 2));
    ThreadLocalStorage again;
    EXPECT_EQ(again.mi_Index, index);
    EXPECT_EQ(again.getValue(), 0u);
    slots.clear();
    // The extra one is the slot still held by again.
    EXPECT_EQ(slotsInUse(), usedBefore + 1);
}

TEST(ThreadLocalStorage, ValuesArePerThreadAndForeignThreadsGetAPrivateTable)
{
    ThreadLocalStorage slot;
    slot.setValue(42);
    u32 seenByForeign = 1;
    u32 afterSet = 0;
    bool foreignIsDefault = true;
    std::thread foreign([&] {
        foreignIsDefault = Thread_LocalStorageManager::bIsDefaultTableThread();
        seenByForeign = slot.getValue(); // no table: a zeroed one of its own
        slot.setValue(7);
        afterSet = slot.getValue();
    });
    foreign.join();
    EXPECT_FALSE(foreignIsDefault);
    EXPECT_EQ(seenByForeign, 0u);
    EXPECT_EQ(afterSet, 7u);
    EXPECT_EQ(slot.getValue(), 42u);

    // A thread with a table of its own (as engine threads have) uses it.
    u32 table[Thread_LocalStorageManager::SLOT_COUNT] = {};
    // Filled in before the thread starts, and kept on this stack until after the join because the
    // thread works on it directly.
    table[slot.mi_Index] = 555;
    u32 seenByEngineThread = 0;
    std::thread engine([&] {
        // Key 0 is where the storage looks for the thread's table, so it must be set before the
        // slot is first used.
        os::setThreadSpecific(0, table);
        seenByEngineThread = slot.getValue();
        slot.setValue(556);
    });
    engine.join();
    EXPECT_EQ(seenByEngineThread, 555u);
    EXPECT_EQ(table[slot.mi_Index], 556u);
    EXPECT_EQ(slot.getValue(), 42u);
}

TEST(ThreadLocalStorage, DeferredSlotsTakeAndReleaseOnRequest)
{
    ThreadLocalStorage slot{ThreadLocalStorage::Deferred{}};
    EXPECT_EQ(slot.mi_Index, -1);
    const u32 used = slotsInUse();
    EXPECT_TRUE(slot.take());
    EXPECT_GE(slot.mi_Index, 0);
    // A repeated take succeeds without claiming a second index, so one release gives everything
    // back.
    EXPECT_TRUE(slot.take()); // already has one
    EXPECT_EQ(slotsInUse(), used + 1);
    slot.release();
    EXPECT_EQ(slot.mi_Index, -1);
    EXPECT_EQ(slotsInUse(), used);
}

} // namespace
