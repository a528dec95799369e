#pragma once

#include "core/Types.h"
#include "core/container/ContainerInterface.h"
#include "core/container/IdentityFunctor.h"
#include "core/container/IsLessThanFunctor.h"
#include "core/container/SacRBTreeBase.h"
#include "core/container/TagMarker.h"
#include "core/container/vector.h"
#include "core/pair.h"

#include <new>
#include <utility>

namespace QAN
{

// Red-black tree of V ordered by the key K that KeyOf extracts, compared with
// Compare (operator< of the key by default). Base of map and set.
//
// Nodes come one by one from the heap (category mId_Unknown). In load-in-place
// mode they are the slots of m_nodesPool, a vector over a block owned by the
// loader, used in order as elements are inserted. Such a tree never frees its
// block nor, at destruction, runs its elements' destructors. Erasing and
// clearing in that mode destroy the elements and give the slots back to the
// pool (a slot is free when its m_parent is null: every linked node has a
// parent, the root's being the header). An insertion that finds no free slot
// moves the whole tree to heap nodes and leaves load-in-place mode.
//
// Positions stay valid until their own element is erased (or the tree leaves
// load-in-place mode).
template <typename V, typename K, typename I = ContainerInterface, typename Tag = TagMarker<false>,
          typename Compare = IsLessThanFunctor<K>, typename KeyOf = IdentityFunctor<V>>
class SacRBTree : public SacRBTreeBase, public I
{
public:
    using value_type = V;
    using key_type = K;

    struct TreeNode : TreeNodeBase
    {
        // The element is constructed only while the node is in the tree, so a
        // pool of nodes can be laid out without constructing elements.
        union
        {
            V m_element;
        };

        TreeNode() : TreeNodeBase{nullptr, nullptr, nullptr, RED} {}
        ~TreeNode() {}
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;
    };

    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(TreeNodeBase* node) : m_node(node) {}
        V& operator*() const { return static_cast<TreeNode*>(m_node)->m_element; }
        V* operator->() const { return &static_cast<TreeNode*>(m_node)->m_element; }
        iterator& operator++()
        {
            m_node = Increment(m_node);
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            m_node = Increment(m_node);
            return old;
        }
        iterator& operator--()
        {
            m_node = Decrement(m_node);
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            m_node = Decrement(m_node);
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_node == b.m_node; }

        TreeNodeBase* m_node = nullptr;
    };

    class const_iterator
    {
    public:
        const_iterator() = default;
        explicit const_iterator(const TreeNodeBase* node) : m_node(node) {}
        const_iterator(const iterator& it) : m_node(it.m_node) {}
        const V& operator*() const { return static_cast<const TreeNode*>(m_node)->m_element; }
        const V* operator->() const { return &static_cast<const TreeNode*>(m_node)->m_element; }
        const_iterator& operator++()
        {
            m_node = Increment(m_node);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            m_node = Increment(m_node);
            return old;
        }
        const_iterator& operator--()
        {
            m_node = Decrement(m_node);
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            m_node = Decrement(m_node);
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_node == b.m_node; }

        const TreeNodeBase* m_node = nullptr;
    };

    SacRBTree() = default;
    SacRBTree(const SacRBTree& other) : SacRBTreeBase(), I() { *this = other; }
    SacRBTree(SacRBTree&& other) noexcept : SacRBTreeBase(), I() { TakeOver(other); }
    ~SacRBTree()
    {
        if (!m_loadInPlace)
            clear();
    }

