#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"

#include <type_traits>

namespace QAN
{

// Small unsorted map from u32 keys (string ids, addresses) to values: a key
// array searched linearly (with SafeArray's last-found shortcut) and a
// parallel value vector, index i of both belonging together.
template <typename T>
class KeyArray
{
public:
    u32 size() const { return m_keys.size(); }
    bool empty() const { return m_keys.empty(); }

    // Appends key and value and returns the stored value. Callers add only
    // keys that are absent (find first): a second entry of a key is kept but
    // find() answers the first.
    T& setNewValue(u32 key, const T& v)
    {
        m_keys.push_back(key);
        m_array.push_back(v);
        return m_array.back();
    }
    // Replaces the value of a present key, else appends the pair.
    T& set(u32 key, const T& v)
    {
        const s32 at = find(key);
        if (at < 0)
            return setNewValue(key, v);
        m_array[u32(at)] = v;
        return m_array[u32(at)];
    }
    // Index of key, or -1.
    s32 find(u32 key) const { return m_keys.find(key); }
    T& getAt(u32 index) { return m_array[index]; }
    const T& getAt(u32 index) const { return m_array[index]; }
    u32 getKeyAt(u32 index) const { return m_keys[index]; }

    // Removes key and its value keeping the order; nothing when absent.
    void erase(u32 key)
    {
        s32 index = m_keys.find(key);
        if (index < 0)
            return;
        m_keys.eraseKeepOrder(u32(index));
        m_array.removeAt(u32(index));
    }
    // O(1) removal: the last entry moves into index.
    void eraseAtNoOrder(u32 index)
    {
        m_keys.eraseNoOrder(index);
        m_array.removeAtUnordered(index);
    }
    void reserve(u32 n)
    {
        u32 wanted = n > size() ? n : size();
        m_keys.reserve(wanted);
        m_array.reserve(wanted);
    }
    void clear()
    {
        m_keys.clear();
        m_array.clear();
    }

    // Archive form of 4-byte values: u32 key count and the keys, then u32
    // value count and the values. Reading replaces the contents and answers
    // false (contents emptied) on damaged bytes or counts that differ, which
    // would pair a key with no value.
    template <typename Archive>
        requires(std::is_arithmetic_v<T> && sizeof(T) == 4)
    bool serialize(Archive& archive)
    {
        u32 keyCount = m_keys.size();
        if (archive.isReading())
            clear();
        if (!archive.serializeCount(keyCount, 4))
            return false;
        if (archive.isReading())
            m_keys.resize(keyCount);
        for (u32 i = 0; i < keyCount; ++i)
            archive.serialize(m_keys[i]);
        u32 valueCount = m_array.size();
        if (!archive.serializeCount(valueCount, 4))
        {
            clear();
            return false;
        }
        if (archive.isReading())
            m_array.resize(valueCount);
        for (u32 i = 0; i < valueCount; ++i)
            archive.serialize(m_array[i]);
        if (archive.hasError() || keyCount != valueCount)
        {
            clear();
            return false;
        }
        return true;
    }

private:
    SafeArray<u32> m_keys;
    vector<T> m_array;
};

} // namespace QAN
