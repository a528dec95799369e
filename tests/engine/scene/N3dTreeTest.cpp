/*
 * Checks how a spatial tree files boxed items into cells, and how the items are found again. Each
 * fixture test sets up the tree, adds items with their boxes, then reads the owner pointers, the
 * two item lists and the child slots to see where the items went. A box that fits one cell goes
 * down into that cell's child, while a straddling box stays in the node whose plane it crosses.
 * Later tests relocate and remove items, and compare a frustum fetch with a plain scan. A last
 * test covers depth rounding without a tree.
 */
#include "engine/scene/N3dTree.h"

#include "engine/scene/WorldUpdate.h"
#include "WorldUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <deque>
#include <random>
#include <vector>

using namespace QAN;
using QANWorldUpdateTest::box;
using QANWorldUpdateTest::boxFrustum;

namespace
{

// Items with payloads of their own, in stable storage.
class N3dTreeTest : public testing::Test
{
protected:
    // The tree links to items by raw pointer, so they live in deques, where emplace_back leaves
    // the addresses of earlier elements valid. A vector would move them as it grew and break both
    // m_value and the tree's links.
    N3dTreeElement* item()
    {
        m_payloads.emplace_back();
        m_items.emplace_back();
        m_items.back().m_value = &m_payloads.back();
        return &m_items.back();
    }
    // A root over [0, size]^3 with one coordinate per axis.
    void makeRoot(f32 size, int depth)
    {
        const u32 counts[3] = {1, 1, 1};
        // Both areas are the same box, so the single plane on each axis lies at size / 2 and the
        // root has 2 * 2 * 2 = 8 cells.
        m_tree.initialize(box(0, 0, 0, size, size, size), box(0, 0, 0, size, size, size), counts, nullptr, 0, depth);
    }
    // Total items below (and in) a node.
    static u32 countItems(const N3dTree& node)
    {
        u32 count = node.getNormalItems().size() + node.getOverlappingItems().size();
        // A child slot is null until an item has needed that cell, so empty slots are skipped.
        for (u32 i = 0; i < node.getMaxChildrenCount(); ++i)
            if (const N3dTree* child = node.getChild(i))
                count += countItems(*child);
        return count;
    }