    SacRBTree& operator=(const SacRBTree& other);
    SacRBTree& operator=(SacRBTree&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            TakeOver(other);
        }
        return *this;
    }

    iterator begin() { return iterator(m_tree.m_left); }
    iterator end() { return iterator(&m_tree); }
    const_iterator begin() const { return const_iterator(m_tree.m_left); }
    const_iterator end() const { return const_iterator(&m_tree); }
    bool isLoadInPlace() const { return m_loadInPlace != 0; }

    // Inserts v unless an element with an equal key exists; answers the
    // position of the new or the existing element and whether it inserted.
    pair<iterator, bool> InsertUnique(const V& v);
    // Inserts v after every element with an equal key.
    iterator InsertEqual(const V& v);
    pair<iterator, bool> insert(const V& v) { return InsertUnique(v); }

    iterator find(const K& key) { return iterator(const_cast<TreeNodeBase*>(FindNode(key))); }
    const_iterator find(const K& key) const { return const_iterator(FindNode(key)); }
    // First element whose key is not less than key.
    iterator lowerbound(const K& key) { return iterator(const_cast<TreeNodeBase*>(LowerBound(key))); }
    const_iterator lowerbound(const K& key) const { return const_iterator(LowerBound(key)); }
    // First element whose key is greater than key.
    iterator upperbound(const K& key) { return iterator(const_cast<TreeNodeBase*>(UpperBound(key))); }
    const_iterator upperbound(const K& key) const { return const_iterator(UpperBound(key)); }
    pair<iterator, iterator> equalrange(const K& key) { return pair<iterator, iterator>(lowerbound(key), upperbound(key)); }
    pair<const_iterator, const_iterator> equalrange(const K& key) const
    {
        return pair<const_iterator, const_iterator>(lowerbound(key), upperbound(key));
    }

    // Removes the element at pos; answers the position of its successor.
    // Erasing end() does nothing.
    iterator erase(iterator pos);
    void clear();

    // Lays count free nodes out in buffer (owned by the caller) as the node
    // pool. The tree stays empty until elements are inserted.
    void setLoadInPlace(void* buffer, u32 count);

protected:
    static const K& KeyOfNode(const TreeNodeBase* node) { return KeyOf()(static_cast<const TreeNode*>(node)->m_element); }
    static bool Less(const K& a, const K& b) { return Compare()(a, b); }

    // Existing node with an equal key, or null with parent and side of the
    // insertion point.
    TreeNodeBase* FindUniquePos(const K& key, TreeNodeBase*& parent, bool& insertLeft);
    void FindEqualPos(const K& key, TreeNodeBase*& parent, bool& insertLeft);
    // Makes a node holding a copy of v and links it at the given position.
    iterator LinkNew(TreeNodeBase* parent, bool insertLeft, const V& v, bool unique);

    const TreeNodeBase* FindNode(const K& key) const;
    const TreeNodeBase* LowerBound(const K& key) const;
    const TreeNodeBase* UpperBound(const K& key) const;

    TreeNode* TakePoolSlot();
    void DestroyNode(TreeNode* node);
    void MoveToHeap();
    // What the destructor does, leaving an empty heap-mode tree behind.
    void Release();
    // Takes every node, the pool and the mode of other; this tree must be empty.
    void TakeOver(SacRBTree& other);

    static TreeNodeBase* CloneToHeap(const TreeNodeBase* source, void* context);
    static void DisposeHeapNode(TreeNodeBase* node, void* context);

    [[no_unique_address]] Tag m_tag;
    vector<TreeNode> m_nodesPool;
    int m_loadInPlace = 0;
};

#define QAN_SACRBTREE_TEMPLATE template <typename V, typename K, typename I, typename Tag, typename Compare, typename KeyOf>
#define QAN_SACRBTREE SacRBTree<V, K, I, Tag, Compare, KeyOf>

QAN_SACRBTREE_TEMPLATE
QAN_SACRBTREE& QAN_SACRBTREE::operator=(const SacRBTree& other)
{
    if (this == &other)
        return *this;
    // The copy is made of heap nodes, so a load-in-place target gives its pool up.
    clear();
    if (m_loadInPlace)
    {
        m_nodesPool.free();
        m_loadInPlace = 0;
    }
    CopyStructure(other, &CloneToHeap, nullptr);
    return *this;
}

