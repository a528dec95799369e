/*
 * Tests the red-black tree behind map and set by checking both its visible behaviour and its
 * internal structure. A probe reads the header and walks the nodes, returning an empty string or a
 * description of the fault, and the tests call it after inserts, erases, copies and moves. Long
 * pseudo-random runs compare the containers with their standard counterparts. The last test covers
 * maps whose nodes live in a caller's block, using allocation and element counts to tell who
 * releases what.
 */
#include "ContainerTestSupport.h"
#include "core/container/map.h"
#include "core/container/set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

using QAN::map;
using QAN::set;
using QAN::SacRBTreeBase;
using QKTest::AllocCounter;
using QKTest::Tracked;

using Node = SacRBTreeBase::TreeNodeBase;

// Reads a tree's header to check the red-black rules and the header links.
// Derives from the tree only to reach its protected members; it is never
// instantiated.
template <typename Tree>
struct TreeProbe : Tree
{
    // Naming the members through TreeProbe satisfies the protected access rule, and the resulting
    // member pointers can then be applied to a plain Tree. The header's parent link is the root,
    // its left link the smallest node and its right link the largest.
    static std::string Check(const Tree& tree)
    {
        const Node* header = &(tree.*(&TreeProbe::m_tree));
        const u32 storedCount = tree.*(&TreeProbe::m_count);
        const Node* root = header->m_parent;
        if (header->m_color != SacRBTreeBase::RED)
            return "header not red";
        if (!root)
        {
            // An empty tree's header points to itself on both sides, so begin and end coincide.
            if (header->m_left != header || header->m_right != header || storedCount != 0)
                return "empty header not reset";
            return "";
        }
        if (root->m_parent != header)
            return "root's parent is not the header";
        if (root->m_color != SacRBTreeBase::BLACK)
            return "red root";
        u32 count = 0;
        std::string error;
        // The walk runs before the leftmost and rightmost checks, so broken ordering or colours
        // are reported first.
        Walk(root, count, error);
        if (!error.empty())
            return error;
        if (count != storedCount)
            return "count mismatch";
        // Minimum and Maximum take non-const nodes; the cast only lets them be called, and nothing
        // is modified here.
        if (header->m_left != SacRBTreeBase::Minimum(const_cast<Node*>(root)))
            return "leftmost wrong";
        if (header->m_right != SacRBTreeBase::Maximum(const_cast<Node*>(root)))
            return "rightmost wrong";
        return "";
    }

    // Black height of the subtree, checking links, red children and key order.
    static int Walk(const Node* node, u32& count, std::string& error)
    {
        if (!node)
            return 1;
        ++count;
        for (const Node* child : {node->m_left, node->m_right})
        {
            if (!child)
                continue;
            if (child->m_parent != node)
                error = "broken parent link";
            if (node->m_color == SacRBTreeBase::RED && child->m_color == SacRBTreeBase::RED)
                error = "red node with red child";
        }
        // Tests only for the strictly wrong order, so equal keys pass on either side, as
        // InsertEqual requires.
        if (node->m_left && Tree::Less(Tree::KeyOfNode(node), Tree::KeyOfNode(node->m_left)))
            error = "left child orders after its parent";
        if (node->m_right && Tree::Less(Tree::KeyOfNode(node->m_right), Tree::KeyOfNode(node)))
            error = "right child orders before its parent";
        int left = Walk(node->m_left, count, error);
        int right = Walk(node->m_right, count, error);
        // Unequal counts mean that some path holds more black nodes than another, which breaks the
        // rule that keeps the tree's depth logarithmic.
        if (left != right)
            error = "unequal black heights";
        return left + (node->m_color == SacRBTreeBase::BLACK ? 1 : 0);
    }
};

// Lets the compiler deduce the tree type, so callers need not spell out the probe's template
// argument.
template <typename Tree>
std::string checkTree(const Tree& tree)
{
    return TreeProbe<Tree>::Check(tree);
}

template <typename K, typename V>
std::vector<std::pair<K, V>> entries(const map<K, V>& m)
{
    std::vector<std::pair<K, V>> out;
    for (const auto& e : m)
        out.emplace_back(e.first, e.second);
    return out;
}

using IntMap = map<int, int>;
using Entries = std::vector<std::pair<int, int>>;

TEST(SacRBTree, MapOrderAndUniqueInsertion)
{
    IntMap m;
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
    for (int key : {5, 1, 3})
        EXPECT_TRUE(m.insert(key, key * 10).second);
    EXPECT_EQ(entries(m), (Entries{{1, 10}, {3, 30}, {5, 50}}));

    // A refused insertion returns the position of the existing entry and leaves its value at 30.
    auto again = m.InsertUnique(QAN::pair<const int, int>(3, 99));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, m.find(3));
    EXPECT_EQ(again.first->second, 30);
    EXPECT_EQ(m.size(), 3u);

    // Equal keys are placed after those already present, so iteration gives 30, 31, 32 in
    // insertion order.
    m.InsertEqual(QAN::pair<const int, int>(3, 31));
    m.InsertEqual(QAN::pair<const int, int>(3, 32));
    EXPECT_EQ(entries(m), (Entries{{1, 10}, {3, 30}, {3, 31}, {3, 32}, {5, 50}}));
    EXPECT_EQ(checkTree(m), "");
}

