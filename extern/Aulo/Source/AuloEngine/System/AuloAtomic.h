#pragma once

// The library's atomic words. Stores release and loads acquire, so whatever a
// writer filled before it set a flag is visible to the reader that sees it.

#include "core/Types.h"

#include <atomic>

namespace aulo
{

class Atomic
{
public:
    explicit Atomic(int value = 0) : m_value(value) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    void set(int value) { m_value.store(value, std::memory_order_release); }
    int get() const { return m_value.load(std::memory_order_acquire); }
    int incrementAndGetPrevious() { return m_value.fetch_add(1, std::memory_order_acq_rel); }
    // Stores `desired` only when the word holds `expected`; answers whether it did.
    bool compareAndSet(int expected, int desired)
    {
        return m_value.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
    }

    // n atomics at 0 in one 64-byte-aligned block; null when memory is short.
    static Atomic* aulo_new_array(u32 count);
    static void aulo_delete_array(Atomic* array, u32 count);

private:
    std::atomic<int> m_value;
};

class AtomicPointer
{
public:
    explicit AtomicPointer(void* value = nullptr) : m_value(value) {}
    AtomicPointer(const AtomicPointer&) = delete;
    AtomicPointer& operator=(const AtomicPointer&) = delete;

    void set(void* value) { m_value.store(value, std::memory_order_release); }
    void* get() const { return m_value.load(std::memory_order_acquire); }

private:
    std::atomic<void*> m_value;
};

} // namespace aulo
