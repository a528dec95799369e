#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/system/OSMutex.h"

#include <atomic>

namespace QAN
{

class BaseObject;

// Hands out ObjectRef handles and resolves them. Each engine thread (0..14)
// registers in a table of its own, so registration takes no global lock;
// handles released by any thread are queued and only become reusable at the
// owning thread's next frame start, which keeps each free stack
// single-threaded. A slot's generation is part of the handle, so a stale
// handle never reaches a newer object in the same slot.
//
// Slot tables grow in segments that never move, and each slot's generation
// and object are atomics read in a fixed order: a lookup from any thread is
// safe while the owner grows its table or reuses a slot, without a lock.
class IdServer : public TemplateSingleton<IdServer>
{
public:
    // Thread bits of a handle.
    static constexpr u32 ThreadCount = 16;
    // Index 15 has no table.
    static constexpr u32 ThreadsWithTable = 15;
    // Index bits of a handle: the most slots one table can hold.
    static constexpr u32 MaxSlots = 1u << 20;

    struct ThreadDataStruct
    {
        // Generation, kept within 0..255.
        std::atomic<u32> m_counter{0};
        // Null while the slot is free or released.
        std::atomic<BaseObject*> m_object{nullptr};
    };

    // A thread's slots: segment 0 holds FirstSegmentSlots slots, segment k
    // (k >= 1) the next FirstSegmentSlots << (k - 1), so a slot is found in
    // constant time and growing never moves an existing one.
    class SlotTable
    {
    public:
        static constexpr u32 FirstSegmentShift = 4;
        static constexpr u32 FirstSegmentSlots = 1u << FirstSegmentShift;
        static constexpr u32 SegmentCount = 20 - FirstSegmentShift + 1;

        SlotTable() = default;
        ~SlotTable();
        SlotTable(const SlotTable&) = delete;
        SlotTable& operator=(const SlotTable&) = delete;

        // Grows to n slots (new ones zeroed); false when out of memory or
        // beyond MaxSlots, the table then keeps its size. Never shrinks.
        bool grow(u32 n);
        u32 size() const { return m_size.load(std::memory_order_acquire); }
        // The slot, or null for an index at or beyond the size.
        ThreadDataStruct* find(u32 index) const;

    private:
        static u32 segmentOf(u32 index);
        static u32 segmentStart(u32 segment);
        static u32 segmentSlots(u32 segment);

        std::atomic<ThreadDataStruct*> m_segments[SegmentCount] = {};
        std::atomic<u32> m_size{0};
        u32 m_segmentsAllocated = 0;
    };

    struct ThreadStruct
    {
        // Released slot index: the object is nulled at once (the handle
        // answers null from then on) and the index is queued for the owner.
        void setIndexToFree(u32 index);
        // Moves every queued index onto the free stack, in queue order.
        void processIndexesToFree();

        // Free slot indexes; a stack, touched by the owning thread only.
        vector<u32> m_freeIndexes;
        SlotTable m_data;
        // Released indexes not yet reusable.
        SafeArray<u32, 8, MemoryId::mId_IDServer> m_indexesToFree;
        // Guards slot writes and the release queue.
        OSMutex m_csIndexesToFree;
    };

    // Tables sized from the thread table's m_maxObjectRef of rows 0..14.
    IdServer();
    // Tables of the given sizes, per engine thread 0..14.
    explicit IdServer(const u32 (&maxObjectRef)[ThreadsWithTable]);
    ~IdServer();

    // A new handle for object in the calling thread's table. InvalidRef, with
    // an error logged, for a null object, a thread without a table (not an
    // engine thread, index 15, or a row with no object reserve), or a table
    // full at MaxSlots live objects.
    ObjectRef registerObject(BaseObject* object);
    // Releases the handle's slot, from any thread. A handle that is invalid,
    // already released or stale does nothing, so a double release can never
    // free the slot of a newer object.
    void unregisterObject(ObjectRef ref);
    // The handle's object, or null once released or for a stale handle.
    BaseObject* getObject(const ObjectRef& ref) const;
    // The calling thread's per-frame hand-back of released indexes.
    void updateThreadsData();

    static constexpr u32 getCounterFromRef(u32 ref) { return ref >> 24; }
    static constexpr u32 getIndexFromRef(u32 ref) { return (ref >> 4) & 0xFFFFFu; }
    static constexpr u32 getThreadIndexFromRef(u32 ref) { return ref & 0xFu; }

    // Test and diagnostic view of one table.
    const ThreadStruct& getThreadData(u32 thread) const { return m_ThreadData[thread]; }

    // Reserved-thread fields of the server's layout; nothing reads them
    // yet: 16 zeros, a session counter at 0, and a mutex beside them.
    const vector<int>& getReservedThreadIds() const { return m_vReservedThreadId; }
    u32 getSessionCounter() const { return m_sessionCounter; }

private:
    void init(const u32* maxObjectRef);
    // Adds slots to a table whose free stack is empty; false when it cannot.
    bool growTable(ThreadStruct& data, u32 thread);

    vector<int> m_vReservedThreadId;
    ThreadStruct m_ThreadData[ThreadCount];
    u32 m_sessionCounter = 0;
    OSMutex m_csThreadId;
};

} // namespace QAN