TEST(SacRBTree, LookupsAndBounds)
{
    IntMap m;
    for (int key : {10, 20, 30})
        m[key] = key + 1;
    // Makes 20 a double key, with value 21 first and 0 second.
    m.InsertEqual(QAN::pair<const int, int>(20, 0));

    EXPECT_EQ(m.find(25), m.end());
    EXPECT_EQ(m.find(20)->second, 21); // first of the equal keys
    EXPECT_EQ(m.Reference(30), 31);
    // The new value starts at 0 and becomes 5. Three keys, the extra 20 and this one make the size
    // 5.
    m[40] += 5; // absent: inserted default-constructed
    EXPECT_EQ(m.find(40)->second, 5);
    EXPECT_EQ(m.size(), 5u);

    struct Case
    {
        int key;
        int lower; // key of the position, or -1 for end
        int upper;
        int equalCount;
    };
    // For key 20 the lower bound is the first 20 and the upper bound is 30, with two entries
    // between. For the absent 25 both bounds are 30, so the range is empty.
    const Case cases[] = {{5, 10, 10, 0}, {10, 10, 20, 1}, {20, 20, 30, 2}, {25, 30, 30, 0}, {40, 40, -1, 1}, {45, -1, -1, 0}};
    const IntMap& cm = m;
    // -1 can stand for end because no key in this map is negative.
    auto keyAt = [&](IntMap::const_iterator it) { return it == cm.end() ? -1 : it->first; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keyAt(cm.lowerbound(c.key)), c.lower);
        EXPECT_EQ(keyAt(cm.upperbound(c.key)), c.upper);
        auto range = cm.equalrange(c.key);
        int n = 0;
        for (auto it = range.first; it != range.second; ++it)
            ++n;
        EXPECT_EQ(n, c.equalCount);
    }
}

TEST(SacRBTree, IterationSteps)
{
    IntMap empty;
    // With no elements, a step in either direction from end stays at end.
    IntMap::iterator end = empty.end();
    EXPECT_EQ(--end, empty.end());
    EXPECT_EQ(++end, empty.end());

    IntMap m;
    for (int key : {4, 8, 2, 6})
        m[key] = 0;
    IntMap::iterator last = m.end();
    --last;
    EXPECT_EQ(last->first, 8);
    // Stepping forward from end stays there in a filled tree as well.
    IntMap::iterator past = m.end();
    EXPECT_EQ(++past, m.end());

    std::vector<int> backwards;
    for (IntMap::iterator it = m.end(); it != m.begin();)
        backwards.push_back((--it)->first);
    EXPECT_EQ(backwards, (std::vector<int>{8, 6, 4, 2}));

    IntMap one;
    one[1] = 1;
    // The only node is root, leftmost and rightmost at once, so both steps pass directly between
    // it and the header.
    IntMap::iterator only = one.end();
    EXPECT_EQ((--only)->first, 1);
    EXPECT_EQ(++only, one.end());
}

// Erase relinks the successor instead of moving elements, so every other
// element keeps its address.
TEST(SacRBTree, EraseKeepsOtherPositions)
{
    IntMap m;
    std::map<int, int*> addresses;
    // 37 and 200 share no factor, so each key from 0 to 199 appears exactly once, in scrambled
    // order. Key 1, for example, goes in second-hand as 37.
    for (int key = 0; key < 200; ++key)
        m[(key * 37) % 200] = key;
    for (auto& e : m)
        addresses[e.first] = &e.second;

    // Removes the multiples of 3. The number after one is never itself a multiple of 3, so the
    // returned position must hold key + 1.
    for (int key = 0; key < 200; key += 3)
    {
        IntMap::iterator it = m.find(key);
        ASSERT_NE(it, m.end());
        IntMap::iterator next = m.erase(it);
        if (key + 1 < 200)
        {
            EXPECT_EQ(next->first, key + 1);
        }
        addresses.erase(key);
    }
    EXPECT_EQ(m.erase(m.end()), m.end());
    EXPECT_EQ(checkTree(m), "");
    EXPECT_EQ(m.size(), addresses.size());
    for (auto& e : addresses)
    {
        IntMap::iterator it = m.find(e.first);
        ASSERT_NE(it, m.end());
        // Comparing addresses, not values, is what shows that no element was moved or copied by
        // the erasures.
        EXPECT_EQ(&it->second, e.second);
    }
}

