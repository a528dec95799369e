#pragma once

#include "core/Types.h"
#include "core/container/ContainerInterface.h"
#include "core/container/TagMarker.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace QAN
{

// Growable array. Capacity grows to the larger of the need and one and a half
// times the old capacity so that push_back stays amortised; resize and
// assignment allocate exactly. Storage always comes from category mId_Unknown.
//
// Load-in-place: setLoadInPlace points the array at a block owned by the
// loader. The vector never frees that block and never runs the destructors of
// its elements at destruction. Growing past the block moves the elements to a
// heap array, after which the vector is an ordinary one (see ContainerInterface.h).
//
// Indices and front/back of an empty vector are not checked: they are the
// caller's responsibility, as for a plain array.
template <typename T, typename I = ContainerInterface, typename Tag = TagMarker<false>, bool Reserved = false>
class BaseSacVector : public I
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = u32;

    BaseSacVector() = default;
    BaseSacVector(const BaseSacVector& other) { *this = other; }
    BaseSacVector(BaseSacVector&& other) noexcept { swap(other); }
    ~BaseSacVector();

    BaseSacVector& operator=(const BaseSacVector& other);
    BaseSacVector& operator=(BaseSacVector&& other) noexcept
    {
        if (this != &other)
        {
            BaseSacVector old(std::move(other));
            swap(old);
        }
        return *this;
    }

    u32 size() const { return m_size; }
    u32 capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool isLoadInPlace() const { return m_loadInPlace != 0; }

    T& operator[](u32 index) { return m_array[index]; }
    const T& operator[](u32 index) const { return m_array[index]; }
    T& at(u32 index) { return m_array[index]; }
    const T& at(u32 index) const { return m_array[index]; }
    T& front() { return m_array[0]; }
    const T& front() const { return m_array[0]; }
    T& back() { return m_array[m_size - 1]; }
    const T& back() const { return m_array[m_size - 1]; }
    T* data() { return m_array; }
    const T* data() const { return m_array; }

    iterator begin() { return m_array; }
    iterator end() { return m_array + m_size; }
    const_iterator begin() const { return m_array; }
    const_iterator end() const { return m_array + m_size; }

    void push_back(const T& v)
    {
        if (m_size == m_capacity) [[unlikely]]
        {
            InsertCopies(m_size, 1, v);
            return;
        }
        ::new (static_cast<void*>(m_array + m_size)) T(v);
        ++m_size;
    }

    // Default-constructs one element at the end and returns it.
    T& emplace_back()
    {
        if (m_size == m_capacity)
            Grow(CheckedSum(m_size, 1), m_size, false);
        ::new (static_cast<void*>(m_array + m_size)) T();
        return m_array[m_size++];
    }

    // Inserts count copies of v before pos; returns the position of the first.
    iterator insert(iterator pos, u32 count, const T& v)
    {
        u32 index = u32(pos - m_array);
        InsertCopies(index, count, v);
        return m_array + index;
    }
    iterator insert(iterator pos, const T& v) { return insert(pos, 1, v); }
    void insertAt(u32 index, const T& v) { InsertCopies(index, 1, v); }

    // Removes the element at pos keeping order; returns the position that
    // now holds its successor.
    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    iterator erase(iterator first, iterator last);
    void removeAt(u32 index) { erase(m_array + index); }
    // O(1) removal: the last element takes the place of the removed one.
    void removeAtUnordered(u32 index);
    bool pop_back();

    void resize(u32 n);
    void reserve(u32 n) { Grow(n, m_size, false); }
    // Destroys the elements; the storage stays for reuse.
    void clear();
    // Destroys the elements and gives the storage back.
    void free()
    {
        BaseSacVector empty;
        swap(empty);
    }
    // Exchanges contents. The load-in-place flag travels with the array it
    // describes, so neither vector ever frees a block it does not own.
    void swap(BaseSacVector& other) noexcept
    {
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_size, other.m_size);
        std::swap(m_array, other.m_array);
        std::swap(m_loadInPlace, other.m_loadInPlace);
    }

    // Index of the first element equal to v, or -1.
    s32 find(const T& v) const
    {
        for (u32 i = 0; i < m_size; ++i)
            if (m_array[i] == v)
                return s32(i);
        return -1;
    }

    // Takes buffer (count default-constructed elements, owned by the caller)
    // as the array. A heap array held so far is released first.
    void setLoadInPlace(void* buffer, u32 count);