QAN_SACRBTREE_TEMPLATE
SacRBTreeBase::TreeNodeBase* QAN_SACRBTREE::CloneToHeap(const TreeNodeBase* source, void*)
{
    TreeNode* node = I::Alloc(1, static_cast<const TreeNode*>(nullptr), MemoryId::mId_Unknown);
    ::new (static_cast<void*>(node)) TreeNode();
    I::Construct(&node->m_element, static_cast<const TreeNode*>(source)->m_element);
    return node;
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::DisposeHeapNode(TreeNodeBase* base, void*)
{
    TreeNode* node = static_cast<TreeNode*>(base);
    I::Destroy(&node->m_element);
    node->~TreeNode();
    I::Free(node);
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::clear()
{
    if (!m_loadInPlace)
    {
        DisposeAll(&DisposeHeapNode, nullptr);
        return;
    }
    for (TreeNode& slot : m_nodesPool)
    {
        if (slot.m_parent)
        {
            I::Destroy(&slot.m_element);
            slot.m_left = slot.m_right = slot.m_parent = nullptr;
        }
    }
    ResetHeader();
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::Release()
{
    if (m_loadInPlace)
        ResetHeader();
    else
        clear();
    m_nodesPool.free(); // forgets a block without freeing it
    m_loadInPlace = 0;
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::TakeOver(SacRBTree& other)
{
    StealFrom(other);
    m_nodesPool = std::move(other.m_nodesPool);
    m_loadInPlace = other.m_loadInPlace;
    other.m_loadInPlace = 0;
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::setLoadInPlace(void* buffer, u32 count)
{
    if (!m_loadInPlace)
        clear();
    else
        ResetHeader(); // the previous block's nodes stay with that block
    m_loadInPlace = 1;
    m_nodesPool.setLoadInPlace(buffer, count);
}

QAN_SACRBTREE_TEMPLATE
typename QAN_SACRBTREE::TreeNode* QAN_SACRBTREE::TakePoolSlot()
{
    u32 slots = m_nodesPool.size();
    if (m_count >= slots)
        return nullptr;
    if (m_nodesPool[m_count].m_parent == nullptr)
        return &m_nodesPool[m_count];
    // An erase freed an earlier slot: in-order use of the pool no longer holds.
    for (TreeNode& slot : m_nodesPool)
        if (slot.m_parent == nullptr)
            return &slot;
    return nullptr;
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::DestroyNode(TreeNode* node)
{
    if (m_loadInPlace)
    {
        I::Destroy(&node->m_element);
        node->m_left = node->m_right = node->m_parent = nullptr;
    }
    else
    {
        DisposeHeapNode(node, nullptr);
    }
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::MoveToHeap()
{
    SacRBTree heap;
    heap.CopyStructure(*this, &CloneToHeap, nullptr);
    clear();
    m_nodesPool.free();
    m_loadInPlace = 0;
    StealFrom(heap);
}

QAN_SACRBTREE_TEMPLATE
SacRBTreeBase::TreeNodeBase* QAN_SACRBTREE::FindUniquePos(const K& key, TreeNodeBase*& parent, bool& insertLeft)
{
    TreeNodeBase* y = &m_tree;
    TreeNodeBase* x = m_tree.m_parent;
    bool goLeft = true;
    while (x)
    {
        y = x;
        goLeft = Less(key, KeyOfNode(x));
        x = goLeft ? x->m_left : x->m_right;
    }
    TreeNodeBase* candidate = y;
    if (goLeft)
    {
        if (candidate == m_tree.m_left)
        {
            parent = y;
            insertLeft = true;
            return nullptr;
        }
        candidate = Decrement(candidate);
    }
    if (Less(KeyOfNode(candidate), key))
    {
        parent = y;
        insertLeft = y == &m_tree || goLeft;
        return nullptr;
    }
    return candidate;
}

QAN_SACRBTREE_TEMPLATE
void QAN_SACRBTREE::FindEqualPos(const K& key, TreeNodeBase*& parent, bool& insertLeft)
{
    TreeNodeBase* y = &m_tree;
    TreeNodeBase* x = m_tree.m_parent;
    bool goLeft = true;
    while (x)
    {
        y = x;
        goLeft = Less(key, KeyOfNode(x));
        x = goLeft ? x->m_left : x->m_right;
    }
    parent = y;
    insertLeft = y == &m_tree || goLeft;
}

QAN_SACRBTREE_TEMPLATE
typename QAN_SACRBTREE::iterator QAN_SACRBTREE::LinkNew(TreeNodeBase* parent, bool insertLeft, const V& v, bool unique)
{
    TreeNode* node = m_loadInPlace ? TakePoolSlot() : nullptr;
    const bool fromPool = node != nullptr;
    if (!node)
    {
        node = I::Alloc(1, static_cast<const TreeNode*>(nullptr), MemoryId::mId_Unknown);
        ::new (static_cast<void*>(node)) TreeNode();
    }
    // v may be an element of this tree: copy it before anything moves.
    I::Construct(&node->m_element, v);
    if (m_loadInPlace && !fromPool)
    {
        MoveToHeap();
        const K& key = KeyOfNode(node);
        if (unique)
            FindUniquePos(key, parent, insertLeft);
        else
            FindEqualPos(key, parent, insertLeft);
    }
    InsertAndRebalance(insertLeft, node, parent);
    return iterator(node);
}

QAN_SACRBTREE_TEMPLATE
pair<typename QAN_SACRBTREE::iterator, bool> QAN_SACRBTREE::InsertUnique(const V& v)
{
    TreeNodeBase* parent = nullptr;
    bool insertLeft = false;
    if (TreeNodeBase* existing = FindUniquePos(KeyOf()(v), parent, insertLeft))
        return pair<iterator, bool>(iterator(existing), false);
    return pair<iterator, bool>(LinkNew(parent, insertLeft, v, true), true);
}

QAN_SACRBTREE_TEMPLATE
typename QAN_SACRBTREE::iterator QAN_SACRBTREE::InsertEqual(const V& v)
{
    TreeNodeBase* parent = nullptr;
    bool insertLeft = false;
    FindEqualPos(KeyOf()(v), parent, insertLeft);
    return LinkNew(parent, insertLeft, v, false);
}

QAN_SACRBTREE_TEMPLATE
const SacRBTreeBase::TreeNodeBase* QAN_SACRBTREE::LowerBound(const K& key) const
{
    const TreeNodeBase* y = &m_tree;
    const TreeNodeBase* x = m_tree.m_parent;
    while (x)
    {
        if (!Less(KeyOfNode(x), key))
        {
            y = x;
            x = x->m_left;
        }
        else
        {
            x = x->m_right;
        }
    }
    return y;
}

QAN_SACRBTREE_TEMPLATE
const SacRBTreeBase::TreeNodeBase* QAN_SACRBTREE::UpperBound(const K& key) const
{
    const TreeNodeBase* y = &m_tree;
    const TreeNodeBase* x = m_tree.m_parent;
    while (x)
    {
        if (Less(key, KeyOfNode(x)))
        {
            y = x;
            x = x->m_left;
        }
        else
        {
            x = x->m_right;
        }
    }
    return y;
}

QAN_SACRBTREE_TEMPLATE
const SacRBTreeBase::TreeNodeBase* QAN_SACRBTREE::FindNode(const K& key) const
{
    const TreeNodeBase* y = LowerBound(key);
    if (y == &m_tree || Less(key, KeyOfNode(y)))
        return &m_tree;
    return y;
}

QAN_SACRBTREE_TEMPLATE
typename QAN_SACRBTREE::iterator QAN_SACRBTREE::erase(iterator pos)
{
    TreeNodeBase* node = pos.m_node;
    if (IsHeader(node))
        return end();
    TreeNodeBase* next = Increment(node);
    RebalanceForErase(node);
    DestroyNode(static_cast<TreeNode*>(node));
    return iterator(next);
}

#undef QAN_SACRBTREE
#undef QAN_SACRBTREE_TEMPLATE

} // namespace QAN