TEST(SacRBTree, RandomMapAgainstStd)
{
    // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 rng(1234);
    IntMap m;
    std::map<int, int> ref;
    for (int step = 0; step < 20000; ++step)
    {
        // With only 500 keys over 20000 steps, duplicates, hits and misses all come up often.
        int key = int(rng() % 500);
        switch (rng() % 4)
        {
        case 0:
        case 1:
        {
            auto result = m.insert(key, step);
            auto expected = ref.insert({key, step});
            ASSERT_EQ(result.second, expected.second);
            // For a duplicate key both maps must still hold the value of the earlier step, not the
            // current one.
            ASSERT_EQ(result.first->second, expected.first->second);
            break;
        }
        case 2:
        {
            IntMap::iterator it = m.find(key);
            ASSERT_EQ(it == m.end(), ref.count(key) == 0);
            if (it != m.end())
            {
                m.erase(it);
                ref.erase(key);
            }
            break;
        }
        default:
        {
            IntMap::iterator lower = m.lowerbound(key);
            auto expected = ref.lower_bound(key);
            ASSERT_EQ(lower == m.end(), expected == ref.end());
            if (expected != ref.end())
            {
                ASSERT_EQ(lower->first, expected->first);
            }
        }
        }
        // The structure check visits the whole tree, so it runs only once in 500 steps and again
        // after the loop.
        if (step % 500 == 0)
        {
            ASSERT_EQ(checkTree(m), "") << "step " << step;
        }
    }
    ASSERT_EQ(checkTree(m), "");
    EXPECT_EQ(entries(m), Entries(ref.begin(), ref.end()));
}

TEST(SacRBTree, RandomMultisetAgainstStd)
{
    std::mt19937 rng(99);
    set<int> s;
    std::multiset<int> ref;
    for (int step = 0; step < 20000; ++step)
    {
        // 64 keys and two inserts for each lookup on average build up long runs of equal keys.
        int key = int(rng() % 64);
        if (rng() % 3 != 0)
        {
            s.InsertEqual(key);
            ref.insert(key);
        }
        else
        {
            auto range = s.equalrange(key);
            long found = 0;
            for (auto it = range.first; it != range.second; ++it)
                ++found;
            ASSERT_EQ(found, long(ref.count(key)));
            if (found != 0)
            {
                // Erase the middle one of the equal keys.
                auto it = range.first;
                // With five equal keys this advances 5 / 2 = 2 times and reaches the third; with
                // one it stays on the first.
                for (long i = found / 2; i > 0; --i)
                    ++it;
                s.erase(it);
                // Erasing by position removes a single entry; erasing by key would drop all the
                // equal ones from the reference.
                ref.erase(ref.find(key));
            }
        }
        if (step % 500 == 0)
        {
            ASSERT_EQ(checkTree(s), "") << "step " << step;
        }
    }
    ASSERT_EQ(checkTree(s), "");
    std::vector<int> got;
    for (int v : s)
        got.push_back(v);
    EXPECT_EQ(got, std::vector<int>(ref.begin(), ref.end()));
    EXPECT_EQ(s.size(), ref.size());
}

TEST(SacRBTree, CopyMoveAndClearBalanceElements)
{
    Tracked::s_live = 0;
    {
        map<int, Tracked> a;
        for (int key = 0; key < 50; ++key)
            a.insert(key, Tracked(key * 2));
        map<int, Tracked> b(a);
        EXPECT_EQ(checkTree(b), "");
        EXPECT_EQ(b.size(), 50u);
        EXPECT_EQ(b.find(7)->second.value(), 14);
        b.erase(b.find(7));
        EXPECT_EQ(a.find(7)->second.value(), 14); // copies are independent

        map<int, Tracked> c;
        c.insert(1000, Tracked(1));
        // Assigning over a filled map must destroy its old entry, key 1000. The self-assignment
        // after it must leave the 50 entries alone.
        c = a;
        c = c;
        EXPECT_EQ(c.size(), 50u);
        EXPECT_EQ(c.find(1000), c.end());
        // a holds 50, b lost key 7 and holds 49, and c holds 50.
        EXPECT_EQ(Tracked::s_live, 50 + 49 + 50);

        map<int, Tracked> d(std::move(c));
        EXPECT_TRUE(c.empty());
        // The source of a move must remain a valid empty tree, with its header links reset,
        // because c is assigned to again below.
        EXPECT_EQ(checkTree(c), "");
        EXPECT_EQ(checkTree(d), "");
        d.insert(-1, Tracked(0)); // the moved header must still be wired correctly
        EXPECT_EQ(d.begin()->first, -1);
        c = std::move(d);
        EXPECT_EQ(c.size(), 51u);
        EXPECT_EQ(checkTree(c), "");

        a.clear();
        EXPECT_EQ(checkTree(a), "");
        a.insert(3, Tracked(3));
        EXPECT_EQ(a.size(), 1u);
        IntMap empty;
        IntMap copy(empty);
        // The copy's header must point to itself, not to the header of the empty map it came from.
        EXPECT_EQ(checkTree(copy), "");
    }
    EXPECT_EQ(Tracked::s_live, 0);
}

