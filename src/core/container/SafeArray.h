#pragma once

#include "core/Types.h"
#include "core/container/ContainerInterface.h"
#include "core/memory/MemoryId.h"

#include <cstring>
#include <type_traits>

namespace QAN
{

// Room for exactly one element, so that single-element arrays need no heap block.
template <size_t Size, size_t Align>
struct SafeArrayStaticBuffer
{
    alignas(Align) u8 m_bytes[Size] = {};
};

// Small array of plain elements. It never runs constructors or destructors:
// elements are stored by assignment and moved as bytes, so T must be trivially
// copyable. Capacity grows to the larger of the granularity and twice the old
// capacity; capacity 1 uses the embedded static buffer instead of a heap block.
// Heap blocks come from the category held in m_allocID.
//
// Indices and back() of an empty array are the caller's responsibility.
// Reserved1 and Reserved2 only distinguish instantiations.
template <typename T, u32 Granularity = 8, MemoryId::QAN_ALLOCATOR_IDS Category = MemoryId::mId_SafeArray,
          int Reserved1 = 1, int Reserved2 = 1>
class SafeArray
{
    static_assert(std::is_trivially_copyable_v<T>, "SafeArray moves its elements as bytes");
    static_assert(u32(Category) < 64, "the allocation category is kept in 6 bits");
    static_assert(alignof(T) <= 16, "engine blocks are 16-byte aligned");
    static_assert(Granularity > 0, "a granularity of 0 would never grow");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr u32 MaxCapacity = (1u << 25) - 1; // 25-bit capacity field

    SafeArray() : m_allocID(Category), m_noFree(1), m_capacity(0) {}
    SafeArray(const SafeArray& other) : m_allocID(other.m_allocID), m_noFree(1), m_capacity(0) { CopyFrom(other); }
    ~SafeArray() { setCapacity(0); }

    SafeArray& operator=(const SafeArray& other)
    {
        if (this != &other)
        {
            m_size = 0;
            m_allocID = other.m_allocID;
            CopyFrom(other);
        }
        return *this;
    }

    u32 size() const { return m_size; }
    u32 capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

    T& operator[](u32 index) { return m_data[index]; }
    const T& operator[](u32 index) const { return m_data[index]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    void push_back(const T& v)
    {
        if (m_size == m_capacity) [[unlikely]]
        {
            const T copy = v; // v may live in the block that growing frees
            IncreaseCapacity();
            m_data[m_size++] = copy;
            return;
        }
        m_data[m_size++] = v;
    }
    void pop_back()
    {
        if (m_size != 0)
            --m_size;
    }

    void reserve(u32 n)
    {
        if (n > m_capacity)
            setCapacity(n);
    }
    // Exactly n slots: a heap block for more than one, the static buffer for
    // one, no storage for none. Shrinking below the size drops the tail.
    void setCapacity(u32 n);
    // Grows or shrinks the size; new elements are not initialised.
    void resize(u32 n)
    {
        reserve(n);
        m_size = n;
    }
    void resizeNoConstructor(u32 n) { resize(n); }
    // Size 0; the storage stays.
    void clear() { m_size = 0; }

    // O(1) removal: the last element moves into slot index.
    void eraseNoOrder(u32 index)
    {
        if (index + 1 != m_size)
            std::memcpy(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + m_size - 1), sizeof(T));
        --m_size;
    }
    void eraseKeepOrder(u32 index)
    {
        std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + 1),
                     size_t(m_size - index - 1) * sizeof(T));
        --m_size;
    }

    // Index of an element equal to v, or -1. A repeated search for the value
    // found last answers at once from m_lastFoundIndex; otherwise the scan
    // from the start finds the first match and remembers it. 32-bit elements
    // compare as bit patterns.
    s32 find(const T& v) const
    {
        if (u32(m_lastFoundIndex) < m_size && Equal(m_data[m_lastFoundIndex], v))
            return m_lastFoundIndex;
        for (u32 i = 0; i < m_size; ++i)
        {
            if (Equal(m_data[i], v))
            {
                m_lastFoundIndex = s32(i);
                return s32(i);
            }
        }
        return -1;
    }

private:
    static bool Equal(const T& a, const T& b)
    {
        if constexpr (sizeof(T) == 4)
        {
            u32 x;
            u32 y;
            std::memcpy(&x, &a, 4);
            std::memcpy(&y, &b, 4);
            return x == y;
        }
        else
        {
            return a == b;
        }
    }
    void IncreaseCapacity()
    {
        u64 wanted = u64(m_capacity) * 2;
        if (wanted < Granularity)
            wanted = Granularity;
        if (wanted > MaxCapacity)
            wanted = MaxCapacity;
        if (wanted <= m_capacity) [[unlikely]]
            Private::containerFatal("SafeArray: capacity limit of 2^25 - 1 elements reached");
        setCapacity(u32(wanted));
    }
    // Storage of exactly other's size, then its bytes.
    void CopyFrom(const SafeArray& other)
    {
        setCapacity(other.m_size);
        if (other.m_size != 0)
            std::memcpy(static_cast<void*>(m_data), static_cast<const void*>(other.m_data), size_t(other.m_size) * sizeof(T));
        m_size = other.m_size;
        m_lastFoundIndex = 0;
    }

    T* m_data = nullptr;
    u32 m_size = 0;
    u32 m_allocID : 6;
    u32 m_noFree : 1;
    u32 m_capacity : 25;
    SafeArrayStaticBuffer<sizeof(T), alignof(T)> m_staticBuffer;
    mutable s32 m_lastFoundIndex = 0;
};

template <typename T, u32 G, MemoryId::QAN_ALLOCATOR_IDS C, int R1, int R2>
void SafeArray<T, G, C, R1, R2>::setCapacity(u32 n)
{
    if (n == m_capacity)
        return;
    if (n > MaxCapacity) [[unlikely]]
        Private::containerFatal("SafeArray: capacity beyond 2^25 - 1 elements requested");
    if (n < m_size)
        m_size = n;
    T* data = nullptr;
    u32 noFree = 1;
    if (n > 1)
    {
        data = static_cast<T*>(
            Private::containerAlloc(size_t(n) * sizeof(T), MemoryId::QAN_ALLOCATOR_IDS(u32(m_allocID)), "SafeArray"));
        noFree = 0;
    }
    else if (n == 1)
    {
        data = reinterpret_cast<T*>(m_staticBuffer.m_bytes);
    }
    if (data && m_size != 0 && data != m_data)
        std::memcpy(static_cast<void*>(data), static_cast<const void*>(m_data), size_t(m_size) * sizeof(T));
    if (!m_noFree)
        Private::containerFree(m_data);
    m_data = data;
    m_noFree = noFree;
    m_capacity = n;
}

} // namespace QAN
