/*
 * Compares the memory copy and fill routines with the standard memcpy and memset, over lengths 0
 * to 200 and 32 offsets within aligned buffers. Two buffers start with the same pattern, one goes
 * through each routine, and the whole buffers are compared, so a stray write on either side of the
 * range shows up as well.
 */
#include "core/misc/MemoryPrimitives.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr u32 MaxLength = 200;
constexpr u32 Alignments = 32;
// Room for the longest copy at the largest offset, plus guard bytes that must
// stay untouched behind it.
constexpr u32 BufferSize = MaxLength + Alignments + 16;

// The step 7 is odd, so values repeat only after 256 bytes. BufferSize is 248, so no two bytes of
// a buffer are equal and a shifted copy can't match by chance.
void fillPattern(u8* p, u32 n, u8 seed)
{
    for (u32 i = 0; i < n; ++i)
        p[i] = static_cast<u8>(seed + i * 7);
}

} // namespace

TEST(MemoryPrimitives, CopyMatchesMemcpyForEveryLengthAndAlignment)
{
    alignas(32) u8 src[BufferSize];
    alignas(32) u8 got[BufferSize];
    alignas(32) u8 want[BufferSize];
    fillPattern(src, BufferSize, 1);
    for (u32 n = 0; n <= MaxLength; ++n)
        for (u32 so = 0; so < Alignments; ++so)
            for (u32 d = 0; d < Alignments; ++d)
            {
                // Both buffers are refilled each round, so earlier writes can't hide a missing
                // one.
                fillPattern(got, BufferSize, 0x80);
                fillPattern(want, BufferSize, 0x80);
                WII_memcpy(got + d, src + so, n);
                std::memcpy(want + d, src + so, n);
                ASSERT_EQ(std::memcmp(got, want, BufferSize), 0) << "n " << n << " src+" << so << " dst+" << d;
            }
}

TEST(MemoryPrimitives, FillMatchesMemsetForEveryLengthAndAlignment)
{
    alignas(32) u8 got[BufferSize];
    alignas(32) u8 want[BufferSize];
    // 0 takes the block-zero path on the console; 0x1A5 checks that only the
    // low byte is used.
    const int values[] = {0, 0xA5, 0x1A5, -1};
    for (int v : values)
        for (u32 n = 0; n <= MaxLength; ++n)
            for (u32 d = 0; d < Alignments; ++d)
            {
                fillPattern(got, BufferSize, 3);
                fillPattern(want, BufferSize, 3);
                WII_memset(got + d, v, n);
                std::memset(want + d, v, n);
                ASSERT_EQ(std::memcmp(got, want, BufferSize), 0) << "value " << v << " n " << n << " dst+" << d;
            }
}

TEST(MemoryPrimitives, EmptyRangeTouchesNothing)
{
    // With length 0 the pointers must not be touched, not even null ones.
    WII_memcpy(nullptr, nullptr, 0);
    WII_memset(nullptr, 0x55, 0);
    u8 b = 9;
    QAN_Memcpy(&b, nullptr, 0);
    QAN_MemSet(&b, 0, 0);
    EXPECT_EQ(b, 9);
    const u8 src[3] = {1, 2, 3};
    u8 dst[3] = {};
    QAN_Memcpy(dst, src, 3);
    // Only the first of the three copied bytes changes: 1, 2, 3 becomes 7, 2, 3.
    QAN_MemSet(dst, 7, 1);
    EXPECT_EQ(dst[0], 7);
    EXPECT_EQ(dst[2], 3);
}
