#pragma once

#include "core/Types.h"

namespace QAN
{

// Type-independent half of the engine's red-black tree: node links, the
// header node, rebalancing and iteration steps. Kept out of the templates so
// that each instantiation only adds element handling.
//
// The header node m_tree doubles as the end position: its m_parent is the root
// (null when empty), its m_left the smallest node and its m_right the largest;
// the root's m_parent is the header. An empty tree has m_left and m_right
// pointing at the header itself and the header is RED, which tells it apart
// from the (always black) root when both are each other's parent.
class SacRBTreeBase
{
public:
    enum NodeColor : u32
    {
        RED = 0,
        BLACK = 1,
    };

    struct TreeNodeBase
    {
        TreeNodeBase* m_left;
        TreeNodeBase* m_right;
        TreeNodeBase* m_parent;
        NodeColor m_color;
    };

    using CloneFunction = TreeNodeBase* (*)(const TreeNodeBase* source, void* context);
    using DisposeFunction = void (*)(TreeNodeBase* node, void* context);

    u32 size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // In-order steps. Incrementing the end position answers the end position;
    // decrementing it answers the largest node (the end again when empty).
    static TreeNodeBase* Increment(TreeNodeBase* node);
    static TreeNodeBase* Decrement(TreeNodeBase* node);
    static const TreeNodeBase* Increment(const TreeNodeBase* node) { return Increment(const_cast<TreeNodeBase*>(node)); }
    static const TreeNodeBase* Decrement(const TreeNodeBase* node) { return Decrement(const_cast<TreeNodeBase*>(node)); }
    static bool IsHeader(const TreeNodeBase* node)
    {
        return node->m_parent == nullptr || (node->m_color == RED && node->m_parent->m_parent == node);
    }
    static TreeNodeBase* Minimum(TreeNodeBase* node);
    static TreeNodeBase* Maximum(TreeNodeBase* node);

protected:
    SacRBTreeBase() { ResetHeader(); }
    ~SacRBTreeBase() = default;
    SacRBTreeBase(const SacRBTreeBase&) = delete;
    SacRBTreeBase& operator=(const SacRBTreeBase&) = delete;

    TreeNodeBase* Header() { return &m_tree; }
    const TreeNodeBase* Header() const { return &m_tree; }
    TreeNodeBase* Root() const { return m_tree.m_parent; }

    void ResetHeader();
    // Links node under parent (the header for an empty tree) as its left or
    // right child, restores the red-black rules and counts the node.
    void InsertAndRebalance(bool insertLeft, TreeNodeBase* node, TreeNodeBase* parent);
    // Unlinks node and restores the red-black rules. When the node has two
    // children its in-order successor takes its place in the structure; no
    // other node moves, so positions of other elements stay valid.
    void RebalanceForErase(TreeNodeBase* node);
    // Takes over every node of other (which becomes empty); this tree must be empty.
    void StealFrom(SacRBTreeBase& other);
    // Copies the structure of source under this (empty) tree, node by node with
    // clone(), each copy keeping its source's colour.
    void CopyStructure(const SacRBTreeBase& source, CloneFunction clone, void* context);
    // Hands every node to dispose() (children before parents) and empties the tree.
    void DisposeAll(DisposeFunction dispose, void* context);

    TreeNodeBase m_tree;
    u32 m_count = 0;

private:
    void RotateLeft(TreeNodeBase* node);
    void RotateRight(TreeNodeBase* node);
};

} // namespace QAN
