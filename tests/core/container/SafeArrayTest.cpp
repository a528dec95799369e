/*
 * Covers three array containers: a growable one, one of fixed capacity and one that keeps keys
 * beside values. The growable array gets most of the attention, with checks on when it allocates,
 * when a single element sits inside the object itself, and how its search uses a remembered index.
 * Addresses and allocation counts are used where the contents alone would not show the difference.
 */
#include "ContainerTestSupport.h"
#include "core/Log.h"
#include "core/container/FixedArray.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using QAN::FixedArray;
using QAN::KeyArray;
using QAN::SafeArray;
using QKTest::AllocCounter;

template <typename A>
std::vector<int> values(const A& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// True when the element pointer falls within the array object's own bytes, which means that no
// separate buffer is in use. A null pointer gives false.
template <typename A>
bool usesStorageInside(const A& a)
{
    auto p = reinterpret_cast<const unsigned char*>(a.data());
    auto self = reinterpret_cast<const unsigned char*>(&a);
    return p >= self && p < self + sizeof(a);
}

TEST(SafeArray, CapacityFollowsGranularityThenDoubles)
{
    struct Step
    {
        u32 pushes;
        u32 capacity;
    };
    // The pushes are running totals. The ninth element takes the capacity from 8 to 16, the
    // seventeenth to 32 and the thirty-third to 64.
    const Step steps[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};
    SafeArray<int> a;
    EXPECT_EQ(a.capacity(), 0u);
    u32 pushed = 0;
    for (const Step& s : steps)
    {
        while (pushed < s.pushes)
            a.push_back(int(pushed++));
        EXPECT_EQ(a.capacity(), s.capacity) << "after " << s.pushes;
    }
    for (u32 i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], int(i));

    // The second template argument sets the first capacity: 3 here in place of the default 8.
    SafeArray<int, 3> coarse;
    coarse.push_back(1);
    EXPECT_EQ(coarse.capacity(), 3u);
}

TEST(SafeArray, CopiesAllocateExactlyAndOneElementUsesStaticBuffer)
{
    SafeArray<int> source;
    source.push_back(42);
    // Created after source has its buffer and destroyed before source, so that buffer appears in
    // neither count.
    AllocCounter counter;
    {
        SafeArray<int> copy(source);
        EXPECT_EQ(copy.capacity(), 1u);
        EXPECT_TRUE(usesStorageInside(copy));
        EXPECT_EQ(copy[0], 42);
        SafeArray<int> assigned;
        assigned = source;
        EXPECT_TRUE(usesStorageInside(assigned));
    }
    EXPECT_EQ(AllocCounter::allocs(), 0u);
    EXPECT_EQ(AllocCounter::frees(), 0u);

    // These fit in the capacity of 8 that source already has, so they allocate nothing.
    source.push_back(43);
    source.push_back(44);
    {
        SafeArray<int, 8, QAN::MemoryId::mId_SafeArrayCache> cache;
        cache.push_back(1);
        EXPECT_EQ(AllocCounter::lastCategory(), QAN::MemoryId::mId_SafeArrayCache);
        // Three elements get a capacity of exactly 3, without rounding up to 8, and use the
        // default category instead of the cache's.
        SafeArray<int> copy(source);
        EXPECT_EQ(AllocCounter::lastCategory(), QAN::MemoryId::mId_SafeArray);
        EXPECT_EQ(copy.capacity(), 3u);
        EXPECT_EQ(values(copy), (std::vector<int>{42, 43, 44}));
        copy = copy;
        EXPECT_EQ(values(copy), (std::vector<int>{42, 43, 44}));
        SafeArray<int> empty;
        // Assigning an empty array gives the buffer back instead of keeping it for reuse.
        copy = empty;
        EXPECT_EQ(copy.capacity(), 0u);
        EXPECT_EQ(copy.data(), nullptr);
    }
    EXPECT_EQ(AllocCounter::frees(), AllocCounter::allocs());
}

