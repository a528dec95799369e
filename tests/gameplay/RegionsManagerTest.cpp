// Regions grouped by depth range, and their unordered removal.

#include "gameplay/Managers/RegionsManager.h"
#include "gameplay/Managers/WaypointsManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

// Lists the references in stored order, so the tests can see where a removal moved them.
std::vector<u32> regionRefs(const RegionsManager& regions, u32 entry)
{
    std::vector<u32> refs;
    for (const RegionsManager::RegionData& region : regions.getDepthRangeAt(entry).m_regions)
        refs.push_back(region.m_ref.getValue());
    return refs;
}

TEST(RegionsManager, DepthsThatRoundAlikeShareAnEntry)
{
    struct Case
    {
        f32 z;
        u32 entry;
    };
    // floor(z + 0.5): 1.2 and 0.8 give 1; 1.5 gives 2; -0.5 gives 0.
    const Case cases[] = {{1.2f, 0}, {0.8f, 0}, {1.5f, 1}, {-0.5f, 2}, {0.49f, 2}};
    RegionsManager regions;
    // References run from 1 to 5 in row order, so entry 0 holds 1 and 2, and entry 2 holds 4 and
    // 5.
    u32 ref = 1;
    for (const Case& c : cases)
        regions.addRegion(ObjectRef(ref++), StringID("water"), DepthRange(c.z));
    ASSERT_EQ(regions.getDepthRangeCount(), 3u);
    EXPECT_EQ(regions.getDepthRangeAt(0).m_depthRange.getReferenceDepth(), 1.f);
    EXPECT_EQ(regions.getDepthRangeAt(1).m_depthRange.getReferenceDepth(), 2.f);
    EXPECT_EQ(regions.getDepthRangeAt(2).m_depthRange.getReferenceDepth(), 0.f);
    EXPECT_EQ(regionRefs(regions, 0), (std::vector<u32>{1, 2}));
    EXPECT_EQ(regionRefs(regions, 2), (std::vector<u32>{4, 5}));
    EXPECT_EQ(regions.getDepthRangeAt(0).m_regions[1].m_id, StringID("water"));
}

TEST(RegionsManager, RemovalTakesTheFirstRegistrationAndMovesTheLastIntoItsPlace)
{
    RegionsManager regions;
    for (u32 ref : {1u, 2u, 3u})
        regions.addRegion(ObjectRef(ref), StringID("r"), DepthRange(0.f));
    // Actor 1 is now registered twice, in two different depth ranges.
    regions.addRegion(ObjectRef(1), StringID("r"), DepthRange(4.f));

    // Only one registration goes per call. In {1, 2, 3} the last element, 3, takes the freed first
    // place, giving {3, 2}.
    regions.removeRegion(ObjectRef(1));
    EXPECT_EQ(regionRefs(regions, 0), (std::vector<u32>{3, 2}));
    // The registration in the second range stays.
    EXPECT_EQ(regionRefs(regions, 1), (std::vector<u32>{1}));
    // The first range no longer holds actor 1, so this call reaches the second range and empties
    // it.
    regions.removeRegion(ObjectRef(1));
    EXPECT_TRUE(regionRefs(regions, 1).empty());
    // Empty entries stay; an unknown actor changes nothing.
    regions.removeRegion(ObjectRef(99));
    EXPECT_EQ(regions.getDepthRangeCount(), 2u);
    EXPECT_EQ(regionRefs(regions, 0), (std::vector<u32>{3, 2}));
}

} // namespace
