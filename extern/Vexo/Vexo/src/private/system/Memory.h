#pragma once

#include "vexo/Types.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vexo
{

// Every allocation of the library goes to the client's allocator, with the
// default alignment and a category.
class MemoryInterface
{
public:
    static MemoryAllocator* m_allocator;

    static void* Allocate(size_t size, size_t alignment, const char* file, uint32_t line, MemoryAllocID::IdVal id);
    static void* Reallocate(void* pointer, size_t size, size_t alignment, const char* file, uint32_t line);
    static void Free(void* pointer, const char* file, uint32_t line);
    static size_t GetDefaultAlignment();
};

// Constructs a T in memory of the given category; null when the client had
// no memory.
template <class T, class... Args>
T* NewObject(MemoryAllocID::IdVal id, const char* file, uint32_t line, Args&&... args)
{
    size_t alignment = MemoryInterface::GetDefaultAlignment();
    if (alignment < alignof(T))
        alignment = alignof(T);
    void* memory = MemoryInterface::Allocate(sizeof(T), alignment, file, line, id);
    if (!memory)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteObject(T* object, const char* file, uint32_t line)
{
    if (!object)
        return;
    object->~T();
    MemoryInterface::Free(object, file, line);
}

// Growable array of trivially copyable items whose storage is charged to
// one category. Growth that finds no memory answers false and keeps the
// items, so no library path has to throw.
template <class T, MemoryAllocID::IdVal Category>
class Vector
{
    static_assert(std::is_trivially_copyable_v<T>, "items are moved by copying their bytes");

public:
    Vector() = default;
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;
    ~Vector() { MemoryInterface::Free(m_items, __FILE__, __LINE__); }

    uint32_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    uint32_t Capacity() const { return m_capacity; }
    T& operator[](uint32_t index) { return m_items[index]; }
    const T& operator[](uint32_t index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_size; }

    bool Reserve(uint32_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        size_t alignment = MemoryInterface::GetDefaultAlignment();
        if (alignment < alignof(T))
            alignment = alignof(T);
        void* memory = MemoryInterface::Allocate(sizeof(T) * capacity, alignment, __FILE__, __LINE__, Category);
        if (!memory)
            return false;
        if (m_size)
            std::memcpy(memory, m_items, sizeof(T) * m_size);
        MemoryInterface::Free(m_items, __FILE__, __LINE__);
        m_items = static_cast<T*>(memory);
        m_capacity = capacity;
        return true;
    }
    bool PushBack(const T& item)
    {
        if (m_size == m_capacity && !Reserve(m_capacity ? m_capacity * 2 : 4))
            return false;
        m_items[m_size++] = item;
        return true;
    }
    // Keeps the order of the items after the erased one.
    void EraseAt(uint32_t index)
    {
        if (index >= m_size)
            return;
        if (index + 1 < m_size)
            std::memmove(m_items + index, m_items + index + 1, sizeof(T) * (m_size - index - 1));
        --m_size;
    }
    // Keeps the capacity, so a reused vector stops allocating.
    void Clear() { m_size = 0; }

private:
    T* m_items = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace vexo

#define VEXO_NEW(Type, id, ...) ::vexo::NewObject<Type>(id, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VEXO_DELETE(object) ::vexo::DeleteObject(object, __FILE__, __LINE__)