    N3dTree m_tree;
    std::deque<WorldUpdateElement> m_payloads;
    std::deque<N3dTreeElement> m_items;
};

// The index of a binary node is x + 2 * y + 4 * z, each term 0 for the lower half and 1 for the
// upper. The box from 6 to 7 on every axis gives 1 + 2 + 4 = 7, and -1 means that no single cell
// holds the box.
TEST_F(N3dTreeTest, CellIndexOfABinaryNodeFollowsTheBoundaryRules)
{
    makeRoot(10.0f, 4); // separating coordinate 5 on each axis
    struct Case
    {
        AABB3d box;
        s32 index;
    } cases[] = {
        {box(1, 1, 1, 2, 2, 2), 0},
        {box(6, 1, 1, 7, 2, 2), 1},
        {box(1, 6, 1, 2, 7, 2), 2},
        {box(1, 1, 6, 2, 2, 7), 4},
        {box(6, 6, 6, 7, 7, 7), 7},
        {box(5, 1, 1, 7, 2, 2), 1},   // minimum on the coordinate: upper cell
        {box(1, 1, 1, 5, 2, 2), -1},  // maximum touching it: straddles
        {box(4, 1, 1, 6, 2, 2), -1},  // across it
        {box(1, 1, 4.9f, 2, 2, 5.1f), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_tree.getAreaIndex(c.box), c.index) << c.box.m_Min.m_x << "," << c.box.m_Max.m_x;

    AABB3d cell;
    // Goes from index back to box: 5 is 1 + 4, so x and z take their upper halves.
    m_tree.getBoundingAreaFromIndex(m_tree.getContentArea(), cell, 5); // x upper, y lower, z upper
    EXPECT_EQ(cell.m_Min.m_x, 5.0f);
    EXPECT_EQ(cell.m_Max.m_x, 10.0f);
    EXPECT_EQ(cell.m_Min.m_y, 0.0f);
    EXPECT_EQ(cell.m_Max.m_y, 5.0f);
    EXPECT_EQ(cell.m_Min.m_z, 5.0f);
}

TEST_F(N3dTreeTest, SplitCountsAboveTenAreCutAndGeneralNodesIndexEveryAxis)
{
    // Twelve planes are asked for on x but ten are kept, which makes 11 cells there, 3 on y and 2
    // on z.
    const u32 counts[3] = {12, 2, 1};
    m_tree.initialize(box(0, 0, 0, 11, 3, 2), box(0, 0, 0, 11, 3, 2), counts, nullptr, 0, 3);
    EXPECT_FALSE(m_tree.isBinaryTree());
    EXPECT_EQ(m_tree.getSplitPointCount(0), 10u);
    EXPECT_EQ(m_tree.getMaxChildrenCount(), 11u * 3u * 2u);
    // Eleven cells over a length of 11 are one unit wide, so the planes lie at 1 to 10 and the
    // last entry is 10.
    EXPECT_FLOAT_EQ(m_tree.getSeparatingCoordinates(0)[9], 10.0f);
    // x cell 3, y cell 2, z cell 1: 3 + (2 + 1 * 3) * 11
    EXPECT_EQ(m_tree.getAreaIndex(box(3.2f, 2.5f, 1.5f, 3.8f, 2.9f, 1.9f)), 3 + (2 + 1 * 3) * 11);
    // A fitting item lands in that cell's child, which is binary again.
    N3dTreeElement* e = item();
    m_tree.addItem(e, box(3.2f, 2.5f, 1.5f, 3.8f, 2.9f, 1.9f));
    const N3dTree* child = m_tree.getChild(3 + (2 + 1 * 3) * 11);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(e->m_owner, child);
    EXPECT_TRUE(child->isBinaryTree());
}

TEST_F(N3dTreeTest, TheTwentyFirstFittingItemSplitsANonRootNode)
{
    makeRoot(16.0f, 4);
    // Every item fits the root's cell 0 ([0,8)^3); half of them fit its
    // child's cell 0 ([0,4)^3) and half its cell 7 ([4,8)^3).
    std::vector<N3dTreeElement*> items;
    for (u32 i = 0; i < 20; ++i)
    {
        items.push_back(item());
        // Even items go to 0.5 and odd ones to 4.5, ten of each. All lie below the root's plane at
        // 8, but on different sides of the child's plane at 4.
        const f32 at = (i % 2) ? 4.5f : 0.5f;
        m_tree.addItem(items.back(), box(at, at, at, at + 1, at + 1, at + 1));
    }
    // The root never keeps fitting items.
    EXPECT_TRUE(m_tree.getNormalItems().empty());
    const N3dTree* child = m_tree.getChild(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getNormalItems().size(), 20u);
    // Twenty items are still within the limit, so the child has not split.
    EXPECT_EQ(child->getChild(0), nullptr);
    for (N3dTreeElement* e : items)
        EXPECT_EQ(e->m_owner, child);

    items.push_back(item());
    // This item joins the ten at 0.5, so the split must leave 11 items in cell 0 and 10 in cell 7,
    // with none kept by the child itself.
    m_tree.addItem(items.back(), box(0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f));
    EXPECT_TRUE(child->getNormalItems().empty());
    ASSERT_NE(child->getChild(0), nullptr);
    ASSERT_NE(child->getChild(7), nullptr);
    EXPECT_EQ(child->getChild(0)->getNormalItems().size(), 11u);
    EXPECT_EQ(child->getChild(7)->getNormalItems().size(), 10u);
    EXPECT_EQ(countItems(m_tree), 21u);
    for (N3dTreeElement* e : items)
        EXPECT_TRUE(e->m_owner == child->getChild(0) || e->m_owner == child->getChild(7));
}

TEST_F(N3dTreeTest, LeavesKeepEveryItemInTheirNormalList)
{
    // No depth left, or a size area under 1.0 on every axis.
    struct Case
    {
        f32 size;
        int depth;
    } cases[] = {{16.0f, 0}, {0.9f, 5}};
    // The second case still has depth to spare, so its size alone has to make it a leaf.
    for (const Case& c : cases)
    {
        N3dTree tree;
        const u32 counts[3] = {1, 1, 1};
        tree.initialize(box(0, 0, 0, c.size, c.size, c.size), box(0, 0, 0, c.size, c.size, c.size), counts, nullptr, 0,
                        c.depth);
        EXPECT_TRUE(tree.isLeaf());
        // 25 items exceed the 20 that a dividing node keeps, so a leaf that wrongly split would
        // show it here.
        for (u32 i = 0; i < 25; ++i)
            tree.addItem(item(), box(0, 0, 0, c.size, c.size, c.size)); // straddles every plane
        EXPECT_EQ(tree.getNormalItems().size(), 25u);
        EXPECT_TRUE(tree.getOverlappingItems().empty());
        EXPECT_EQ(tree.getChild(0), nullptr);
    }
}

TEST_F(N3dTreeTest, RelocationRewritesInPlaceMovesDownOrRestartsFromTheRoot)
{
    makeRoot(16.0f, 4);
    N3dTreeElement* fitting = item();
    m_tree.addItem(fitting, box(1, 1, 1, 2, 2, 2));
    N3dTree* child = fitting->m_owner;
    ASSERT_EQ(child, m_tree.getChild(0));

    // Same cell of the same node: only the stored box changes.
    EXPECT_TRUE(N3dTree::relocateItem(fitting, box(2, 2, 2, 3, 3, 3)));
    EXPECT_EQ(fitting->m_owner, child);
    // The stored box has to follow the move even though the owner does not change.
    EXPECT_EQ(child->getNormalItems()[0].m_AABBWhenStoredInTree.m_Min.m_x, 2.0f);

    // Out of the node's cell: filed again from the root.
    EXPECT_TRUE(N3dTree::relocateItem(fitting, box(10, 10, 10, 11, 11, 11)));
    EXPECT_EQ(fitting->m_owner, m_tree.getChild(7));
    EXPECT_TRUE(child->getNormalItems().empty());

    // A straddling item of the root that comes to fit a cell sinks.
    N3dTreeElement* straddling = item();
    // The box runs from 7 to 9 across the root's plane at 8, so the root itself keeps it in the
    // overlapping list.
    m_tree.addItem(straddling, box(7, 7, 7, 9, 9, 9));
    EXPECT_EQ(straddling->m_owner, &m_tree);
    EXPECT_EQ(m_tree.getOverlappingItems().size(), 1u);
    EXPECT_TRUE(N3dTree::relocateItem(straddling, box(9, 9, 9, 10, 10, 10)));
    EXPECT_EQ(straddling->m_owner, m_tree.getChild(7));
    EXPECT_TRUE(m_tree.getOverlappingItems().empty());

    // An item no longer stored cannot be removed or moved.
    EXPECT_TRUE(N3dTree::removeItem(straddling));
    // Removal clears the owner, and an item without an owner makes both calls below return false.
    EXPECT_EQ(straddling->m_owner, nullptr);
    EXPECT_FALSE(N3dTree::removeItem(straddling));
    EXPECT_FALSE(N3dTree::relocateItem(straddling, box(1, 1, 1, 2, 2, 2)));
}

TEST_F(N3dTreeTest, EmptiedNodesAreListedAsUnusedUntilAnItemReachesThemAgain)
{
    makeRoot(16.0f, 4);
    N3dTreeElement* a = item();
    m_tree.addItem(a, box(1, 1, 1, 2, 2, 2));
    N3dTree* child = a->m_owner;
    EXPECT_TRUE(m_tree.getUnusedNodes().empty());

    EXPECT_TRUE(N3dTree::removeItem(a));
    ASSERT_EQ(m_tree.getUnusedNodes().size(), 1u);
    EXPECT_EQ(m_tree.getUnusedNodes()[0], child);
    EXPECT_EQ(child->getUnusedStamp(), 0u);
    // An emptied node stays allocated in its slot, so adding the same box again must give back the
    // same pointer.
    EXPECT_EQ(m_tree.getChild(0), child); // kept in its place

    m_tree.addItem(a, box(1, 1, 1, 2, 2, 2));
    EXPECT_EQ(a->m_owner, child);
    EXPECT_TRUE(m_tree.getUnusedNodes().empty());
    EXPECT_EQ(child->getUnusedStamp(), N3dTree::NotInUnusedList);

    // The root is never listed.
    N3dTreeElement* b = item();
    m_tree.addItem(b, box(7, 7, 7, 9, 9, 9));
    // The box straddles the root's planes, so this removal empties the root itself and not a
    // child.
    EXPECT_TRUE(N3dTree::removeItem(b));
    EXPECT_TRUE(m_tree.getUnusedNodes().empty());
}

TEST_F(N3dTreeTest, FrustumFetchFindsExactlyTheElementsABruteForceTestFinds)
{
    const u32 counts[3] = {1, 1, 1};
    // The second area is smaller than the range of positions drawn below, so some items lie
    // outside it and must still be found.
    m_tree.initialize(box(-1000000, -1000000, -1000000, 1000000, 1000000, 1000000), box(-3500, -2000, -1000, 2500, 1650, 890),
                      counts, nullptr, 0, 8);
    std::mt19937 random(18);
    std::uniform_real_distribution<f32> position(-4000.0f, 4000.0f);
    std::uniform_real_distribution<f32> extent(0.5f, 300.0f);
    std::vector<std::pair<N3dTreeElement*, AABB3d>> stored;
    for (u32 i = 0; i < 3000; ++i)
    {
        const f32 x = position(random), y = position(random), z = position(random) / 4.0f;
        // The order in which the three extents are drawn is not fixed by the language, so the
        // boxes may differ between compilers. The check uses the recorded box and not expected
        // numbers.
        const AABB3d b = box(x, y, z, x + extent(random), y + extent(random), z + extent(random));
        N3dTreeElement* e = item();
        m_tree.addItem(e, b);
        stored.emplace_back(e, b);
    }
    // Move a third of them, some far.
    for (u32 i = 0; i < stored.size(); i += 3)
    {
        const f32 x = position(random), y = position(random);
        // The recorded box is replaced before the move, so the scan below tests the same box as
        // the tree.
        stored[i].second = box(x, y, 0, x + 10, y + 10, 10);
        EXPECT_TRUE(N3dTree::relocateItem(stored[i].first, stored[i].second));
    }
    for (u32 f = 0; f < 20; ++f)
    {
        const f32 x = position(random), y = position(random);
        const FrustumDesc desc = boxFrustum(x, x + extent(random) * 5, y, y + extent(random) * 5, -200.0f);
        vector<WorldUpdateElement*> found;
        m_tree.fetchObjectsFromFrustum(desc, found);
        std::vector<WorldUpdateElement*> got(found.begin(), found.end());
        std::vector<WorldUpdateElement*> expected;
        for (const auto& [e, b] : stored)
            if (N3dTree::isBoxInFrustum(desc, b))
                expected.push_back(e->m_value);
        // The fetch promises no order, so both lists are sorted by address. Comparing them whole
        // also catches an element returned twice.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << "frustum " << f;
    }
    // The thousand relocations must neither lose an item nor leave a second copy behind.
    EXPECT_EQ(countItems(m_tree), 3000u);
}

TEST(DepthRangeTest, RoundsToTheNearestWholeDepthWithHalvesUp)
{
    // Halves go up and not away from zero: 2.5 becomes 3, but -2.5 becomes -2.
    const struct
    {
        f32 z;
        f32 reference;
    } cases[] = {{2.5f, 3.0f}, {-2.5f, -2.0f}, {2.49f, 2.0f}, {-0.2f, 0.0f}, {7.0f, 7.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(DepthRange(c.z).m_referenceDepth, c.reference) << c.z;
    EXPECT_EQ(DepthRange().m_referenceDepth, FLT_MAX);
    // Equality compares the rounded depths: 2.6 and 3.4 both give 3, while 2.4 gives 2.
    EXPECT_TRUE(DepthRange(2.6f) == DepthRange(3.4f));
    EXPECT_FALSE(DepthRange(2.4f) == DepthRange(2.6f));
    EXPECT_TRUE(DepthRange() == DepthRange::InvalidDepthRange);
}

} // namespace