protected:
    u32 RaiseCapacity(u32 n) const
    {
        u64 raised = u64(m_capacity) + m_capacity / 2;
        if (raised > 0xFFFFFFFFu)
            raised = 0xFFFFFFFFu;
        return n > raised ? n : u32(raised);
    }
    // Makes room for n elements with a gap of n - m_size raw slots at index
    // `at`. Does not change m_size.
    void Grow(u32 n, u32 at, bool exact);
    // Destroys the m_size - n elements from `at` and closes the gap. Does not
    // change m_size and never frees memory.
    void Shrink(u32 n, u32 at);
    void Shrink(u32 n) { Shrink(n, n); }

    void InsertCopies(u32 at, u32 count, const T& v);
    bool Aliases(const T* p) const
    {
        uPtr address = reinterpret_cast<uPtr>(p);
        uPtr begin = reinterpret_cast<uPtr>(m_array);
        return address >= begin && address < begin + uPtr(m_size) * sizeof(T);
    }
    static u32 CheckedSum(u32 a, u32 b)
    {
        if (b > 0xFFFFFFFFu - a) [[unlikely]]
            Private::containerFatal("vector: element count overflows 32 bits");
        return a + b;
    }
    // Moves count elements from src to dst (raw), leaving src raw; front to
    // back, so dst may overlap src when dst < src.
    static void RelocateForward(T* dst, T* src, u32 count);
    // Same, back to front, for dst > src.
    static void RelocateBackward(T* dst, T* src, u32 count);
    static void DestroyRange(T* p, u32 count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (u32 i = 0; i < count; ++i)
                I::Destroy(p + i);
    }
    // Forgets the current array, freeing it unless it belongs to a block.
    void ReleaseArray()
    {
        if (m_loadInPlace)
        {
            m_array = nullptr;
            m_loadInPlace = 0;
        }
        else
        {
            I::Free(m_array);
        }
    }

    u32 m_capacity = 0;
    u32 m_size = 0;
    T* m_array = nullptr;
    [[no_unique_address]] Tag m_tag;
    int m_loadInPlace = 0;
};

template <typename T, typename I, typename Tag, bool R>
BaseSacVector<T, I, Tag, R>::~BaseSacVector()
{
    if (m_loadInPlace)
        return;
    DestroyRange(m_array, m_size);
    I::Free(m_array);
    m_capacity = 0;
    m_size = 0;
}

