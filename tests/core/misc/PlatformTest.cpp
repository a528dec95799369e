/*
 * Checks the platform table through the Platform class and through the raw getPlatformsInfo
 * pointer. Rows lie in id order, so index and id agree for known platforms, and an extra marker
 * row behind the last one serves as the answer for unknown ids.
 */
#include "core/misc/Platform.h"
#include "core/misc/PlatformDef.h"

#include "core/strings/String8.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(Platform, CurrentIsWii)
{
    const Platform p = Platform::current();
    EXPECT_EQ(p.getId(), Platform::WII);
    EXPECT_EQ(p.getIndex(), 5u);
    EXPECT_STREQ(p.getString().cStr(), "WII");
    EXPECT_TRUE(p == Platform::WII);
    EXPECT_FALSE(p == Platform::WIIU);
}

TEST(Platform, EveryRowFoundByIdWithItsName)
{
    // Listed in id order; a new platform id needs its name at the same place here.
    const char* names[] = {"PC", "X360", "PS3", "ORBIS", "CTR", "WII", "EMUWII", "VITA", "WIIU", "IPAD", "DURANGO"};
    for (u32 i = 0; i < Platform::COUNT; ++i)
    {
        const Platform p = Platform::find(static_cast<Platform::Id>(i));
        EXPECT_EQ(p.getIndex(), i);
        EXPECT_EQ(static_cast<u32>(p.getId()), i);
        EXPECT_STREQ(p.getString().cStr(), names[i]);
    }
    EXPECT_EQ(Platform(Platform::DURANGO).getIndex(), 10u);
}

TEST(Platform, TableEndsWithMarker)
{
    const PlatformDef* table = nullptr;
    u32 count = 0;
    getPlatformsInfo(&table, &count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 11u);
    // The count leaves the marker out, so table[count] is still a readable row.
    EXPECT_EQ(table[count].id, Platform::InvalidPlatformValue);
    EXPECT_EQ(table[count].str.getLen(), 0u);

    const PlatformDef* again = nullptr;
    getPlatformsInfo(&again, nullptr); // built once; null outputs are skipped
    EXPECT_EQ(again, table);
    getPlatformsInfo(nullptr, nullptr);
}

TEST(Platform, UnknownIdHasNoRow)
{
    // COUNT is the first id past the last row, 42 lies far beyond it, and the third is the
    // marker's own id, which must not be found as a platform.
    const Platform::Id unknown[] = {Platform::COUNT, static_cast<Platform::Id>(42), Platform::InvalidPlatformValue};
    for (Platform::Id id : unknown)
    {
        EXPECT_EQ(findPlatform(id), Platform::InvalidIndex) << id;
        // Answers the end marker rather than reading outside the table.
        const Platform p(id);
        EXPECT_EQ(p.getId(), Platform::InvalidPlatformValue);
        EXPECT_TRUE(p.getString().isEmpty());
    }
}
