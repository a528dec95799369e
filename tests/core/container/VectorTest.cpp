/*
 * Checks the element order, growth, object lifetimes and allocator traffic of QAN::vector. Tests
 * run operations on Tracked elements, then compare the contents through values() and the number of
 * live objects through Tracked::s_live. The fixture zeroes that shared counter before a test and
 * demands zero after it, so a test whose elements outlive their vector has to destroy them itself.
 * Where storage matters, AllocCounter tells heap arrays from a caller's block. The last test
 * stands outside the fixture and expects its child process to abort.
 */
#include "ContainerTestSupport.h"
#include "core/container/vector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{

using QAN::vector;
using QKTest::AllocCounter;
using QKTest::Tracked;

// The if constexpr drops the unused branch for each T, so a plain int is never asked for value().
template <typename T>
std::vector<int> values(const vector<T>& v)
{
    std::vector<int> out;
    for (const T& e : v)
    {
        if constexpr (std::is_same_v<T, Tracked>)
            out.push_back(e.value());
        else
            out.push_back(int(e));
    }
    return out;
}

// Appends without clearing first; InsertAndRemoveShapes relies on this to add 4 to 7 behind a
// remaining 3.
template <typename T>
void fill(vector<T>& v, std::initializer_list<int> items)
{
    for (int i : items)
        v.push_back(T(i));
}

// Every test checks that no element outlives its container.
class VectorTest : public ::testing::Test
{
protected:
    // Elements lost by one test must not fail the next.
    void SetUp() override { Tracked::s_live = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::s_live, 0); }
};

TEST_F(VectorTest, CapacitiesOfPushBackFromEmpty)
{
    // A full array grows to the larger of the size needed and its capacity plus half, rounded
    // down. From 1, half is 0, so the needed 2 wins; from 9 it is 9 + 4 = 13.
    const u32 expected[] = {1, 2, 3, 4, 6, 9, 13, 19, 28, 42};
    vector<Tracked> v;
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.data(), nullptr);
    std::vector<u32> seen;
    // Ends when the 29th element makes 28 grow to 42. Values equal indices, so the loop below
    // notices an element lost or misplaced by a move.
    while (seen.size() < std::size(expected))
    {
        u32 before = v.capacity();
        v.push_back(Tracked(int(v.size())));
        if (v.capacity() != before)
            seen.push_back(v.capacity());
    }
    EXPECT_EQ(seen, std::vector<u32>(std::begin(expected), std::end(expected)));
    for (u32 i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i].value(), int(i));
    EXPECT_EQ(u32(Tracked::s_live), v.size());
}

