/*
 * Checks the hit test and the binary form of a widget's collision box. The first test sets a
 * centre and size and probes points on and around the edges; the second writes a default-sized box
 * to memory, edits the bytes and reads them into a fresh box.
 */
#include "QK/gameplay/components/UI/UIWidgetCollisionBox.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/vec3d.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;

TEST(UIWidgetCollisionBox, BoundsAreInclusiveAndOnlyThePointIsScaled)
{
    struct Row
    {
        const char* name;
        f32 width;
        Vec2d point;
        f32 factor;
        bool inside;
    };
    // Centre (10, 20), height 10.
    const Row rows[] = {
        {"on the right edge", 4.0f, Vec2d(12.0f, 20.0f), 1.0f, true},
        {"on the top edge corner", 4.0f, Vec2d(8.0f, 25.0f), 1.0f, true},
        {"just past the edge", 4.0f, Vec2d(12.01f, 20.0f), 1.0f, false},
        {"width 0, on the centre line", 0.0f, Vec2d(10.0f, 17.0f), 1.0f, true},
        {"width 0, beside it", 0.0f, Vec2d(10.001f, 20.0f), 1.0f, false},
        {"factor 2 scales the point", 4.0f, Vec2d(5.5f, 10.0f), 2.0f, true},
        {"factor 2 leaves the size", 4.0f, Vec2d(6.5f, 10.0f), 2.0f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        UIWidgetCollisionBox box;
        // A non-zero offset shows two things: setSize leaves it alone, and contains ignores it,
        // since a box shifted by 3 would miss the point at x 8.
        box.m_centerOffsetX = 3.0f;
        box.setSize(Vec2d(10.0f, 20.0f), row.width, 10.0f);
        EXPECT_EQ(box.m_centerOffsetX, 3.0f) << "offsets kept";
        EXPECT_EQ(box.contains(row.point, row.factor), row.inside);
        const Vec2d flat(row.point.m_x, row.point.m_y);
        // Both calls leave the factor out, so they are compared with each other and not with the
        // row's result.
        EXPECT_EQ(box.contains(Vec3d(flat.m_x, flat.m_y, 5.0f)), box.contains(flat)) << "z plays no part";
    }
}

TEST(UIWidgetCollisionBox, SerialisesFourBigEndianFloatsInOrder)
{
    std::vector<u8> written;
    {
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        UIWidgetCollisionBox box;
        // A centre unlike any other value here would show up in the bytes if it were written.
        box.m_center = Vec2d(7.0f, 8.0f);
        box.SerializeImpl(&writer, 0);
        // The bytes are copied out because the archive ends with this block.
        written.assign(archive.getData(), archive.getData() + archive.getSize());
    }
    // The stream's data-version word, then the box's four fields.
    ASSERT_EQ(written.size(), 20u);
    const std::vector<u8> fields(written.begin() + 4, written.end());
    // 0x42C80000 is 100.0f with its highest byte first.
    const std::vector<u8> expected = {0x42, 0xC8, 0, 0, 0x42, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fields, expected) << "width 100, height 100, offsets 0; the centre is not stored";

    std::vector<u8> changed = written;
    // The 4 skips the version word, and 8 and 12 are the third and fourth floats. Setting the
    // leading bytes is enough as the rest are zero: 0x3F800000 is 1.0 and 0xC0000000 is -2.0.
    changed[4 + 8] = 0x3F;
    changed[4 + 9] = 0x80; // offset x 1.0
    changed[4 + 12] = 0xC0; // offset y -2.0
    ArchiveMemory input(changed.data(), u32(changed.size()));
    CSerializerObjectBinary reader;
    reader.Init(&input, 0);
    UIWidgetCollisionBox read;
    read.SerializeImpl(&reader, 0);
    EXPECT_EQ(read.m_width, 100.0f);
    EXPECT_EQ(read.m_height, 100.0f);
    EXPECT_EQ(read.m_centerOffsetX, 1.0f);
    EXPECT_EQ(read.m_centerOffsetY, -2.0f);
}

} // namespace
