#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"

#include <new>

namespace QAN
{

class String8;

// Where a reader puts what it creates. In load-in-place mode every string,
// array, tree-node pool and object is carved, in stream order, from one block
// whose size the writer counted (SerializerMemCount); otherwise each comes
// from the heap (category mId_Serialization for objects).
//
// Carving follows this host's sizeof and alignof and never goes past the
// block: a stream that asks for more than its block holds (damaged, or written
// with other in-memory sizes) gets a null answer and its load fails.
class SerializerAlocator
{
public:
    // Back to heap mode with no block.
    void reset();
    // Load-in-place mode over `size` bytes at `block` (null only with size 0);
    // carving starts at the block's start.
    void setBlock(char* block, u32 size);
    bool isLoadInPlace() const { return m_loadInPlace; }
    // True when p lies inside the block: such an object is destroyed, never freed.
    bool owns(const void* p) const;

    // `size` bytes aligned to `alignment` (a power of two) at the next free
    // place of the block; null when they do not fit or outside load-in-place mode.
    void* carve(u64 size, u32 alignment);

    // Gives the vector `count` default-constructed elements: in the block
    // (count 0 gives an empty load-in-place vector) or by resize on the heap.
    // False when the block cannot hold them.
    template <typename T>
    bool allocVector(vector<T>& v, u32 count)
    {
        if (!m_loadInPlace)
        {
            v.resize(count);
            return true;
        }
        if (count == 0)
        {
            v.setLoadInPlace(nullptr, 0);
            return true;
        }
        void* slots = carve(static_cast<u64>(count) * sizeof(T), alignof(T));
        if (!slots)
            return false;
        v.setLoadInPlace(slots, count);
        return true;
    }

    // Lays a pool of `count` tree nodes out in the block; on the heap the
    // nodes come one by one as entries are inserted.
    template <typename K, typename V>
    bool allocMap(map<K, V>& m, u32 count)
    {
        using Node = typename map<K, V>::TreeNode;
        if (!m_loadInPlace)
            return true;
        if (count == 0)
        {
            m.setLoadInPlace(nullptr, 0);
            return true;
        }
        void* nodes = carve(static_cast<u64>(count) * sizeof(Node), alignof(Node));
        if (!nodes)
            return false;
        m.setLoadInPlace(nodes, count);
        return true;
    }

    // Places the string's text (length bytes and a terminator) in the block
    // and answers where the caller copies the bytes; null when it does not fit.
    char* allocString8(String8& s, u32 length);

    // A new T: constructed in the block, or from the heap. Null on failure.
    template <typename T>
    T* allocObj()
    {
        if (!m_loadInPlace)
            return new (MemoryId::mId_Serialization) T();
        void* memory = carve(sizeof(T), alignof(T));
        return memory ? ::new (memory) T() : nullptr;
    }

    // A new object of the class `info` describes, through its factory: its
    // placement constructor in the block, or its creator. Null when it does
    // not fit, memory ran out, or the class is not a T.
    template <typename T>
    T* allocObjFromFactory(const ObjectFactory& factory, const ObjectFactory::ClassInfo& info)
    {
        if (!m_loadInPlace)
            return factory.CreateObject<T>(info.m_crc);
        void* memory = carve(info.m_size, info.m_alignment);
        return memory ? factory.CreateObjectInPlace<T>(info.m_crc, memory) : nullptr;
    }

    // Next free offset in the block.
    u32 m_memIndex = 0;
    // The load-in-place block, or null.
    char* m_memBuffer = nullptr;
    // Bytes of the block that may be carved.
    u32 m_memSize = 0;
    bool m_loadInPlace = false;
};

} // namespace QAN
