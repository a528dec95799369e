#pragma once

// A latest-value mailbox between the audio callback and the main thread: the
// writer stores each new value in the next slot of a small ring and then
// publishes that slot as the one to read, so the reader always gets the most
// recent complete value without a lock. Elements are small plain values held
// in lock-free atomics, so a read is never torn; a reader that races a writer
// lapping the whole ring may get a value up to one lap newer than the one
// published (the callback writes every few milliseconds and the main thread
// reads once a frame, so in use it never laps). Nothing is allocated after
// construction.

#include "core/Types.h"

#include <atomic>
#include <type_traits>

namespace QAN
{

template <typename T, u32 SIZE>
class CircularStateList
{
    static_assert(SIZE > 0, "a ring of at least one slot");
    static_assert(std::is_trivially_copyable_v<T>, "slots are copied as atomics");
    static_assert(std::atomic<T>::is_always_lock_free, "the audio callback may not lock");

public:
    explicit CircularStateList(const T& initial = T())
    {
        for (u32 i = 0; i < SIZE; ++i)
            m_elementArray[i].store(initial, std::memory_order_relaxed);
    }
    CircularStateList(const CircularStateList&) = delete;
    CircularStateList& operator=(const CircularStateList&) = delete;

    // Any thread.
    void write(const T& element)
    {
        const u32 slot = m_writeIndex.fetch_add(1, std::memory_order_relaxed) % SIZE;
        m_elementArray[slot].store(element, std::memory_order_relaxed);
        m_readIndex.store(slot, std::memory_order_release);
    }

    // Any thread: the value written last.
    T read() const { return m_elementArray[m_readIndex.load(std::memory_order_acquire)].load(std::memory_order_relaxed); }

    static constexpr u32 getArraySize() { return SIZE; }

private:
    std::atomic<u32> m_readIndex{0};
    std::atomic<u32> m_writeIndex{1};
    std::atomic<T> m_elementArray[SIZE];
};

} // namespace QAN
