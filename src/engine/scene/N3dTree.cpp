/*
 * Sorts elements by their boxes into a tree of cells, so that a frustum query can skip whole
 * regions. An item travels down from the root; a box that crosses a split stays in the overlapping
 * list of that node, and fitting items may wait in a normal list until the node passes them down.
 * Each element records its owner node, so removal and relocation start there. Emptied nodes are
 * noted in a list on the root and leave it when an item arrives. A root must be initialised before
 * items are added.
 */
#include "engine/scene/N3dTree.h"

#include "core/memory/Memory.h"
#include "engine/display/FrustumDesc.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace QAN
{

namespace N3dTreeImpl
{
inline f32 axisOf(const Vec3d& v, u32 axis)
{
    return axis == 0 ? v.m_x : (axis == 1 ? v.m_y : v.m_z);
}

inline void setAxis(Vec3d& v, u32 axis, f32 value)
{
    if (axis == 0)
        v.m_x = value;
    else if (axis == 1)
        v.m_y = value;
    else
        v.m_z = value;
}

// A box with equal corners counts as well formed; one with a NaN coordinate does not, since the
// comparisons fail.
inline bool isWellFormed(const AABB3d& box)
{
    return box.m_Min.m_x <= box.m_Max.m_x && box.m_Min.m_y <= box.m_Max.m_y && box.m_Min.m_z <= box.m_Max.m_z;
}

// Both ends are inclusive, so a point on the border belongs to the area.
inline bool isPointIn(const AABB3d& area, const Vec3d& p)
{
    return p.m_x >= area.m_Min.m_x && p.m_x <= area.m_Max.m_x && p.m_y >= area.m_Min.m_y && p.m_y <= area.m_Max.m_y &&
           p.m_z >= area.m_Min.m_z && p.m_z <= area.m_Max.m_z;
}
} // namespace N3dTreeImpl

// Shared by all trees; a node is stamped with it when it enters the unused list.
u32 N3dTree::m_frameSerialNumber = 0;

N3dTree::N3dTree() : m_root(this)
{
    // The pointers lead into the node itself, so a node has to stay at its address.
    for (u32 axis = 0; axis < 3; ++axis)
        m_separatingCoordinates[axis] = &m_binSeparatingCoordinateBuffer[axis];
}

N3dTree::~N3dTree()
{
    removeFromUnusedListIfPresent();
    for (u32 axis = 0; axis < 3; ++axis)
    {
        Memory::free(m_allocatedSeparatingCoordinateBuffer[axis]);
        m_allocatedSeparatingCoordinateBuffer[axis] = nullptr;
    }
    if (m_childNodes)
    {
        // Children take themselves off the root's unused list as they are deleted. This works for
        // the root's own children too, because its members outlive the destructor body.
        for (u32 i = 0; i < m_maxChildrenCount; ++i)
        {
            N3dTree* child = m_childNodes[i];
            m_childNodes[i] = nullptr;
            deleteCategory(child);
        }
        // The preallocated array is part of the node and must not be freed.
        if (m_childNodes != m_preallocatedChildNodesForBinary)
            Memory::free(m_childNodes);
        m_childNodes = nullptr;
    }
}

// Chooses the storage for the split coordinates of each axis: one coordinate uses the slot inside
// the node, any other number a heap buffer. The node is binary when all three axes have exactly
// one split. A non-zero initializing means that there is no earlier buffer to free.
void N3dTree::setSplitPointCount(const u32* counts, int initializing)
{
    m_isBinaryTree = true;
    for (u32 axis = 0; axis < 3; ++axis)
    {
        const u32 n = counts[axis] < maxSeparatingPoints ? counts[axis] : maxSeparatingPoints;
        m_splitPointCount[axis] = n;
        if (n == 1)
        {
            if (initializing)
                m_allocatedSeparatingCoordinateBuffer[axis] = nullptr;
            m_separatingCoordinates[axis] = &m_binSeparatingCoordinateBuffer[axis];
            continue;
        }
        m_isBinaryTree = false;
        if (!initializing)
            Memory::free(m_allocatedSeparatingCoordinateBuffer[axis]);
        // One slot even for no coordinate, so the pointer is never null.
        f32* buffer = static_cast<f32*>(Memory::malloc(sizeof(f32) * (n ? n : 1)));
        m_allocatedSeparatingCoordinateBuffer[axis] = buffer;
        m_separatingCoordinates[axis] = buffer;
    }
}

void N3dTree::initialize(const AABB3d& contentArea, const AABB3d& sizeArea, const u32* splitPointCount,
                         N3dTree* parent, u32 indexInParent, int remainingDepth)
{
    const Vec3d diagonal = sizeArea.m_Max - sizeArea.m_Min;
    // A node stops splitting when its depth is used up or its size area is under 1 unit along all
    // three axes.
    m_isLeaf = remainingDepth <= 0 || (diagonal.m_x < 1.0f && diagonal.m_y < 1.0f && diagonal.m_z < 1.0f);
    m_parentNode = parent;
    m_indexInParent = indexInParent;
    m_remainingDepth = remainingDepth;
    m_frameWasSetUnused = NotInUnusedList;
    m_root = parent ? parent->m_root : this;
    m_boundingAreaForSize = sizeArea;
    m_boundingAreaForContent = contentArea;
    // A root initialised again keeps no coordinate buffer of its own.
    setSplitPointCount(splitPointCount, m_allocatedSeparatingCoordinateBuffer[0] || m_allocatedSeparatingCoordinateBuffer[1] ||
                                                m_allocatedSeparatingCoordinateBuffer[2]
                                            ? 0
                                            : 1);
    m_childNodes = nullptr;
    // Uses the counts as clamped by setSplitPointCount. One split per axis gives 2 * 2 * 2 = 8
    // cells.
    m_maxChildrenCount = (m_splitPointCount[0] + 1) * (m_splitPointCount[1] + 1) * (m_splitPointCount[2] + 1);
    for (u32 axis = 0; axis < 3; ++axis)
    {
        const u32 n = m_splitPointCount[axis];
        // The splits are evenly spaced over the size area: from 0 to 12 with two splits the step
        // is 4 and the coordinates are 4 and 8.
        const f32 step = N3dTreeImpl::axisOf(diagonal, axis) / static_cast<f32>(n + 1);
        f32 coordinate = N3dTreeImpl::axisOf(sizeArea.m_Min, axis);
        for (u32 k = 0; k < n; ++k)
        {
            coordinate += step;
            m_separatingCoordinates[axis][k] = coordinate;
        }
    }
    for (N3dTree*& child : m_preallocatedChildNodesForBinary)
        child = nullptr;
}

// Gives the index of the one cell that holds the box, or -1 when the box crosses or touches a
// split from below. With a split at 4, an extent of 1 to 3 is in cell 0, 4 to 6 in cell 1, and 1
// to 4 in neither. The outer borders are not tested, so a box beyond them takes the edge cell.
s32 N3dTree::getAreaIndex(const AABB3d& box) const
{
    u32 cell[3];
    for (u32 axis = 0; axis < 3; ++axis)
    {
        const u32 n = m_splitPointCount[axis];
        const f32* c = m_separatingCoordinates[axis];
        const f32 lo = N3dTreeImpl::axisOf(box.m_Min, axis);
        const f32 hi = N3dTreeImpl::axisOf(box.m_Max, axis);
        // The cell whose lower bound is the last coordinate at or below the
        // minimum; the box fits it when its maximum is below the next one.
        u32 i = 0;
        while (i < n && c[i] <= lo)
            ++i;
        if (i < n && !(hi < c[i]))
            return -1;
        cell[axis] = i;
    }
    // The x cell varies fastest, then y, then z: cells (1, 0, 1) of a binary node give 1 + (0 + 1
    // * 2) * 2 = 5.
    return static_cast<s32>(cell[0] + (cell[1] + cell[2] * (m_splitPointCount[1] + 1)) * (m_splitPointCount[0] + 1));
}

// Undoes the numbering of getAreaIndex: in a binary node, 5 gives x cell 1, y cell 0 and z cell 1.
// Inner borders come from the split coordinates and outer ones from the given area, so the same
// index serves both the content and the size area.
void N3dTree::getBoundingAreaFromIndex(const AABB3d& area, AABB3d& out, u32 areaIndex) const
{
    u32 rest = areaIndex;
    for (u32 axis = 0; axis < 3; ++axis)
    {
        const u32 n = m_splitPointCount[axis];
        const u32 i = rest % (n + 1);
        rest /= (n + 1);
        const f32* c = m_separatingCoordinates[axis];
        N3dTreeImpl::setAxis(out.m_Min, axis, i == 0 ? N3dTreeImpl::axisOf(area.m_Min, axis) : c[i - 1]);
        N3dTreeImpl::setAxis(out.m_Max, axis, i == n ? N3dTreeImpl::axisOf(area.m_Max, axis) : c[i]);
    }
}

N3dTree* N3dTree::getChild(u32 index) const
{
    return m_childNodes && index < m_maxChildrenCount ? m_childNodes[index] : nullptr;
}

void N3dTree::pushItemIntoNormalList(N3dTreeElement* item, const AABB3d& aabb)
{
    item->m_owner = this;
    m_normalItems.push_back(N3dTree_StoredItem{aabb, item->m_value, item});
}

void N3dTree::pushItemIntoOverlappingList(N3dTreeElement* item, const AABB3d& aabb)
{
    item->m_owner = this;
    m_overlappingItems.push_back(N3dTree_StoredItem{aabb, item->m_value, item});
}

void N3dTree::createChildNodeContainerIfNone()
{
    if (m_childNodes)
        return;
    if (m_isBinaryTree)
    {
        m_childNodes = m_preallocatedChildNodesForBinary;
    }
    else
    {
        m_childNodes = static_cast<N3dTree**>(Memory::mallocCategory(sizeof(N3dTree*) * m_maxChildrenCount, MemoryId::mId_System));
    }
    for (u32 i = 0; i < m_maxChildrenCount; ++i)
        m_childNodes[i] = nullptr;
}

// The index must be below m_maxChildrenCount; it is not checked here.
N3dTree* N3dTree::getOrCreateChild(u32 index)
{
    createChildNodeContainerIfNone();
    N3dTree* child = m_childNodes[index];
    if (child)
        return child;
    AABB3d content = m_boundingAreaForContent;
    AABB3d size = m_boundingAreaForSize;
    getBoundingAreaFromIndex(m_boundingAreaForContent, content, index);
    getBoundingAreaFromIndex(m_boundingAreaForSize, size, index);
    child = new (MemoryId::mId_System) N3dTree();
    // Children split once per axis whatever the counts of the root, so they can use the storage
    // inside the node.
    static const u32 binaryCounts[3] = {1, 1, 1};
    child->initialize(content, size, binaryCounts, this, index, m_remainingDepth - 1);
    m_childNodes[index] = child;
    return child;
}

void N3dTree::pushNormalItemsDown()
{
    // Only fitting items are kept in the normal list of a node that can
    // split, so each has a cell.
    for (u32 i = 0; i < m_normalItems.size(); ++i)
    {
        // addItem on the child also changes the element's owner, so clearing the list afterwards
        // loses no item.
        const N3dTree_StoredItem stored = m_normalItems[i];
        const s32 index = getAreaIndex(stored.m_AABBWhenStoredInTree);
        getOrCreateChild(static_cast<u32>(index))->addItem(stored.m_element, stored.m_AABBWhenStoredInTree);
    }
    m_normalItems.clear();
}

// Stores the item here or passes it to a child. A leaf takes any box, and a box without a cell
// goes to the overlapping list. A fitting item waits in the normal list while its cell has no
// child and the list is below splitThreshold. The recursion ends because each child has one level
// less remaining.
void N3dTree::addItem(N3dTreeElement* item, const AABB3d& aabb)
{
    removeFromUnusedListIfPresent();
    if (m_isLeaf)
    {
        pushItemIntoNormalList(item, aabb);
        return;
    }
    const s32 index = getAreaIndex(aabb);
    if (index < 0)
    {
        pushItemIntoOverlappingList(item, aabb);
        return;
    }
    if (!getChild(static_cast<u32>(index)))
    {
        // The root never keeps fitting items: they always go down.
        if (m_normalItems.size() < splitThreshold && m_parentNode)
        {
            pushItemIntoNormalList(item, aabb);
            return;
        }
        getOrCreateChild(static_cast<u32>(index));
    }
    // The waiting items go down together with the new one, each into its own cell, which empties
    // the normal list.
    pushNormalItemsDown();
    m_childNodes[index]->addItem(item, aabb);
}

// Matches by m_value and not by element address, so the value must not change while the element is
// stored.
s32 N3dTree::findItem(const ItemArray& items, const N3dTreeElement* element)
{
    for (u32 i = 0; i < items.size(); ++i)
        if (items[i].m_value_cached == element->m_value)
            return static_cast<s32>(i);
    return -1;
}

bool N3dTree::removeFromLists(N3dTreeElement* element)
{
    s32 at = findItem(m_overlappingItems, element);
    if (at >= 0)
    {
        // The last item may take the freed place, so indices found earlier no longer hold.
        m_overlappingItems.eraseNoOrder(static_cast<u32>(at));
    }
    else
    {
        at = findItem(m_normalItems, element);
        if (at < 0)
            return false;
        m_normalItems.eraseNoOrder(static_cast<u32>(at));
    }
    element->m_owner = nullptr;
    return true;
}

// Returns false for a null element or one that is in no tree.
bool N3dTree::removeItem(N3dTreeElement* element)
{
    N3dTree* owner = element ? element->m_owner : nullptr;
    if (!owner || !owner->removeFromLists(element))
        return false;
    owner->checkIfMustAddToUnusedList();
    return true;
}

// Updates the stored box and moves the item if needed. While the new box stays inside the owner's
// content area, the work is limited to the owner and the nodes below it; otherwise the item is
// inserted again from the root.
bool N3dTree::relocateItem(N3dTreeElement* element, const AABB3d& newAABB)
{
    N3dTree* owner = element ? element->m_owner : nullptr;
    if (!owner)
        return false;
    if (N3dTreeImpl::isWellFormed(newAABB) && N3dTreeImpl::isPointIn(owner->m_boundingAreaForContent, newAABB.m_Min) &&
        N3dTreeImpl::isPointIn(owner->m_boundingAreaForContent, newAABB.m_Max))
    {
        // Never true for a leaf, which has no cells to pass items to.
        const bool fitsNow = owner->m_isLeaf ? false : owner->getAreaIndex(newAABB) >= 0;
        s32 at = findItem(owner->m_overlappingItems, element);
        if (at >= 0)
        {
            if (fitsNow)
            {
                removeItem(element);
                // removeItem may have put the emptied owner on the unused list; addItem takes it
                // off again.
                owner->addItem(element, newAABB);
            }
            else
            {
                owner->m_overlappingItems[static_cast<u32>(at)].m_AABBWhenStoredInTree = newAABB;
            }
            return true;
        }
        at = findItem(owner->m_normalItems, element);
        if (at < 0)
            return false;
        // A leaf keeps every item in its normal list, whatever its box.
        if (!owner->m_isLeaf && !fitsNow)
        {
            removeItem(element);
            owner->addItem(element, newAABB);
        }
        else
        {
            // A waiting item has not been given a cell yet, so a change of cell needs nothing more
            // than the new box.
            owner->m_normalItems[static_cast<u32>(at)].m_AABBWhenStoredInTree = newAABB;
        }
        return true;
    }
    // The owner may become empty here, so it is checked before the item goes to another node.
    if (owner->removeFromLists(element))
        owner->checkIfMustAddToUnusedList();
    owner->m_root->addItem(element, newAABB);
    return true;
}

// The root is never listed, and a child keeps its parent off the list even when that child is
// empty.
void N3dTree::checkIfMustAddToUnusedList()
{
    if (!m_parentNode || !m_normalItems.empty() || !m_overlappingItems.empty())
        return;
    if (m_childNodes)
        for (u32 i = 0; i < m_maxChildrenCount; ++i)
            if (m_childNodes[i])
                return;
    addToUnusedList();
}

void N3dTree::addToUnusedList()
{
    // The stamp doubles as the membership mark, so a node is not listed twice and keeps the frame
    // at which it was first set unused.
    if (m_frameWasSetUnused != NotInUnusedList)
        return;
    m_frameWasSetUnused = m_frameSerialNumber;
    m_root->m_unusedNodes.push_back(this);
}

void N3dTree::removeFromUnusedListIfPresent()
{
    if (m_frameWasSetUnused == NotInUnusedList)
        return;
    SafeArray<N3dTree*>& list = m_root->m_unusedNodes;
    const s32 at = list.find(this);
    if (at >= 0)
    {
        // The mark is cleared together with the list entry, since the two must agree.
        m_frameWasSetUnused = NotInUnusedList;
        list.eraseNoOrder(static_cast<u32>(at));
    }
}

// Tests, for each plane, the corner of the box that lies furthest against the normal. If even that
// corner is beyond the plane, the whole box is outside. With normal (1, 0, 0) and constant 10, an
// x extent of 8 to 12 is kept and 11 to 12 is rejected. A box outside the frustum can still pass
// if no single plane separates it.
bool N3dTree::isBoxInFrustum(const FrustumDesc& desc, const AABB3d& box)
{
    for (const Plane& plane : desc.m_frustumPlanes)
    {
        const Vec3d& n = plane.m_normal;
        const f32 x = n.m_x >= 0.0f ? box.m_Min.m_x : box.m_Max.m_x;
        const f32 y = n.m_y >= 0.0f ? box.m_Min.m_y : box.m_Max.m_y;
        const f32 z = n.m_z >= 0.0f ? box.m_Min.m_z : box.m_Max.m_z;
        if (n.m_x * x + n.m_y * y + n.m_z * z > plane.m_constant)
            return false;
    }
    return true;
}

// Appends to result without clearing it, so one vector can collect from several calls.
void N3dTree::fetchObjectsFromFrustum(const FrustumDesc& desc, vector<WorldUpdateElement*>& result) const
{
    for (const N3dTree_StoredItem& item : m_overlappingItems)
        if (isBoxInFrustum(desc, item.m_AABBWhenStoredInTree))
            result.push_back(item.m_element->m_value);
    for (const N3dTree_StoredItem& item : m_normalItems)
        if (isBoxInFrustum(desc, item.m_AABBWhenStoredInTree))
            result.push_back(item.m_element->m_value);
    if (!m_childNodes)
        return;
    for (u32 i = 0; i < m_maxChildrenCount; ++i)
    {
        const N3dTree* child = m_childNodes[i];
        // Rejecting a child's content area skips its whole subtree without testing any item in it.
        if (child && isBoxInFrustum(desc, child->m_boundingAreaForContent))
            child->fetchObjectsFromFrustum(desc, result);
    }
}

// Default-constructed, so its reference depth is FLT_MAX.
const DepthRange DepthRange::InvalidDepthRange;

DepthRange::DepthRange() : m_referenceDepth(FLT_MAX) {}

// Rounds to the nearest whole depth, with halves going up: 2.5 gives 3 and -2.5 gives -2.
DepthRange::DepthRange(f32 z) : m_referenceDepth(std::floor(z + 0.5f)) {}

} // namespace QAN
