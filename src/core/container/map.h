#pragma once

#include "core/archive/ArchiveSerialize.h"
#include "core/container/ContainerInterface.h"
#include "core/container/IsLessThanFunctor.h"
#include "core/container/SacRBTree.h"
#include "core/container/Select1st.h"
#include "core/container/TagMarker.h"
#include "core/pair.h"

namespace QAN
{

// Ordered map of unique keys (operator< of K) over the engine's red-black tree.
template <typename K, typename V>
class map : public SacRBTree<pair<const K, V>, K, ContainerInterface, TagMarker<false>, IsLessThanFunctor<K>,
                             Select1st<pair<const K, V>>>
{
    using Tree = SacRBTree<pair<const K, V>, K, ContainerInterface, TagMarker<false>, IsLessThanFunctor<K>,
                           Select1st<pair<const K, V>>>;
    using TreeNodeBase = typename Tree::TreeNodeBase;

public:
    using mapped_type = V;
    using value_type = pair<const K, V>;
    using iterator = typename Tree::iterator;
    using const_iterator = typename Tree::const_iterator;
    using Tree::insert;

    // Inserts (key, value) unless the key is present; the first value of a key stays.
    pair<iterator, bool> insert(const K& key, const V& value) { return this->InsertUnique(value_type(key, value)); }

    // The value of key, inserted default-constructed when absent.
    V& Reference(const K& key)
    {
        TreeNodeBase* parent = nullptr;
        bool insertLeft = false;
        if (TreeNodeBase* existing = this->FindUniquePos(key, parent, insertLeft))
            return static_cast<typename Tree::TreeNode*>(existing)->m_element.second;
        return this->LinkNew(parent, insertLeft, value_type(key, V()), true)->second;
    }
    V& operator[](const K& key) { return Reference(key); }

    // Archive form: u32 count, then each key and its value in key order.
    // Reading clears first, checks the count against the bytes left, and
    // stores each value with Reference(key); a read that fails part-way
    // leaves the map empty.
    template <typename Archive>
    void serialize(Archive& archive)
    {
        u32 count = this->size();
        if (!archive.isReading())
        {
            archive.serializeCount(count, 0);
            for (value_type& element : *this)
            {
                K key = element.first;
                archiveSerialize(archive, key);
                archiveSerialize(archive, element.second);
            }
            return;
        }
        this->clear();
        if (!archive.serializeCount(count, archiveMinBytes<K>() + archiveMinBytes<V>()))
            return;
        for (u32 i = 0; i < count; ++i)
        {
            K key{};
            V value{};
            archiveSerialize(archive, key);
            archiveSerialize(archive, value);
            if (archive.hasError())
            {
                this->clear();
                return;
            }
            Reference(key) = value;
        }
    }
};

} // namespace QAN
