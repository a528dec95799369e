#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"

namespace QAN
{

class FrustumDesc;
class N3dTree;
class WorldUpdateElement;

// The caller's handle on one stored item: the payload and the node holding it
// (null while it is not stored).
struct N3dTreeElement
{
    WorldUpdateElement* m_value = nullptr;
    N3dTree* m_owner = nullptr;
};

// Adaptive grid tree over 3D boxes. Each node divides its size area along
// each axis at up to ten separating coordinates; an item that fits one cell
// sinks into that cell's child, an item that straddles a separating plane
// stays in the node. Children are made on demand, a non-root node only
// splits once it holds splitThreshold fitting items, and a node left empty
// stays allocated and is listed as unused until an item reaches it again.
// Main thread only.
class N3dTree
{
public:
    struct N3dTree_StoredItem
    {
        AABB3d m_AABBWhenStoredInTree;
        WorldUpdateElement* m_value_cached;
        N3dTreeElement* m_element;
    };

    static constexpr u32 maxSeparatingPoints = 10;
    static constexpr u32 splitThreshold = 20;
    static constexpr u32 NotInUnusedList = 0xFFFFFFFFu;
    // Nothing advances it: listed nodes are stamped with 0.
    static u32 m_frameSerialNumber;

    using ItemArray = SafeArray<N3dTree_StoredItem, splitThreshold, MemoryId::mId_System>;

    N3dTree();
    ~N3dTree();
    N3dTree(const N3dTree&) = delete;
    N3dTree& operator=(const N3dTree&) = delete;

    // Sets the node up (a root when `parent` is null). The content area is the
    // node's cell, used for culling and to decide whether a moved item is still
    // inside; the size area is what the separating coordinates divide.
    void initialize(const AABB3d& contentArea, const AABB3d& sizeArea, const u32* splitPointCount, N3dTree* parent,
                    u32 indexInParent, int remainingDepth);
    void setSplitPointCount(const u32* counts, int initializing);

    void addItem(N3dTreeElement* item, const AABB3d& aabb);
    // False when the element is not in its owner's lists (or has no owner).
    static bool removeItem(N3dTreeElement* element);
    // Files the element under its new box: in place when it stays inside its
    // node's cell, from the root otherwise.
    static bool relocateItem(N3dTreeElement* element, const AABB3d& newAABB);

    // Appends the payload of every stored item whose box is inside the
    // frustum; only cells inside it are visited.
    void fetchObjectsFromFrustum(const FrustumDesc& desc, vector<WorldUpdateElement*>& result) const;
    // Cell `areaIndex` of `area` under this node's separating coordinates.
    void getBoundingAreaFromIndex(const AABB3d& area, AABB3d& out, u32 areaIndex) const;
    // Index of the cell the box fits, or -1 when it straddles a plane.
    s32 getAreaIndex(const AABB3d& box) const;

    // Inside test against five planes: for each plane, the box corner lowest
    // along its normal must be on the inner side (normal . x <= constant).
    static bool isBoxInFrustum(const FrustumDesc& desc, const AABB3d& box);

    // ---- inspection
    bool isLeaf() const { return m_isLeaf; }
    bool isBinaryTree() const { return m_isBinaryTree; }
    N3dTree* getParent() const { return m_parentNode; }
    N3dTree* getChild(u32 index) const;
    u32 getMaxChildrenCount() const { return m_maxChildrenCount; }
    const ItemArray& getNormalItems() const { return m_normalItems; }
    const ItemArray& getOverlappingItems() const { return m_overlappingItems; }
    const AABB3d& getContentArea() const { return m_boundingAreaForContent; }
    const AABB3d& getSizeArea() const { return m_boundingAreaForSize; }
    const f32* getSeparatingCoordinates(u32 axis) const { return m_separatingCoordinates[axis]; }
    u32 getSplitPointCount(u32 axis) const { return m_splitPointCount[axis]; }
    u32 getUnusedStamp() const { return m_frameWasSetUnused; }
    // Empty nodes of this node's tree, in listing order.
    const SafeArray<N3dTree*>& getUnusedNodes() const { return m_root->m_unusedNodes; }

private:
    void pushItemIntoNormalList(N3dTreeElement* item, const AABB3d& aabb);
    void pushItemIntoOverlappingList(N3dTreeElement* item, const AABB3d& aabb);
    void createChildNodeContainerIfNone();
    N3dTree* getOrCreateChild(u32 index);
    void pushNormalItemsDown();
    // Takes the element out of this node's lists; false when absent.
    bool removeFromLists(N3dTreeElement* element);
    void checkIfMustAddToUnusedList();
    void addToUnusedList();
    void removeFromUnusedListIfPresent();
    static s32 findItem(const ItemArray& items, const N3dTreeElement* element);

    bool m_isBinaryTree = true;
    f32* m_separatingCoordinates[3] = {nullptr, nullptr, nullptr};
    f32 m_binSeparatingCoordinateBuffer[3] = {0.0f, 0.0f, 0.0f};
    f32* m_allocatedSeparatingCoordinateBuffer[3] = {nullptr, nullptr, nullptr};
    N3dTree* m_parentNode = nullptr;
    u32 m_indexInParent = 0;
    u32 m_splitPointCount[3] = {0, 0, 0};
    N3dTree* m_preallocatedChildNodesForBinary[8] = {};
    bool m_isLeaf = true;
    N3dTree** m_childNodes = nullptr;
    ItemArray m_overlappingItems;
    ItemArray m_normalItems;
    N3dTree* m_root;
    u32 m_maxChildrenCount = 1;
    s32 m_remainingDepth = 0;
    AABB3d m_boundingAreaForContent = AABB3d(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.0f, 0.0f, 0.0f));
    AABB3d m_boundingAreaForSize = AABB3d(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.0f, 0.0f, 0.0f));
    u32 m_frameWasSetUnused = NotInUnusedList;
    // Kept by the root for its whole tree, so that separate trees never share
    // (or free each other's) entries.
    SafeArray<N3dTree*> m_unusedNodes;
};

// Groups objects by depth rounded to the nearest whole number (halves up).
class DepthRange
{
public:
    DepthRange();
    explicit DepthRange(f32 z);
    bool operator==(const DepthRange& other) const { return m_referenceDepth == other.m_referenceDepth; }
    bool operator!=(const DepthRange& other) const { return !(*this == other); }
    f32 getReferenceDepth() const { return m_referenceDepth; }

    static const DepthRange InvalidDepthRange;

    f32 m_referenceDepth;
};

} // namespace QAN
