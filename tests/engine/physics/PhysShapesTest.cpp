/*
 * Checks the geometry that collision shapes derive from their points, the boxes they cover while
 * moving, and their cooked form. Most expected values follow by hand from small shapes such as a
 * box of half sizes 2 and 1 or a 3-4-5 segment. The derived edges, normals and distances depend on
 * a build step, run by setExtent, by buildEdges or by loading, so the tests also look at what
 * happens when that step is skipped or its results are absent from the data. Bounding boxes are
 * asked for with a previous and a current position, and have to cover both.
 */
#include "engine/physics/PhysShapes.h"

#include "engine/physics/PhysCollidable.h"

#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/CookedHex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;

// Lengths go through the reciprocal-square-root estimate plus one Newton
// step, so they are close to, not exactly, the true value.
constexpr f32 kLengthTolerance = 1e-5f;

// A tolerance of 0 asks for exactly equal components.
void expectVec(const Vec2d& v, f32 x, f32 y, f32 tolerance = 1e-6f)
{
    EXPECT_NEAR(v.m_x, x, tolerance);
    EXPECT_NEAR(v.m_y, y, tolerance);
}

TEST(PhysShapesTest, BoxOfExtentTwoByOne)
{
    PhysShapeBox box;
    box.setExtent(Vec2d(2.f, 1.f));
    ASSERT_EQ(box.m_points.size(), 4u);
    // The corners start at the lower left and go up the left side first. Entry i of the normals
    // and lengths belongs to the edge from corner i to the next one: edge 0 runs from (-2, -1) to
    // (-2, 1), so it is 2 long and faces (-1, 0). Edge 3 closes the outline back to corner 0.
    const f32 points[4][2] = {{-2, -1}, {-2, 1}, {2, 1}, {2, -1}};
    const f32 normals[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    const f32 lengths[4] = {2, 4, 2, 4};
    for (u32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        expectVec(box.m_points[i], points[i][0], points[i][1], 0.f);
        expectVec(box.m_normals[i], normals[i][0], normals[i][1], kLengthTolerance);
        EXPECT_NEAR(box.m_distances[i], lengths[i], lengths[i] * kLengthTolerance);
    }
    expectVec(box.m_center, 0.f, 0.f, 0.f);
    EXPECT_TRUE(box.isValid());

    // The current extent rebuilds nothing.
    box.m_points[0] = Vec2d(9.f, 9.f);
    box.setExtent(Vec2d(2.f, 1.f));
    // A rebuild would have put (-2, -1) back here.
    expectVec(box.m_points[0], 9.f, 9.f, 0.f);
}

TEST(PhysShapesTest, PolygonEdgesValidityAndDegenerateEdges)
{
    PhysShapePolygon polygon;
    polygon.m_points.push_back(Vec2d(0.f, 0.f));
    EXPECT_FALSE(polygon.isValid());
    polygon.m_points.push_back(Vec2d(3.f, 4.f));
    polygon.buildEdges();
    EXPECT_TRUE(polygon.isValid());
    ASSERT_EQ(polygon.m_edges.size(), 2u); // there and back
    EXPECT_NEAR(polygon.m_distances[0], 5.f, 5.f * kLengthTolerance);
    // The way back from (3, 4) to the origin is (-3, -4) divided by its length 5.
    expectVec(polygon.m_edges[1], -0.6f, -0.8f, kLengthTolerance);
    expectVec(polygon.m_center, 1.5f, 2.f);

    // A repeated point gives a zero edge without disturbing the others.
    polygon.m_points.insertAt(1, Vec2d(0.f, 0.f));
    polygon.buildEdges();
    expectVec(polygon.m_edges[0], 0.f, 0.f, 0.f);
    // Exactly zero, since a length of zero has no direction to normalize. The 3-4-5 edge has moved
    // from index 0 to index 1 because of the inserted point.
    EXPECT_EQ(polygon.m_distances[0], 0.f);
    EXPECT_NEAR(polygon.m_distances[1], 5.f, 5.f * kLengthTolerance);

    PhysShapeCircle circle;
    EXPECT_FALSE(circle.isValid());
    circle.m_radius = 0.5f;
    EXPECT_TRUE(circle.isValid());
}

TEST(PhysShapesTest, MovingBoxes)
{
    PhysShapeCircle circle;
    circle.m_radius = 1.f;
    AABB box;
    circle.calculateAABB(Vec2d(0.f, 0.f), Vec2d(4.f, -2.f), 1.f, box);
    // The x range is 0 - 1 to 4 + 1 and the y range -2 - 1 to 0 + 1. The angle of 1 does not
    // matter to a circle.
    expectVec(box.getMin(), -1.f, -3.f);
    expectVec(box.getMax(), 5.f, 1.f);

    // A box of extent (2, 1) turned a quarter turn covers (-1..1, -2..2)
    // around each position.
    PhysShapeBox shape;
    shape.setExtent(Vec2d(2.f, 1.f));
    const f32 quarter = 1.5707964f;
    shape.calculateAABB(Vec2d(10.f, 0.f), Vec2d(10.f, 0.f), quarter, box);
    // The wider tolerance leaves room for a cosine of the rounded quarter turn that is not exactly
    // zero.
    expectVec(box.getMin(), 9.f, -2.f, 1e-3f);
    expectVec(box.getMax(), 11.f, 2.f, 1e-3f);
    shape.calculateAABB(Vec2d(10.f, 0.f), Vec2d(0.f, 5.f), 0.f, box);
    // Unturned, the box covers (8..12, -1..1) around one position and (-2..2, 4..6) around the
    // other; the result is the union of the two.
    expectVec(box.getMin(), -2.f, -1.f);
    expectVec(box.getMax(), 12.f, 6.f);

    PhysShapePolygon empty;
    empty.calculateAABB(Vec2d(1.f, 2.f), Vec2d(3.f, 0.f), 0.f, box);
    // With no points to add, the box spans just the two positions, sorted per axis: x from 1 to 3,
    // y from 0 to 2.
    expectVec(box.getMin(), 1.f, 0.f);
    expectVec(box.getMax(), 3.f, 2.f);

    // A polygon away from its origin covers its points only.
    PhysShapePolygon offset;
    offset.m_points.push_back(Vec2d(1.f, 1.f));
    offset.m_points.push_back(Vec2d(2.f, 1.f));
    offset.m_points.push_back(Vec2d(2.f, 3.f));
    offset.calculateAABB(Vec2d(10.f, 0.f), Vec2d(10.f, 0.f), 0.f, box);
    // The points span (1..2, 1..3) and shift by 10 in x. Had the position itself been included,
    // the minimum would be (10, 0).
    expectVec(box.getMin(), 11.f, 1.f);
    expectVec(box.getMax(), 12.f, 3.f);

    // A collidable asked for a new box takes it from its shape, once.
    PhysCollidable collidable;
    collidable.m_sweep.m_shape = &circle;
    collidable.m_sweep.m_pos = Vec2d(2.f, 2.f);
    collidable.m_sweep.m_prevPos = Vec2d(2.f, 2.f);
    collidable.updateAABB();
    // The request flag is still clear, so the box keeps its initial value although the shape and
    // positions are set.
    EXPECT_EQ(collidable.m_aabb.getMax(), Vec2d(0.f, 0.f));
    collidable.m_recomputeAABB = 1;
    collidable.updateAABB();
    // The circle still has radius 1 from above, so around (2, 2) it covers 1 to 3 on both axes.
    expectVec(collidable.m_aabb.getMin(), 1.f, 1.f);
    expectVec(collidable.m_aabb.getMax(), 3.f, 3.f);
    EXPECT_EQ(collidable.m_recomputeAABB, 0u);
}

TEST(PhysShapesTest, PolylineShapes)
{
    PolyLine line;
    line.m_edgeData.addPoint(Vec2d(0.f, 0.f), -1);
    line.m_edgeData.addPoint(Vec2d(4.f, 2.f), -1);
    // The box compared below is computed here from the points, so it has to run after they are
    // added.
    line.executeRecomputeData();

    PhysShapePolyline shape;
    EXPECT_FALSE(shape.isValid());
    shape.setPolyline(&line);
    EXPECT_TRUE(shape.isValid());
    AABB box;
    // Positions and angle play no part.
    shape.calculateAABB(Vec2d(100.f, 100.f), Vec2d(-5.f, 0.f), 1.f, box);
    EXPECT_EQ(box, line.m_aabb);

    PhysShapeMovingPolyline moving(&line);
    EXPECT_TRUE(moving.isValid());
    EXPECT_EQ(moving.m_moved, 0);
    // The constructor has already copied the two points, which gives the shape a previous outline
    // before the first move.
    EXPECT_EQ(moving.m_prevPoly.getPosCount(), 2u);
    line.m_edgeData.setPosAt(Vec2d(-3.f, 5.f), 1);
    line.executeRecomputeData();
    // The box covers where the polyline was and where it is.
    moving.calculateAABB(Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), 0.f, box);
    // The copy still holds (0, 0) and (4, 2) while the line now holds (0, 0) and (-3, 5), so x
    // runs from -3 to 4 and y from 0 to 5.
    expectVec(box.getMin(), -3.f, 0.f);
    expectVec(box.getMax(), 4.f, 5.f);
    // Not marked as moved: the copy stays as it was.
    moving.sync();
    EXPECT_EQ(moving.m_prevPoly.getEdgeAt(1).m_pos, Vec2d(4.f, 2.f));
    moving.m_moved = 1;
    moving.sync();
    EXPECT_EQ(moving.m_prevPoly.getEdgeAt(1).m_pos, Vec2d(-3.f, 5.f));
    // sync() also clears the mark, so another move has to set it again before the copy follows.
    EXPECT_EQ(moving.m_moved, 0);

    EXPECT_EQ(PhysShapePolyline::GetClassCRCStatic(), 0xF5A6E50Fu);
    EXPECT_EQ(PhysShapeMovingPolyline::GetClassCRCStatic(), 0x1277923Cu);
    EXPECT_TRUE(moving.IsClassCRC(PhysShapePolyline::GetClassCRCStatic()));
    EXPECT_TRUE(moving.IsClassCRC(PhysShape::GetClassCRCStatic()));
    EXPECT_FALSE(moving.IsClassCRC(PhysShapePolygon::GetClassCRCStatic()));

    // Nothing of a polyline shape is cooked: the owner links the polyline.
    for (PhysShape* cooked : {static_cast<PhysShape*>(&shape), static_cast<PhysShape*>(&moving)})
    {
        ArchiveMemory out(false);
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        cooked->Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        EXPECT_EQ(out.getSize(), 4u); // the data version alone
        IRTTIObject* made = cooked->CreateNewObject();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetObjectClassCRC(), cooked->GetObjectClassCRC());
        deleteCategory(made);
    }
}

