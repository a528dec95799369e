#pragma once

// A bounded ring with any number of writers and one reader (the audio
// callback, the streaming thread).
//
// Each slot's state word holds a sequence number: a writer may fill the slot
// whose sequence equals its ticket, and publishes it with ticket + 1; the
// reader takes it when it sees that value and hands the slot back for the
// ticket one lap later. So a post that finds its slot still unread is refused
// (and counted) instead of overwriting a command nobody has run, and a ring
// that is exactly full is never mistaken for an empty one.

#include "AuloEngine/System/AuloAtomic.h"
#include "AuloEngine/System/AuloMemory.h"
#include "core/Types.h"

#include <new>

namespace aulo
{

template <typename T>
class CircularCommandList
{
public:
    explicit CircularCommandList(u32 size)
        : m_arraySize(size)
        , m_stateArray(Atomic::aulo_new_array(size))
        , m_elementArray(static_cast<T*>(Memory::malloc(u64(size) * sizeof(T), Memory::engine)))
    {
        if (!m_stateArray || !m_elementArray)
        {
            release();
            return;
        }
        for (u32 i = 0; i < m_arraySize; ++i)
        {
            new (&m_elementArray[i]) T();
            m_stateArray[i].set(static_cast<int>(i));
        }
    }

    ~CircularCommandList() { release(); }
    CircularCommandList(const CircularCommandList&) = delete;
    CircularCommandList& operator=(const CircularCommandList&) = delete;

    // Any thread. False when the ring is full (or could not be allocated):
    // nothing is written and the refusal is counted.
    bool addElement(const T& element)
    {
        if (m_arraySize == 0)
        {
            m_refusedCount.incrementAndGetPrevious();
            return false;
        }
        u32 ticket = static_cast<u32>(m_writeIndex.get());
        for (;;)
        {
            Atomic& state = m_stateArray[ticket % m_arraySize];
            const s32 lag = static_cast<s32>(static_cast<u32>(state.get()) - ticket);
            if (lag == 0)
            {
                if (m_writeIndex.compareAndSet(static_cast<int>(ticket), static_cast<int>(ticket + 1)))
                {
                    m_elementArray[ticket % m_arraySize] = element;
                    state.set(static_cast<int>(ticket + 1));
                    return true;
                }
            }
            else if (lag < 0)
            {
                // The slot still holds the element of the previous lap.
                m_refusedCount.incrementAndGetPrevious();
                return false;
            }
            ticket = static_cast<u32>(m_writeIndex.get());
        }
    }

    // Reader only. The next element in posting order, or null when none is
    // ready. The pointer stays valid until the next call.
    T* getElementIfAvailable()
    {
        if (m_arraySize == 0)
            return nullptr;
        const u32 slot = m_readIndex % m_arraySize;
        Atomic& state = m_stateArray[slot];
        if (static_cast<u32>(state.get()) != m_readIndex + 1)
            return nullptr;
        m_current = m_elementArray[slot];
        state.set(static_cast<int>(m_readIndex + m_arraySize));
        ++m_readIndex;
        return &m_current;
    }

    // Reader only, or while the reader cannot run: calls `visit` on each
    // element posted and not yet taken, in posting order, so it may change it.
    template <typename Visit>
    void forEachPending(Visit visit)
    {
        for (u32 k = 0; k < m_arraySize; ++k)
        {
            const u32 ticket = m_readIndex + k;
            if (static_cast<u32>(m_stateArray[ticket % m_arraySize].get()) != ticket + 1)
                return;
            visit(m_elementArray[ticket % m_arraySize]);
        }
    }

    u32 getArraySize() const { return m_arraySize; }
    // Posts refused because the ring was full.
    u32 getRefusedCount() const { return static_cast<u32>(m_refusedCount.get()); }

private:
    void release()
    {
        if (m_elementArray)
        {
            for (u32 i = 0; i < m_arraySize; ++i)
                m_elementArray[i].~T();
            Memory::free(m_elementArray);
        }
        Atomic::aulo_delete_array(m_stateArray, m_arraySize);
        m_elementArray = nullptr;
        m_stateArray = nullptr;
        m_arraySize = 0;
    }

    u32 m_arraySize;
    // A running count: the reader's ticket.
    u32 m_readIndex = 0;
    Atomic m_writeIndex{0};
    Atomic* m_stateArray;
    T* m_elementArray;
    Atomic m_refusedCount{0};
    // The element handed out last, so the slot can be given back at once.
    T m_current{};
};

} // namespace aulo
