/*
 * Shape, colours and stepping of a red-black tree, without knowledge of elements or keys: the
 * caller picks the insertion point and supplies the functions that clone or dispose of nodes.
 * Everything hangs on the embedded header m_tree, whose m_parent is the root, m_left the smallest
 * and m_right the largest node, while the root's parent is the header. Insertion and erasure
 * relink nodes, repair the colours through the two rotations and keep the header and m_count in
 * step. Nodes are never moved in memory here, so pointers to the others survive.
 */
#include "core/container/SacRBTreeBase.h"

#include <utility>

namespace QAN
{

namespace
{
using Node = SacRBTreeBase::TreeNodeBase;

// Missing children count as black, so the rebalancing code can ask about them without a null test.
bool isBlack(const Node* node)
{
    return node == nullptr || node->m_color == SacRBTreeBase::BLACK;
}

Node* cloneNode(const Node* source, Node* parent, SacRBTreeBase::CloneFunction clone, void* context)
{
    // The clone's links and colour are all set here; hooking the copy into its parent's child link
    // is left to the caller.
    Node* copy = clone(source, context);
    copy->m_left = nullptr;
    copy->m_right = nullptr;
    copy->m_parent = parent;
    copy->m_color = source->m_color;
    return copy;
}

// Recurses on right children only and walks left children in a loop, so the
// depth is bounded by the tree height.
Node* copySubtree(const Node* source, Node* parent, SacRBTreeBase::CloneFunction clone, void* context)
{
    Node* top = cloneNode(source, parent, clone, context);
    if (source->m_right)
        top->m_right = copySubtree(source->m_right, top, clone, context);
    // attach is the copy whose left link is filled next, one step behind x.
    Node* attach = top;
    for (const Node* x = source->m_left; x; x = x->m_left)
    {
        Node* copy = cloneNode(x, attach, clone, context);
        attach->m_left = copy;
        if (x->m_right)
            copy->m_right = copySubtree(x->m_right, copy, clone, context);
        attach = copy;
    }
    return top;
}

void disposeSubtree(Node* node, SacRBTreeBase::DisposeFunction dispose, void* context)
{
    while (node)
    {
        disposeSubtree(node->m_right, dispose, context);
        // Read before dispose, which may free the node.
        Node* left = node->m_left;
        dispose(node, context);
        node = left;
    }
}
} // namespace

SacRBTreeBase::TreeNodeBase* SacRBTreeBase::Minimum(TreeNodeBase* node)
{
    while (node->m_left)
        node = node->m_left;
    return node;
}

SacRBTreeBase::TreeNodeBase* SacRBTreeBase::Maximum(TreeNodeBase* node)
{
    while (node->m_right)
        node = node->m_right;
    return node;
}

SacRBTreeBase::TreeNodeBase* SacRBTreeBase::Increment(TreeNodeBase* node)
{
    // The end position has no successor and stays where it is.
    if (IsHeader(node))
        return node;
    if (node->m_right)
        return Minimum(node->m_right);
    TreeNodeBase* parent = node->m_parent;
    // Without a right subtree the successor is the first ancestor reached from its left side. With
    // 2 over 1 and 3, stepping from 1 stops at once and gives 2; from 3 it climbs to 2 and ends at
    // the header.
    while (node == parent->m_right)
    {
        node = parent;
        parent = parent->m_parent;
    }
    // Climbing from the largest node ends at the header; when the root has no
    // right child the loop stops one step early and node already is the header.
    if (node->m_right != parent)
        node = parent;
    return node;
}

SacRBTreeBase::TreeNodeBase* SacRBTreeBase::Decrement(TreeNodeBase* node)
{
    // The header of an empty tree has no parent; stepping back stays there.
    if (node->m_parent == nullptr)
        return node;
    // Header and root are each other's parent, so the link test fits both; only the colour tells
    // them apart, the header being red and the root black. Stepping back from the end thus gives
    // the largest node.
    if (node->m_color == RED && node->m_parent->m_parent == node)
        return node->m_right;
    if (node->m_left)
        return Maximum(node->m_left);
    TreeNodeBase* parent = node->m_parent;
    while (node == parent->m_left)
    {
        node = parent;
        parent = parent->m_parent;
    }
    return parent;
}

void SacRBTreeBase::ResetHeader()
{
    m_tree.m_parent = nullptr;
    // With both ends at the header itself, the first position equals the end position in an empty
    // tree.
    m_tree.m_left = &m_tree;
    m_tree.m_right = &m_tree;
    m_tree.m_color = RED;
    m_count = 0;
}

// Needs a right child at x. The in-order sequence stays the same, so the header's smallest and
// largest links need no update.
void SacRBTreeBase::RotateLeft(TreeNodeBase* x)
{
    TreeNodeBase* y = x->m_right;
    x->m_right = y->m_left;
    if (y->m_left)
        y->m_left->m_parent = x;
    y->m_parent = x->m_parent;
    // The root must be tested first: its parent is the header, whose m_left and m_right are the
    // extreme nodes and not child links.
    if (x == m_tree.m_parent)
        m_tree.m_parent = y;
    else if (x == x->m_parent->m_left)
        x->m_parent->m_left = y;
    else
        x->m_parent->m_right = y;
    y->m_left = x;
    x->m_parent = y;
}

// Mirror of RotateLeft; needs a left child at x.
void SacRBTreeBase::RotateRight(TreeNodeBase* x)
{
    TreeNodeBase* y = x->m_left;
    x->m_left = y->m_right;
    if (y->m_right)
        y->m_right->m_parent = x;
    y->m_parent = x->m_parent;
    if (x == m_tree.m_parent)
        m_tree.m_parent = y;
    else if (x == x->m_parent->m_right)
        x->m_parent->m_right = y;
    else
        x->m_parent->m_left = y;
    y->m_right = x;
    x->m_parent = y;
}

// The chosen side of parent must be free. For an empty tree parent must be the header and
// insertLeft true, since only that path sets the root.
void SacRBTreeBase::InsertAndRebalance(bool insertLeft, TreeNodeBase* x, TreeNodeBase* parent)
{
    TreeNodeBase* header = &m_tree;
    x->m_parent = parent;
    x->m_left = nullptr;
    x->m_right = nullptr;
    // A red node leaves the black count of every path unchanged; the only rule it can break is
    // that a red node has no red parent.
    x->m_color = RED;

    if (insertLeft)
    {
        parent->m_left = x; // for the header this sets the leftmost node
        if (parent == header)
        {
            header->m_parent = x;
            header->m_right = x;
        }
        else if (parent == header->m_left)
        {
            header->m_left = x;
        }
    }
    else
    {
        parent->m_right = x;
        if (parent == header->m_right)
            header->m_right = x;
    }

    // The root test comes first because the header above the root is red too. A red parent is not
    // the root, so the grandparent is a real node.
    while (x != m_tree.m_parent && x->m_parent->m_color == RED)
    {
        TreeNodeBase* xp = x->m_parent;
        TreeNodeBase* xpp = xp->m_parent;
        if (xp == xpp->m_left)
        {
            TreeNodeBase* uncle = xpp->m_right;
            // With a red uncle recolouring is enough, but the grandparent turns red and may now
            // clash with its own parent, two levels up.
            if (!isBlack(uncle))
            {
                xp->m_color = BLACK;
                uncle->m_color = BLACK;
                xpp->m_color = RED;
                x = xpp;
            }
            else
            {
                // An inner grandchild is first rotated to the outside, as the rotation of xpp only
                // repairs an outer one.
                if (x == xp->m_right)
                {
                    x = xp;
                    RotateLeft(x);
                    xp = x->m_parent;
                }
                xp->m_color = BLACK;
                xpp->m_color = RED;
                RotateRight(xpp);
            }
        }
        else
        {
            TreeNodeBase* uncle = xpp->m_left;
            if (!isBlack(uncle))
            {
                xp->m_color = BLACK;
                uncle->m_color = BLACK;
                xpp->m_color = RED;
                x = xpp;
            }
            else
            {
                if (x == xp->m_left)
                {
                    x = xp;
                    RotateRight(x);
                    xp = x->m_parent;
                }
                // Inserting 1, 2, 3 in order arrives here with 3 under 2 under 1: 2 turns black, 1
                // red, and the rotation leaves 2 as the root over 1 and 3.
                xp->m_color = BLACK;
                xpp->m_color = RED;
                RotateLeft(xpp);
            }
        }
    }
    // Recolouring can reach the root: adding 4 to the tree 1, 2, 3 blackens 1 and 3 and reddens 2,
    // which is set back here.
    m_tree.m_parent->m_color = BLACK;
    ++m_count;
}

// Unlinks z without touching its element or clearing its links, so the caller must step to the
// successor beforehand and destroy z afterwards.
void SacRBTreeBase::RebalanceForErase(TreeNodeBase* z)
{
    TreeNodeBase*& root = m_tree.m_parent;
    TreeNodeBase*& leftmost = m_tree.m_left;
    TreeNodeBase*& rightmost = m_tree.m_right;

    TreeNodeBase* y = z;
    TreeNodeBase* x = nullptr;
    // Tracked separately because x, the child that closes the gap, may be null.
    TreeNodeBase* xParent = nullptr;

    if (y->m_left == nullptr)
        x = y->m_right;
    else if (y->m_right == nullptr)
        x = y->m_left;
    else
    {
        y = Minimum(y->m_right); // successor; it has no left child
        x = y->m_right;
    }

    if (y != z)
    {
        // Relink the successor y into z's place.
        z->m_left->m_parent = y;
        y->m_left = z->m_left;
        if (y != z->m_right)
        {
            xParent = y->m_parent;
            if (x)
                x->m_parent = y->m_parent;
            // As the minimum of a subtree it does not head, y is its parent's left child.
            y->m_parent->m_left = x;
            y->m_right = z->m_right;
            z->m_right->m_parent = y;
        }
        else
        {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->m_parent->m_left == z)
            z->m_parent->m_left = y;
        else
            z->m_parent->m_right = y;
        y->m_parent = z->m_parent;
        // y takes over z's colour, so the black counts at z's old place stay right; the gap is
        // where y came from.
        std::swap(y->m_color, z->m_color);
        y = z; // z's colour now tells what was taken out of the structure
    }
    else
    {
        xParent = y->m_parent;
        if (x)
            x->m_parent = y->m_parent;
        if (root == z)
            root = x;
        else if (z->m_parent->m_left == z)
            z->m_parent->m_left = x;
        else
            z->m_parent->m_right = x;
        // Only this branch can touch the extremes, as a node with two children is neither. Erasing
        // the last node sets both to its parent, the header, as in ResetHeader.
        if (leftmost == z)
            leftmost = z->m_right == nullptr ? z->m_parent : Minimum(x);
        if (rightmost == z)
            rightmost = z->m_left == nullptr ? z->m_parent : Maximum(x);
    }

    // Taking out a red node changes no black count.
    if (y->m_color != RED)
    {
        // Paths through x are one black short. The sibling w therefore cannot be null, and the
        // loop ends once x is red or the root.
        while (x != root && isBlack(x))
        {
            if (x == xParent->m_left)
            {
                TreeNodeBase* w = xParent->m_right;
                // A red sibling is rotated above xParent, which gives x a black sibling for the
                // cases below.
                if (w->m_color == RED)
                {
                    w->m_color = BLACK;
                    xParent->m_color = RED;
                    RotateLeft(xParent);
                    w = xParent->m_right;
                }
                if (isBlack(w->m_left) && isBlack(w->m_right))
                {
                    // Reddening w makes both sides equally short, so the shortage moves up to
                    // xParent.
                    w->m_color = RED;
                    x = xParent;
                    xParent = xParent->m_parent;
                }
                else
                {
                    if (isBlack(w->m_right))
                    {
                        w->m_left->m_color = BLACK;
                        w->m_color = RED;
                        RotateRight(w);
                        w = xParent->m_right;
                    }
                    // The rotation supplies the missing black. Erasing 1 from black 2 over black 1
                    // and 3, with a red 4 under 3, leaves 3 over 2 and 4, all black.
                    w->m_color = xParent->m_color;
                    xParent->m_color = BLACK;
                    if (w->m_right)
                        w->m_right->m_color = BLACK;
                    RotateLeft(xParent);
                    break;
                }
            }
            else
            {
                TreeNodeBase* w = xParent->m_left;
                if (w->m_color == RED)
                {
                    w->m_color = BLACK;
                    xParent->m_color = RED;
                    RotateRight(xParent);
                    w = xParent->m_left;
                }
                if (isBlack(w->m_right) && isBlack(w->m_left))
                {
                    w->m_color = RED;
                    x = xParent;
                    xParent = xParent->m_parent;
                }
                else
                {
                    if (isBlack(w->m_left))
                    {
                        w->m_right->m_color = BLACK;
                        w->m_color = RED;
                        RotateLeft(w);
                        w = xParent->m_left;
                    }
                    w->m_color = xParent->m_color;
                    xParent->m_color = BLACK;
                    if (w->m_left)
                        w->m_left->m_color = BLACK;
                    RotateRight(xParent);
                    break;
                }
            }
        }
        // A red x makes up for the lost black by turning black.
        if (x)
            x->m_color = BLACK;
    }
    --m_count;
}

void SacRBTreeBase::StealFrom(SacRBTreeBase& other)
{
    // An empty header points at itself, so copying it would leave links into other.
    if (other.m_tree.m_parent == nullptr)
    {
        ResetHeader();
        return;
    }
    m_tree = other.m_tree;
    // The root's parent is the only link from the nodes back to the header object.
    m_tree.m_parent->m_parent = &m_tree;
    m_count = other.m_count;
    other.ResetHeader();
}

// Shape and colours are copied one to one, so no key is compared and nothing is rebalanced. Nodes
// already held are not disposed of: the caller empties the tree first.
void SacRBTreeBase::CopyStructure(const SacRBTreeBase& source, CloneFunction clone, void* context)
{
    if (source.m_tree.m_parent == nullptr)
    {
        ResetHeader();
        return;
    }
    TreeNodeBase* root = copySubtree(source.m_tree.m_parent, &m_tree, clone, context);
    m_tree.m_parent = root;
    m_tree.m_left = Minimum(root);
    m_tree.m_right = Maximum(root);
    m_count = source.m_count;
}

void SacRBTreeBase::DisposeAll(DisposeFunction dispose, void* context)
{
    TreeNodeBase* root = m_tree.m_parent;
    // Detaches the nodes first, so the tree is already empty while dispose runs.
    ResetHeader();
    disposeSubtree(root, dispose, context);
}

} // namespace QAN