TEST(PhysShapesTest, CookedBoxRoundTripsAndRebuildsMissingEdges)
{
    PhysShapeBox box;
    box.setExtent(Vec2d(2.f, 1.f));
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        box.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        ASSERT_FALSE(writer.hasError());
    }
    // Data version, 4 points, normals, edges and distances with their
    // counts, then the extent.
    EXPECT_EQ(out.getSize(), 4u + (4 + 32) * 3 + (4 + 16) + 8);

    PhysShapeBox back;
    ASSERT_TRUE(QANTest::readsWhole(out, back, CSerializerObject::Flags_Template));
    expectVec(back.m_extent, 2.f, 1.f, 0.f);
    ASSERT_EQ(back.m_normals.size(), 4u);
    expectVec(back.m_normals[3], 0.f, -1.f, kLengthTolerance);

    // Without the derived section (plain flags), loading builds it.
    ArchiveMemory plain(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&plain, 0);
        box.Serialize(&writer, 0);
    }
    // Only the version, the points and the extent are left, 48 bytes in all.
    EXPECT_EQ(plain.getSize(), 4u + (4 + 32) + 8);
    PhysShapePolygon polygon;
    // Leaving off the 8 bytes of the extent, which come last, gives data a plain polygon can read,
    // so the edge rebuild is seen without the box class taking part.
    ArchiveMemory in2(plain.getData(), plain.getSize() - 8); // the polygon part alone
    CSerializerObjectBinary reader2;
    reader2.Init(&in2, 0);
    polygon.Serialize(&reader2, 0x01u);
    ASSERT_FALSE(reader2.hasError());
    ASSERT_EQ(polygon.m_edges.size(), 4u);
    // Edge 1 is the top side from (-2, 1) to (2, 1), now computed from the loaded points.
    EXPECT_NEAR(polygon.m_distances[1], 4.f, 4.f * kLengthTolerance);

    EXPECT_TRUE(back.IsClassCRC(PhysShapePolygon::GetClassCRCStatic()));
    EXPECT_TRUE(back.IsClassCRC(PhysShape::GetClassCRCStatic()));
    EXPECT_FALSE(back.IsClassCRC(PhysShapeCircle::GetClassCRCStatic()));
    EXPECT_EQ(PhysShapeBox::GetClassCRCStatic(), 0xD1DD9FA9u);
    EXPECT_EQ(PhysShapeCircle::GetClassCRCStatic(), 0xE9CCE480u);
    EXPECT_EQ(PhysShape::GetClassCRCStatic(), 0x9A8F1B0Du);
    IRTTIObject* made = back.CreateNewObject();
    ASSERT_NE(made, nullptr);
    // The new object has the class of the box itself, not that of its polygon base. The caller
    // owns it and has to delete it.
    EXPECT_EQ(made->GetObjectClassCRC(), PhysShapeBox::GetClassCRCStatic());
    deleteCategory(made);
}

} // namespace
