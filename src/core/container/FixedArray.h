#pragma once

#include "core/Log.h"
#include "core/Types.h"

namespace QAN
{

// At most N elements in place, all N default-constructed up front; the count
// says how many are in use. A push beyond N or an erase outside the count is
// refused with an error rather than writing outside the array.
template <typename T, u32 N>
class FixedArray
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    FixedArray() : m_data(), m_elemCount(0) {}

    u32 size() const { return m_elemCount; }
    static constexpr u32 capacity() { return N; }
    bool empty() const { return m_elemCount == 0; }
    bool full() const { return m_elemCount == N; }

    T& operator[](u32 index) { return m_data[index]; }
    const T& operator[](u32 index) const { return m_data[index]; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_elemCount; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_elemCount; }

    bool push_back(const T& v)
    {
        QAN_CHECK_RETURN(m_elemCount < N, false, "FixedArray: push beyond its %u elements refused", unsigned(N));
        m_data[m_elemCount++] = v;
        return true;
    }
    // Moves the tail down by one over index.
    bool eraseKeepOrder(u32 index)
    {
        QAN_CHECK_RETURN(index < m_elemCount, false, "FixedArray: erase of index %u of %u refused", unsigned(index),
                         unsigned(m_elemCount));
        // m_elemCount never exceeds N; the bound says so to the compiler too.
        const u32 count = m_elemCount < N ? m_elemCount : N;
        for (u32 i = index; i + 1 < count; ++i)
            m_data[i] = m_data[i + 1];
        --m_elemCount;
        return true;
    }
    void clear() { m_elemCount = 0; }

private:
    T m_data[N];
    u32 m_elemCount;
};

} // namespace QAN
