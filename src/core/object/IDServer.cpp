/*
 * Gives objects handles built from an engine thread, a slot index and a generation, and turns them
 * back into pointers. registerObject pops an index from the calling thread's free stack, raises
 * the slot's generation and publishes the object; unregisterObject nulls the object and queues the
 * index, which returns to the stack through updateThreadsData or when registration finds the stack
 * empty. The free stacks have no lock, so only the owning thread may touch them; slot writes and
 * the queue go under the table's mutex, and getObject takes no lock.
 */
#include "core/object/IDServer.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"

#include <algorithm>
#include <bit>
#include <new>

namespace QAN
{

// ---- SlotTable

u32 IdServer::SlotTable::segmentOf(u32 index)
{
    // The bit width of index / 16 is the segment: 5 gives 0, 20 gives 1 (width of 1) and 40 gives
    // 2 (width of 2, binary 10). Segment 2 starts at 16 << 1 = 32, so slot 40 is its entry 8.
    return u32(std::bit_width(index >> FirstSegmentShift));
}

u32 IdServer::SlotTable::segmentStart(u32 segment)
{
    return segment == 0 ? 0 : FirstSegmentSlots << (segment - 1);
}

u32 IdServer::SlotTable::segmentSlots(u32 segment)
{
    return segment == 0 ? FirstSegmentSlots : FirstSegmentSlots << (segment - 1);
}

IdServer::SlotTable::~SlotTable()
{
    // The slots hold only atomics with nothing to destroy, so freeing the blocks is enough.
    for (u32 s = 0; s < m_segmentsAllocated; ++s)
        Memory::free(m_segments[s].load(std::memory_order_relaxed));
}

bool IdServer::SlotTable::grow(u32 n)
{
    if (n > MaxSlots)
        return false;
    // The segments allocated so far cover exactly the slots before the next one.
    while (segmentStart(m_segmentsAllocated) < n)
    {
        const u32 slots = segmentSlots(m_segmentsAllocated);
        void* block = Memory::mallocCategory(size_t(slots) * sizeof(ThreadDataStruct), MemoryId::mId_IDServer);
        if (!block)
            return false;
        ThreadDataStruct* segment = ::new (block) ThreadDataStruct[slots];
        // Published before the size that makes its slots reachable.
        m_segments[m_segmentsAllocated].store(segment, std::memory_order_release);
        // Counted one by one, so if a later allocation fails, the next grow continues from the
        // segments already held.
        ++m_segmentsAllocated;
    }
    if (n > m_size.load(std::memory_order_relaxed))
        m_size.store(n, std::memory_order_release);
    return true;
}

IdServer::ThreadDataStruct* IdServer::SlotTable::find(u32 index) const
{
    // The acquire load in size pairs with the release store in grow, so an index below the size
    // finds its segment already published.
    if (index >= size())
        return nullptr;
    const u32 segment = segmentOf(index);
    ThreadDataStruct* base = m_segments[segment].load(std::memory_order_acquire);
    return base + (index - segmentStart(segment));
}

// ---- ThreadStruct

void IdServer::ThreadStruct::setIndexToFree(u32 index)
{
    // unregisterObject calls this while holding the same mutex, so the mutex must let its owner
    // lock it again.
    csAutoLock lock(m_csIndexesToFree);
    ThreadDataStruct* slot = m_data.find(index);
    if (!slot)
        return;
    slot->m_object.store(nullptr, std::memory_order_release);
    m_indexesToFree.push_back(index);
}

void IdServer::ThreadStruct::processIndexesToFree()
{
    csAutoLock lock(m_csIndexesToFree);
    for (u32 index : m_indexesToFree)
        m_freeIndexes.push_back(index);
    m_indexesToFree.clear();
}

// ---- IdServer

IdServer::IdServer()
{
    u32 sizes[ThreadsWithTable];
    for (u32 t = 0; t < ThreadsWithTable; ++t)
        sizes[t] = ThreadSettings::m_settings[t].m_maxObjectRef;
    init(sizes);
}

IdServer::IdServer(const u32 (&maxObjectRef)[ThreadsWithTable])
{
    init(maxObjectRef);
}

IdServer::~IdServer() = default;

void IdServer::init(const u32* maxObjectRef)
{
    m_vReservedThreadId.clear();
    for (u32 t = 0; t < ThreadCount; ++t)
        m_vReservedThreadId.push_back(0);
    m_sessionCounter = 0;
    for (u32 t = 0; t < ThreadsWithTable; ++t)
    {
        ThreadStruct& data = m_ThreadData[t];
        const u32 n = std::min(maxObjectRef[t], MaxSlots);
        // A size of 0 leaves the thread without a table, and registerObject then refuses it.
        if (n == 0)
            continue;
        if (!data.m_data.grow(n))
        {
            QAN_LOG_ERROR("IdServer: no memory for the %u slots of engine thread %u", n, t);
            continue;
        }
        data.m_freeIndexes.reserve(n);
        // Index 0 of thread 0 is never handed out, so no live handle equals
        // InvalidRef.
        for (u32 i = (t == 0 ? 1 : 0); i < n; ++i)
            data.m_freeIndexes.push_back(i);
    }
}

bool IdServer::growTable(ThreadStruct& data, u32 thread)
{
    // Grows by half: 100 slots become 150, while 800000 would pass the limit and become 1048576.
    const u32 size = data.m_data.size();
    QAN_CHECK_RETURN(size < MaxSlots, false, "IdServer: table of engine thread %u is full (%u live objects)", thread,
                     MaxSlots);
    // At least one more slot: half of a 1-slot table is nothing.
    const u32 newSize = std::min(std::max(size + size / 2, size + 1), MaxSlots);
    csAutoLock lock(data.m_csIndexesToFree);
    QAN_CHECK_RETURN(data.m_data.grow(newSize), false, "IdServer: no memory to grow the table of engine thread %u",
                     thread);
    for (u32 i = size; i < newSize; ++i)
        data.m_freeIndexes.push_back(i);
    return true;
}

ObjectRef IdServer::registerObject(BaseObject* object)
{
    QAN_CHECK_RETURN(object, ObjectRef::InvalidRef, "IdServer: registration of a null object");
    const s32 thread = ThreadInfo::getThreadEngineIndex();
    QAN_CHECK_RETURN(thread >= 0 && u32(thread) < ThreadsWithTable && m_ThreadData[thread].m_data.size() != 0,
                     ObjectRef::InvalidRef, "IdServer: engine thread %d has no object table", thread);
    ThreadStruct& data = m_ThreadData[thread];
    // Queued indexes are tried before growth, so a table grows only when no released slot is left
    // to reuse.
    if (data.m_freeIndexes.empty())
    {
        data.processIndexesToFree();
        if (data.m_freeIndexes.empty() && !growTable(data, u32(thread)))
            return ObjectRef::InvalidRef;
    }
    const u32 index = data.m_freeIndexes.back();
    data.m_freeIndexes.pop_back();

    u32 generation;
    {
        // Keeps unregisterObject from testing the slot between the two stores below.
        csAutoLock lock(data.m_csIndexesToFree);
        ThreadDataStruct* slot = data.m_data.find(index);
        // Eight bits wide, so 255 is followed by 0; a fresh slot's first handle has generation 1.
        generation = (slot->m_counter.load(std::memory_order_relaxed) + 1) & 0xFFu;
        // The generation changes before the object is published: a lookup that
        // sees the new object then also sees the new generation and rejects an
        // older handle (see getObject).
        slot->m_counter.store(generation, std::memory_order_relaxed);
        slot->m_object.store(object, std::memory_order_release);
    }
    // Thread 2, index 5 and generation 1 give 0x01000052.
    return ObjectRef(u32(thread) | (index << 4) | (generation << 24));
}

void IdServer::unregisterObject(ObjectRef ref)
{
    const u32 value = ref.m_directValue;
    const u32 thread = getThreadIndexFromRef(value);
    if (value == 0 || thread >= ThreadsWithTable)
        return;
    ThreadStruct& data = m_ThreadData[thread];
    // Held from the check to the release, so of two threads releasing one handle the second finds
    // a null object and leaves.
    csAutoLock lock(data.m_csIndexesToFree);
    ThreadDataStruct* slot = data.m_data.find(getIndexFromRef(value));
    if (!slot || slot->m_counter.load(std::memory_order_relaxed) != getCounterFromRef(value) ||
        slot->m_object.load(std::memory_order_relaxed) == nullptr)
        return;
    data.setIndexToFree(getIndexFromRef(value));
}

BaseObject* IdServer::getObject(const ObjectRef& ref) const
{
    const u32 value = ref.m_directValue;
    const u32 thread = getThreadIndexFromRef(value);
    if (thread >= ThreadsWithTable)
        return nullptr;
    // InvalidRef needs no test of its own: it decodes to index 0 of thread 0, which never holds an
    // object.
    const ThreadDataStruct* slot = m_ThreadData[thread].m_data.find(getIndexFromRef(value));
    if (!slot)
        return nullptr;
    const u32 generation = getCounterFromRef(value);
    if (slot->m_counter.load(std::memory_order_acquire) != generation)
        return nullptr;
    // A released slot keeps its generation until it is reused, so its old handle passes the first
    // test and gets null here.
    BaseObject* object = slot->m_object.load(std::memory_order_acquire);
    // The slot may have been handed to a newer object between the two reads;
    // its generation then has changed already.
    if (slot->m_counter.load(std::memory_order_relaxed) != generation)
        return nullptr;
    return object;
}

void IdServer::updateThreadsData()
{
    const s32 thread = ThreadInfo::getThreadEngineIndex();
    if (thread < 0 || u32(thread) >= ThreadsWithTable || m_ThreadData[thread].m_data.size() == 0)
        return;
    m_ThreadData[thread].processIndexesToFree();
}

} // namespace QAN