template <typename T, typename I, typename Tag, bool R>
BaseSacVector<T, I, Tag, R>& BaseSacVector<T, I, Tag, R>::operator=(const BaseSacVector& other)
{
    if (this == &other)
        return *this;
    if (m_capacity < other.m_size)
    {
        T* array = I::Alloc(other.m_capacity, m_array, MemoryId::mId_Unknown);
        for (u32 i = 0; i < other.m_size; ++i)
            I::Construct(array + i, other.m_array[i]);
        DestroyRange(m_array, m_size);
        ReleaseArray();
        m_array = array;
        m_capacity = other.m_capacity;
    }
    else
    {
        DestroyRange(m_array, m_size);
        m_size = 0;
        for (u32 i = 0; i < other.m_size; ++i)
            I::Construct(m_array + i, other.m_array[i]);
    }
    m_size = other.m_size;
    return *this;
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::RelocateForward(T* dst, T* src, u32 count)
{
    if (count == 0 || dst == src)
        return;
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), size_t(count) * sizeof(T));
    }
    else
    {
        for (u32 i = 0; i < count; ++i)
        {
            ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
            I::Destroy(src + i);
        }
    }
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::RelocateBackward(T* dst, T* src, u32 count)
{
    if (count == 0 || dst == src)
        return;
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), size_t(count) * sizeof(T));
    }
    else
    {
        for (u32 i = count; i-- > 0;)
        {
            ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
            I::Destroy(src + i);
        }
    }
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::Grow(u32 n, u32 at, bool exact)
{
    if (m_capacity >= n && at == m_size)
        return;
    T* array = m_array;
    u32 capacity = m_capacity;
    if (m_capacity < n)
    {
        capacity = exact ? n : RaiseCapacity(n);
        array = I::Alloc(capacity, m_array, MemoryId::mId_Unknown);
        RelocateForward(array, m_array, at);
    }
    if (at != m_size)
        RelocateBackward(array + at + (n - m_size), m_array + at, m_size - at);
    if (array != m_array)
    {
        ReleaseArray();
        m_array = array;
        m_capacity = capacity;
    }
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::Shrink(u32 n, u32 at)
{
    u32 removed = m_size - n;
    DestroyRange(m_array + at, removed);
    RelocateForward(m_array + at, m_array + at + removed, m_size - at - removed);
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::InsertCopies(u32 at, u32 count, const T& v)
{
    if (count == 0)
        return;
    u32 n = CheckedSum(m_size, count);
    if (Aliases(&v)) [[unlikely]]
    {
        // v lives in this array and would be moved or freed by Grow.
        T copy(v);
        Grow(n, at, false);
        for (u32 i = 0; i < count; ++i)
            I::Construct(m_array + at + i, copy);
    }
    else
    {
        Grow(n, at, false);
        for (u32 i = 0; i < count; ++i)
            I::Construct(m_array + at + i, v);
    }
    m_size = n;
}

template <typename T, typename I, typename Tag, bool R>
typename BaseSacVector<T, I, Tag, R>::iterator BaseSacVector<T, I, Tag, R>::erase(iterator first, iterator last)
{
    u32 index = u32(first - m_array);
    u32 count = u32(last - first);
    if (count != 0)
    {
        Shrink(m_size - count, index);
        m_size -= count;
    }
    return m_array + index;
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::removeAtUnordered(u32 index)
{
    if (index + 1 != m_size)
        m_array[index] = std::move(m_array[m_size - 1]);
    pop_back();
}

template <typename T, typename I, typename Tag, bool R>
bool BaseSacVector<T, I, Tag, R>::pop_back()
{
    if (m_size == 0)
        return false;
    --m_size;
    I::Destroy(m_array + m_size);
    return true;
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::resize(u32 n)
{
    if (n == 0)
    {
        clear();
    }
    else if (n > m_size)
    {
        Grow(n, m_size, true);
        Private::VectorConstruct::DoIt(m_array, m_size, n);
        m_size = n;
    }
    else if (n < m_size)
    {
        Shrink(n);
        m_size = n;
    }
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::clear()
{
    DestroyRange(m_array, m_size);
    m_size = 0;
}

template <typename T, typename I, typename Tag, bool R>
void BaseSacVector<T, I, Tag, R>::setLoadInPlace(void* buffer, u32 count)
{
    if (count != 0 && (!buffer || reinterpret_cast<uPtr>(buffer) % alignof(T) != 0)) [[unlikely]]
        Private::containerFatal("vector: load-in-place buffer is null or misaligned for its element type");
    if (!m_loadInPlace)
    {
        clear();
        I::Free(m_array);
    }
    m_array = static_cast<T*>(buffer);
    Private::VectorConstruct::DoIt(m_array, 0, count);
    m_capacity = count;
    m_size = count;
    m_loadInPlace = 1;
}

} // namespace QAN
