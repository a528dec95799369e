#pragma once

#include "core/Types.h"
#include "platform/os/os.h"

namespace QAN
{

// The engine's thread-local slots. Every thread owns a table of SLOT_COUNT
// words reached through its OS thread-specific pointer number 0: the main
// thread uses the manager's default table, engine threads their Thread
// object's own table. A slot number is taken once (by a ThreadLocalStorage)
// and is then valid in every thread's table.
class Thread_LocalStorageManager
{
public:
    static constexpr u32 SLOT_COUNT = 20;
    static constexpr s32 TABLE_SPECIFIC_INDEX = 0;

    // Creates the manager once (static start-up calls it first of all, and a
    // slot taken before that creates it too). DestroySingleton forgets it.
    static void CreateSingleton();
    static void DestroySingleton();

    // Clears the slots and the default table, makes the default table the
    // calling thread's table and prepares the slot mutex.
    void CreateLocalStorageManager();

    // Lowest free slot, marked taken; -1 when all are taken.
    s32 takeSlot();
    void releaseSlot(s32 index);

    // The calling thread's table. A host thread that the engine did not start
    // has no table: it gets a zeroed table of its own (thread_local), so its
    // slots read 0 and writes stay private to it instead of crashing.
    static u32* pu32_GetCurrentTable();
    // True on the thread whose table is the default one (the main thread).
    static bool bIsDefaultTableThread();

    os::Mutex LSMutex{};
    bool mab_IndexUsed[SLOT_COUNT]{};
    u32 mau32_DefaultTable[SLOT_COUNT]{};

    static Thread_LocalStorageManager m_Instance;
    static Thread_LocalStorageManager* mp_Instance;
};

// One thread-local slot. The constructor takes the lowest free slot (-1 when
// all are taken) and zeroes the constructing thread's value; the destructor
// gives the slot back. Reading and writing a value needs no lock: each
// thread has its own table.
class ThreadLocalStorage
{
public:
    // For members of constant-initialised objects: no slot until take().
    struct Deferred
    {
    };

    ThreadLocalStorage();
    constexpr explicit ThreadLocalStorage(Deferred)
        : mi_Index(-1)
    {
    }
    ~ThreadLocalStorage();
    ThreadLocalStorage(const ThreadLocalStorage&) = delete;
    ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

    // Takes a slot now (a deferred one); false when all slots are taken.
    bool take();
    // Gives the slot back; the object then holds none.
    void release();

    // The calling thread's value; 0 without a slot.
    u32 getValue() const;
    // Sets the calling thread's value; ignored without a slot.
    void setValue(u32 value);

    s32 mi_Index;
};

} // namespace QAN