TEST_F(VectorTest, ReserveRaisesByHalfResizeIsExact)
{
    struct Case
    {
        const char* what;
        void (*op)(vector<Tracked>&);
        u32 capacity;
        u32 size;
    };
    // Each case starts from size and capacity 8. reserve(10) gets 8 + 4 = 12, while reserve(13)
    // gets 13 because 12 is too small. resize(10) takes exactly 10, and smaller requests keep the
    // array.
    const Case cases[] = {
        {"reserve(10)", [](vector<Tracked>& v) { v.reserve(10); }, 12, 8},
        {"resize(10)", [](vector<Tracked>& v) { v.resize(10); }, 10, 10},
        {"reserve(5)", [](vector<Tracked>& v) { v.reserve(5); }, 8, 8},
        {"resize(3)", [](vector<Tracked>& v) { v.resize(3); }, 8, 3},
        {"resize(0)", [](vector<Tracked>& v) { v.resize(0); }, 8, 0},
        {"reserve(13)", [](vector<Tracked>& v) { v.reserve(13); }, 13, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vector<Tracked> v;
        v.resize(8);
        ASSERT_EQ(v.capacity(), 8u);
        c.op(v);
        EXPECT_EQ(v.capacity(), c.capacity);
        EXPECT_EQ(v.size(), c.size);
        EXPECT_EQ(u32(Tracked::s_live), c.size);
    }
}

TEST_F(VectorTest, InsertAndRemoveShapes)
{
    // With spare capacity the tail shifts in place; without, it moves to a new array.
    for (u32 spare : {0u, 10u})
    {
        SCOPED_TRACE(spare);
        vector<Tracked> v;
        v.reserve(spare);
        fill(v, {1, 2});
        // With spare 0 the two items fill capacity 2, so three more need a new array. The result
        // is compared with a fresh begin(), since older iterators die with the old array.
        auto it = v.insert(v.begin() + 1, 3, Tracked(9));
        EXPECT_EQ(it, v.begin() + 1);
        EXPECT_EQ(values(v), (std::vector<int>{1, 9, 9, 9, 2}));
        v.insert(v.end(), 0, Tracked(7));
        v.insertAt(0, Tracked(0));
        EXPECT_EQ(values(v), (std::vector<int>{0, 1, 9, 9, 9, 2}));
    }

    vector<Tracked> v;
    fill(v, {1, 2, 3});
    // The last element fills the hole, so {1, 2, 3} becomes {3, 2} and order is lost. Removing the
    // last element itself moves nothing.
    v.removeAtUnordered(0);
    EXPECT_EQ(values(v), (std::vector<int>{3, 2}));
    v.removeAtUnordered(1);
    EXPECT_EQ(values(v), (std::vector<int>{3}));

    fill(v, {4, 5, 6, 7});
    // The vector holds 3, 4, 5, 6, 7 here. The range excludes its end, so 4 and 5 go and the
    // result points at the 6 behind them.
    auto next = v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(values(v), (std::vector<int>{3, 6, 7}));
    EXPECT_EQ(next->value(), 6);
    v.removeAt(0);
    EXPECT_EQ(values(v), (std::vector<int>{6, 7}));
    EXPECT_EQ(v.find(Tracked(7)), 1);
    EXPECT_EQ(v.find(Tracked(3)), -1);
    EXPECT_TRUE(v.pop_back());
    EXPECT_TRUE(v.pop_back());
    EXPECT_FALSE(v.pop_back());
}

// push_back and insert of a value that lives in the same vector, both when the
// array moves and when the tail shifts in place. The elements own heap blocks,
// so reading a freed or shifted source shows up under AddressSanitizer or as
// a wrong value.
TEST_F(VectorTest, InsertOfOwnElement)
{
    vector<Tracked> full;
    fill(full, {1, 2, 3, 4});
    full.resize(4); // capacity == size: the next insertion reallocates
    ASSERT_EQ(full.size(), full.capacity());
    full.push_back(full[0]);
    EXPECT_EQ(values(full), (std::vector<int>{1, 2, 3, 4, 1}));

    vector<Tracked> exact;
    fill(exact, {1, 2});
    // free() drops the array, so the second fill ends at capacity 2 exactly. The insertion then
    // reallocates while its source, the 6, sits in the old array.
    exact.free();
    fill(exact, {5, 6});
    ASSERT_EQ(exact.capacity(), 2u);
    exact.insert(exact.begin(), 2, exact[1]);
    EXPECT_EQ(values(exact), (std::vector<int>{6, 6, 5, 6}));

    vector<Tracked> roomy;
    roomy.reserve(10);
    fill(roomy, {1, 2, 3});
    roomy.insert(roomy.begin(), 2, roomy[0]); // source slot is shifted away
    EXPECT_EQ(values(roomy), (std::vector<int>{1, 1, 1, 2, 3}));

    vector<int> ints;
    ints.push_back(7);
    // Capacities run 1, 2, 3, so this call and the next both reallocate while their argument
    // refers into the old array.
    ints.push_back(ints[0]);
    ints.push_back(ints[1]);
    EXPECT_EQ(values(ints), (std::vector<int>{7, 7, 7}));

    vector<vector<int>> nested;
    nested.emplace_back().push_back(3);
    nested.push_back(nested[0]);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(values(nested[1]), (std::vector<int>{3}));
}

TEST_F(VectorTest, ConstructionsBalanceAcrossOperations)
{
    {
        vector<Tracked> a;
        fill(a, {1, 2, 3, 4, 5});
        a.emplace_back();
        a.insert(a.begin() + 2, 4, Tracked(8));
        a.erase(a.begin());
        a.removeAt(1);
        a.removeAtUnordered(0);
        a.resize(20);
        a.resize(4);
        a.reserve(40);
        a.pop_back();
        EXPECT_EQ(u32(Tracked::s_live), a.size());

        vector<Tracked> b(a);
        EXPECT_EQ(values(b), values(a));
        vector<Tracked> small;
        small.push_back(Tracked(1));
        small = a; // grows: new array of a's capacity
        EXPECT_EQ(small.capacity(), a.capacity());
        b.push_back(Tracked(3));
        a = b; // fits: rebuilt in place
        EXPECT_EQ(values(a), values(b));
        // Self-assignment must not destroy the elements it is about to copy.
        a = a;
        EXPECT_EQ(values(a), values(b));

        vector<Tracked> moved(std::move(b));
        EXPECT_TRUE(b.empty());
        moved.swap(small);
        EXPECT_EQ(u32(Tracked::s_live), a.size() + moved.size() + small.size());
        // clear() destroys the elements but keeps the array; free() below gives up both.
        small.clear();
        EXPECT_EQ(small.size(), 0u);
        EXPECT_GT(small.capacity(), 0u);
        moved.free();
        EXPECT_EQ(moved.capacity(), 0u);
        EXPECT_EQ(moved.data(), nullptr);
        EXPECT_EQ(u32(Tracked::s_live), a.size());
    }
    EXPECT_EQ(Tracked::s_live, 0);
}

TEST_F(VectorTest, StorageComesFromEngineAllocator)
{
    AllocCounter counter;
    {
        vector<Tracked> v;
        // Each growth allocates a new array and frees the old one, so seven allocations leave six
        // freed and one for the destructor.
        fill(v, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // capacities 1,2,3,4,6,9,13
        EXPECT_EQ(AllocCounter::allocs(), 7u);
        EXPECT_EQ(AllocCounter::lastCategory(), QAN::MemoryId::mId_Unknown);
        EXPECT_EQ(AllocCounter::frees(), 6u);
    }
    EXPECT_EQ(AllocCounter::frees(), 7u);
}

TEST_F(VectorTest, LoadInPlaceStorageIsNeverFreed)
{
    // Raw aligned bytes: no Tracked lives here until setLoadInPlace constructs four.
    alignas(Tracked) unsigned char block[4 * sizeof(Tracked)];
    Tracked* slots = reinterpret_cast<Tracked*>(block);
    {
        AllocCounter counter;
        {
            vector<Tracked> v;
            fill(v, {1, 2}); // two heap arrays, the first freed
            v.setLoadInPlace(block, 4);
            EXPECT_TRUE(v.isLoadInPlace());
            EXPECT_EQ(v.data(), slots);
            EXPECT_EQ(v.size(), 4u);
            EXPECT_EQ(v.capacity(), 4u);
            EXPECT_EQ(Tracked::s_live, 4); // heap elements gone, four slots constructed
            EXPECT_EQ(AllocCounter::frees(), 2u);
            v[3] = Tracked(5);
        }
        // Destruction touched neither the block nor its elements.
        EXPECT_EQ(AllocCounter::frees(), 2u);
        EXPECT_EQ(Tracked::s_live, 4);
        EXPECT_EQ(slots[3].value(), 5);
        // The vector left these elements alive, so the test ends their lives; otherwise TearDown
        // would count four.
        for (u32 i = 0; i < 4; ++i)
            slots[i].~Tracked();
    }
    {
        AllocCounter counter;
        {
            vector<Tracked> v;
            v.setLoadInPlace(block, 4);
            v.pop_back();
            v.push_back(Tracked(6)); // fits in the block
            EXPECT_EQ(v.data(), slots);
            EXPECT_EQ(AllocCounter::allocs(), 0u);
            // Moving out also destroys the elements in the block, so the count reaches 0 below
            // without explicit destructor calls.
            v.push_back(Tracked(7)); // outgrows it: the elements move to the heap
            EXPECT_FALSE(v.isLoadInPlace());
            EXPECT_NE(v.data(), slots);
            EXPECT_EQ(values(v), (std::vector<int>{0, 0, 0, 6, 7}));
            EXPECT_EQ(AllocCounter::allocs(), 1u);
            EXPECT_EQ(AllocCounter::frees(), 0u);
        }
        EXPECT_EQ(AllocCounter::frees(), 1u);
        EXPECT_EQ(Tracked::s_live, 0);
    }
    {
        AllocCounter counter;
        {
            vector<Tracked> v;
            v.setLoadInPlace(block, 4);
            vector<Tracked> other;
            other.swap(v); // the flag travels with the block
            EXPECT_TRUE(other.isLoadInPlace());
            EXPECT_FALSE(v.isLoadInPlace());
            other.free(); // forgets the block
            EXPECT_TRUE(other.empty());
            EXPECT_FALSE(other.isLoadInPlace());
            // Even an empty null block sets the flag; the next push_back allocates from the heap
            // and clears it.
            v.setLoadInPlace(nullptr, 0);
            EXPECT_TRUE(v.isLoadInPlace());
            v.push_back(Tracked(1));
            EXPECT_FALSE(v.isLoadInPlace());
        }
        EXPECT_EQ(AllocCounter::allocs(), 1u);
        EXPECT_EQ(AllocCounter::frees(), 1u);
        EXPECT_EQ(Tracked::s_live, 4);
        for (u32 i = 0; i < 4; ++i)
            slots[i].~Tracked();
    }
}

TEST(VectorDeathTest, FailedAllocationAbortsWithMessage)
{
    // This style starts the test binary again for the child instead of going on from a fork.
    // Allocations are made to fail only in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first push_back asks for capacity 1, hence the 4 bytes of one int in the message.
    EXPECT_DEATH(
        {
            AllocCounter counter;
            AllocCounter::failAllocations(true);
            vector<int> v;
            v.push_back(1);
        },
        "cannot allocate 4 bytes in category 1");
}

} // namespace
