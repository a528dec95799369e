/*
 * Exercises the doubly linked list through its editing, copying and moving operations, then its
 * use of engine memory. After most edits the contents are read through a helper that also walks
 * the links backwards, so a wrong link in either direction shows up. Tracked elements reveal lost
 * or doubled destruction, and an allocation counter shows one block per node.
 */
#include "ContainerTestSupport.h"
#include "core/container/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using QAN::list;
using QKTest::AllocCounter;
using QKTest::Tracked;

std::vector<int> values(const list<Tracked>& l)
{
    std::vector<int> out;
    for (const Tracked& e : l)
        out.push_back(e.value());
    std::vector<int> backwards;
    // Starts at end and steps back before reading, since end holds no element. Inserting at the
    // front restores forward order for the comparison.
    for (auto it = l.end(); it != l.begin();)
        backwards.insert(backwards.begin(), (--it)->value());
    EXPECT_EQ(out, backwards) << "links disagree";
    EXPECT_EQ(out.size(), l.size());
    return out;
}

TEST(List, Operations)
{
    Tracked::s_live = 0;
    {
        list<Tracked> l;
        EXPECT_TRUE(l.empty());
        EXPECT_FALSE(l.pop_back());
        EXPECT_FALSE(l.pop_front());
        EXPECT_EQ(l.begin(), l.end());

        l.push_back(Tracked(2));
        l.push_front(Tracked(1));
        l.push_back(Tracked(4));
        // Inserts before the given position: --end() is the 4, so 1, 2, 4 becomes 1, 2, 3, 4.
        auto three = l.insert(--l.end(), Tracked(3));
        EXPECT_EQ(three->value(), 3);
        l.insert_after(three, Tracked(35));
        EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 35, 4}));
        EXPECT_EQ(l.front().value(), 1);
        EXPECT_EQ(l.back().value(), 4);

        auto next = l.erase(three);
        EXPECT_EQ(next->value(), 35);
        // Erasing end changes nothing and answers end.
        EXPECT_EQ(l.erase(l.end()), l.end());
        EXPECT_TRUE(l.pop_front());
        EXPECT_TRUE(l.pop_back());
        EXPECT_EQ(values(l), (std::vector<int>{2, 35}));

        l.resize(4, Tracked(7));
        EXPECT_EQ(values(l), (std::vector<int>{2, 35, 7, 7}));
        l.resize(1, Tracked(0));
        EXPECT_EQ(values(l), (std::vector<int>{2}));
        l.push_back(l.front()); // the source stays in place while the copy is made
        EXPECT_EQ(values(l), (std::vector<int>{2, 2}));

        list<Tracked> copy(l);
        copy.push_back(Tracked(9));
        l = copy;
        l = l;
        EXPECT_EQ(values(l), (std::vector<int>{2, 2, 9}));
        EXPECT_EQ(values(copy), (std::vector<int>{2, 2, 9}));

        list<Tracked> moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        moved.push_front(Tracked(0)); // the sentinel's neighbours point at the new owner
        EXPECT_EQ(values(moved), (std::vector<int>{0, 2, 2, 9}));
        copy = std::move(moved);
        EXPECT_EQ(values(copy), (std::vector<int>{0, 2, 2, 9}));
        // Three elements in l and four in copy; the moved-from list holds none.
        EXPECT_EQ(Tracked::s_live, 7);

        l.clear();
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(values(l), std::vector<int>{});
    }
    EXPECT_EQ(Tracked::s_live, 0);
}

TEST(List, OneEngineBlockPerNode)
{
    AllocCounter counter;
    {
        list<int> l;
        for (int i = 0; i < 5; ++i)
            l.push_back(i);
        EXPECT_EQ(AllocCounter::allocs(), 5u);
        l.erase(l.begin());
        EXPECT_EQ(AllocCounter::frees(), 1u);
    }
    // One free from the erase and four from the destructor. With five allocations for five
    // elements, the sentinel takes no block.
    EXPECT_EQ(AllocCounter::frees(), 5u);
}

} // namespace
