#pragma once

// Lock-less ring for exactly one producer thread and one consumer thread.
// N + 1 slots hold at most N items (one slot stays free so that full and
// empty differ). Each side writes only its own index; the index store is a
// release and the load of the other side's index an acquire, so an item's
// bytes are visible before the index that hands it over.

#include <atomic>
#include <cstdint>

namespace vexo
{

namespace detail
{
// Reports a push on a full or a pop on an empty queue as an assertion.
void ReportQueueMisuse(bool onPush);
} // namespace detail

// Hook between the slot copy and the index store (a compiler or memory
// barrier where a platform needs one beyond the release store).
struct LLQueueUpdaterSimple
{
    static void Barrier() {}
};

template <class T, uint32_t N, class Updater = LLQueueUpdaterSimple>
class LLQueue
{
    static_assert(N > 0, "a queue holds at least one item");

public:
    static constexpr uint32_t Capacity = N;

    uint32_t size() const
    {
        const uint32_t write = m_write.load(std::memory_order_acquire);
        const uint32_t read = m_read.load(std::memory_order_acquire);
        return write + (write < read ? N + 1 : 0) - read;
    }
    bool full() const { return size() == N; }
    bool empty() const
    {
        return m_write.load(std::memory_order_acquire) == m_read.load(std::memory_order_acquire);
    }

    // Producer side. A push on a full queue is reported and leaves the
    // queue as it was (the item is not stored).
    void push(const T& item)
    {
        if (full())
        {
            detail::ReportQueueMisuse(true);
            return;
        }
        const uint32_t write = m_write.load(std::memory_order_relaxed);
        m_items[write] = item;
        Updater::Barrier();
        m_write.store((write + 1) % (N + 1), std::memory_order_release);
    }

    // Consumer side. A pop on an empty queue is reported and answers a
    // default item.
    T pop()
    {
        if (empty())
        {
            detail::ReportQueueMisuse(false);
            return T();
        }
        const uint32_t read = m_read.load(std::memory_order_relaxed);
        T item = m_items[read];
        Updater::Barrier();
        m_read.store((read + 1) % (N + 1), std::memory_order_release);
        return item;
    }

private:
    T m_items[N + 1] = {};
    std::atomic<uint32_t> m_write{0};
    std::atomic<uint32_t> m_read{0};
};

} // namespace vexo