TEST(SafeArray, CapacitySizeAndErase)
{
    SafeArray<int> a;
    for (int i = 0; i < 6; ++i)
        a.push_back(i);
    a.setCapacity(4); // below the size: the tail goes
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3}));
    // The last element fills the gap, so 0, 1, 2, 3 becomes 3, 1, 2. Keeping the order shifts the
    // rest down instead.
    a.eraseNoOrder(0);
    EXPECT_EQ(values(a), (std::vector<int>{3, 1, 2}));
    a.eraseKeepOrder(0);
    EXPECT_EQ(values(a), (std::vector<int>{1, 2}));
    // Index 1 is the last element here, so there is nothing to move into its place.
    a.eraseNoOrder(1);
    EXPECT_EQ(values(a), (std::vector<int>{1}));
    a.setCapacity(1);
    EXPECT_TRUE(usesStorageInside(a));
    EXPECT_EQ(a[0], 1);
    a.push_back(a[0]); // the source lives in the buffer being replaced
    EXPECT_EQ(values(a), (std::vector<int>{1, 1}));
    a.pop_back();
    EXPECT_EQ(a.back(), 1);

    // resize takes exactly the requested capacity. The smaller resize, the smaller reserve and
    // clear then leave it at 10, and only setCapacity(0) gives the buffer up.
    a.resize(10);
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(a.size(), 10u);
    a.resizeNoConstructor(2);
    EXPECT_EQ(a.capacity(), 10u);
    a.reserve(5);
    EXPECT_EQ(a.capacity(), 10u);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), 10u);
    a.setCapacity(0);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(SafeArray, FindRemembersLastIndex)
{
    SafeArray<int> a;
    a.push_back(7);
    a.push_back(5);
    EXPECT_EQ(a.find(5), 1);
    a[0] = 5;
    EXPECT_EQ(a.find(5), 1); // answered from the remembered index, not the scan
    a[1] = 9;
    EXPECT_EQ(a.find(5), 0); // remembered slot changed: scan from the start
    EXPECT_EQ(a.find(4), -1);
    a.clear();
    EXPECT_EQ(a.find(5), -1); // remembered index beyond the size

    SafeArray<float> f;
    f.push_back(0.0f);
    // The two zeros are equal as floats, but their sign bits differ.
    EXPECT_EQ(f.find(-0.0f), -1); // 32-bit elements compare as bit patterns
    EXPECT_EQ(f.find(0.0f), 0);

    // Eight bytes wide, so it covers elements outside the 32-bit comparison and supplies its own
    // operator==.
    struct Wide
    {
        u64 v;
        bool operator==(const Wide& o) const { return v == o.v; }
    };
    SafeArray<Wide> w;
    w.push_back(Wide{1});
    w.push_back(Wide{2});
    EXPECT_EQ(w.find(Wide{2}), 1);
}

TEST(FixedArray, PushEraseAndBounds)
{
    FixedArray<int, 3> a;
    EXPECT_EQ(a.capacity(), 3u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(a.push_back(i));
    EXPECT_TRUE(a.full());
    {
        QAN::LogSilencer silencer;
        EXPECT_FALSE(a.push_back(4));
        // With three elements the valid indices are 0 to 2, so 3 is refused. Each refused call
        // logs once, which gives the count of 2.
        EXPECT_FALSE(a.eraseKeepOrder(3));
        EXPECT_EQ(silencer.count(), 2u);
    }
    EXPECT_TRUE(a.eraseKeepOrder(0));
    EXPECT_EQ(values(a), (std::vector<int>{2, 3}));
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.push_back(5));
    EXPECT_EQ(values(a), (std::vector<int>{5}));
}

TEST(KeyArray, KeysAndValuesStayPaired)
{
    KeyArray<int> k;
    EXPECT_EQ(k.setNewValue(100, 1), 1);
    k.setNewValue(200, 2);
    k.setNewValue(300, 3);
    k.setNewValue(400, 4);
    EXPECT_EQ(k.find(300), 2);
    EXPECT_EQ(k.getAt(2), 3);
    EXPECT_EQ(k.find(999), -1);

    // The new pair goes to index 4, while find still answers index 1 with the old value 2.
    EXPECT_EQ(k.setNewValue(200, 20), 20); // appended, not replaced
    EXPECT_EQ(k.size(), 5u);
    EXPECT_EQ(k.getAt(u32(k.find(200))), 2) << "find answers the first entry";
    EXPECT_EQ(k.getKeyAt(4), 200u);
    EXPECT_EQ(k.getAt(4), 20);
    k.eraseAtNoOrder(4);

    // Leaves 200, 300, 400. The absent key 999 then changes nothing.
    k.erase(100); // keeps order
    k.erase(999);
    EXPECT_EQ(k.getKeyAt(0), 200u);
    EXPECT_EQ(k.getAt(1), 3);
    // 400 takes the place of 200, giving 400, 300; its value 4 must move along with it.
    k.eraseAtNoOrder(0); // last entry moves in
    EXPECT_EQ(k.getKeyAt(0), 400u);
    EXPECT_EQ(k.getAt(0), 4);
    EXPECT_EQ(k.getAt(u32(k.find(300))), 3);
    EXPECT_EQ(k.size(), 2u);

    k.reserve(1); // never below the size
    k.reserve(50);
    EXPECT_EQ(k.getAt(u32(k.find(400))), 4);
    k.clear();
    EXPECT_TRUE(k.empty());
    EXPECT_EQ(k.find(400), -1);
}

} // namespace