// Nodes of a load-in-place map are slots of the caller's block: inserting takes
// them in order, erasing gives them back, nothing is ever freed, and outgrowing
// the block moves the tree to heap nodes.
TEST(SacRBTree, LoadInPlaceNodesComeFromTheBlock)
{
    using TrackedMap = map<int, Tracked>;
    using TreeNode = TrackedMap::TreeNode;
    // Raw bytes, so no node is constructed up front; the alignment lets the map build nodes
    // directly in them. There is room for three.
    alignas(TreeNode) unsigned char block[3 * sizeof(TreeNode)];
    TreeNode* slots = reinterpret_cast<TreeNode*>(block);
    auto inBlock = [&](const Tracked* p) {
        auto a = reinterpret_cast<const unsigned char*>(p);
        return a >= block && a < block + sizeof(block);
    };
    Tracked::s_live = 0;
    {
        AllocCounter counter;
        {
            TrackedMap m;
            m.insert(100, Tracked(1)); // heap node, released by setLoadInPlace
            m.setLoadInPlace(block, 3);
            EXPECT_TRUE(m.empty());
            EXPECT_TRUE(m.isLoadInPlace());
            EXPECT_EQ(AllocCounter::frees(), 1u);
            for (int key : {5, 1, 3})
                m.insert(key, Tracked(key));
            EXPECT_EQ(AllocCounter::allocs(), 1u);
            // Slots follow insertion order, not key order: key 5 is in slot 0, 1 in slot 1 and 3
            // in slot 2.
            EXPECT_EQ(&slots[0].m_element.second, &m.find(5)->second);
            EXPECT_EQ(&slots[2].m_element.second, &m.find(3)->second);
            EXPECT_EQ(checkTree(m), "");

            m.erase(m.find(1));
            m.insert(2, Tracked(2)); // reuses the freed slot
            EXPECT_TRUE(inBlock(&m.find(2)->second));
            // Still only the heap node of key 100; neither the first three inserts nor the reused
            // slot asked for memory.
            EXPECT_EQ(AllocCounter::allocs(), 1u);
            EXPECT_EQ(Tracked::s_live, 3);
        }
        // Neither the block nor the elements in it were released.
        EXPECT_EQ(AllocCounter::frees(), 1u);
        EXPECT_EQ(Tracked::s_live, 3);
        // The map left its elements alive in the block, so they are destroyed by hand. Otherwise
        // their own heap data would leak and the live counts below would be off by three.
        for (u32 i = 0; i < 3; ++i)
            slots[i].m_element.~pair();
    }
    {
        AllocCounter counter;
        {
            TrackedMap m;
            m.setLoadInPlace(block, 3);
            for (int key : {5, 1, 3})
                m.insert(key, Tracked(key));
            // The fourth node does not fit, so the three existing ones move out and four heap
            // nodes are allocated. The live count of 4 shows that the originals in the block were
            // destroyed.
            m.InsertEqual(QAN::pair<const int, Tracked>(3, Tracked(4))); // block full: move to the heap
            EXPECT_FALSE(m.isLoadInPlace());
            EXPECT_EQ(AllocCounter::allocs(), 4u);
            EXPECT_EQ(Tracked::s_live, 4);
            EXPECT_FALSE(inBlock(&m.find(1)->second));
            EXPECT_EQ(checkTree(m), "");
            std::vector<int> values;
            for (auto& e : m)
                values.push_back(e.second.value());
            EXPECT_EQ(values, (std::vector<int>{1, 3, 4, 5}));

            TrackedMap lip;
            // The block can be used again because m has moved out of it.
            lip.setLoadInPlace(block, 3);
            lip.insert(9, Tracked(9));
            // Clearing empties the map but keeps it attached to the block, so the next insert
            // lands there again.
            lip.clear();
            EXPECT_TRUE(lip.isLoadInPlace());
            lip.insert(8, Tracked(8));
            EXPECT_TRUE(inBlock(&lip.find(8)->second));
            lip = m; // a copy is made of heap nodes
            EXPECT_FALSE(lip.isLoadInPlace());
            EXPECT_EQ(lip.size(), 4u);
        }
        // All nodes are on the heap by now in both maps, so the destructors must release each one.
        EXPECT_EQ(AllocCounter::frees(), AllocCounter::allocs());
        EXPECT_EQ(Tracked::s_live, 0);
    }
}

} // namespace
