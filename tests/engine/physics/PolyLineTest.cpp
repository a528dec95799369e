/*
 * Exercises a polyline from its bare point list up to its links with other objects. Adding points
 * or asking for a loop leaves derived data behind; executeRecomputeData then settles a pending
 * loop change, rebuilds segments and lengths, and on a PolyLine also refreshes the depth and box
 * and asks the body for a new box. Connections work on top of that by moving a first point, with
 * its original position kept for restoring. The remaining tests cover the object's lifetime, its
 * registered reference and the bytes it is cooked to.
 */
#include "engine/physics/PolyLine.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/CookedHex.h"
#include "engine/physics/PhysBody.h"
#include "engine/picking/Pickable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Lengths go through the reciprocal-square-root estimate plus one Newton step.
constexpr f32 kLengthTolerance = 1e-5f;

// Passing -1 as the index appends. Nothing is recomputed here, so the segment fields are not
// derived yet and a caller that needs them runs executeRecomputeData.
PolyPointList listOf(const std::vector<Vec2d>& points)
{
    PolyPointList list;
    for (const Vec2d& p : points)
        list.addPoint(p, -1);
    return list;
}

TEST(PolyLineTest, EdgeDataOfAPointList)
{
    PolyPointList empty;
    // One less than the point count would wrap around for an empty list; the answer has to be 0.
    EXPECT_EQ(empty.getVectorsCount(), 0u);
    empty.checkLoop();
    empty.executeRecomputeData();
    EXPECT_EQ(empty.getPosCount(), 0u);
    EXPECT_EQ(empty.getLength(), 0.f);

    PolyPointList list = listOf({Vec2d(0.f, 0.f), Vec2d(3.f, 4.f)});
    // The last record has no segment: its derived fields stay as they were.
    list.m_edgeData[1].m_length = 42.f;
    list.m_edgeData[1].m_vector = Vec2d(7.f, 7.f);
    list.executeRecomputeData();
    EXPECT_EQ(list.getVectorsCount(), 1u);
    EXPECT_NEAR(list.m_edgeData[0].m_length, 5.f, 5.f * kLengthTolerance);
    EXPECT_NEAR(list.m_edgeData[0].m_normalizedVector.m_x, 0.6f, kLengthTolerance);
    EXPECT_NEAR(list.m_edgeData[0].m_normalizedVector.m_y, 0.8f, kLengthTolerance);
    EXPECT_EQ(list.m_edgeData[0].m_vector, Vec2d(3.f, 4.f));
    // The total covers the one real segment: the 42 planted in the last record is not added in.
    EXPECT_NEAR(list.getLength(), 5.f, 5.f * kLengthTolerance);
    EXPECT_EQ(list.m_edgeData[1].m_length, 42.f);
    EXPECT_EQ(list.m_edgeData[1].m_vector, Vec2d(7.f, 7.f));

    // A repeated point: zero length and direction, the rest undisturbed.
    list.addPoint(Vec2d(3.f, 4.f), -1);
    list.executeRecomputeData();
    // Record 1 was the last one before and kept its 42. With a third point after it, it now has a
    // segment and is computed, giving 0.
    EXPECT_EQ(list.m_edgeData[1].m_length, 0.f);
    EXPECT_EQ(list.m_edgeData[1].m_normalizedVector, Vec2d(0.f, 0.f));
    EXPECT_NEAR(list.getLength(), 5.f, 5.f * kLengthTolerance);

    // Insertion places.
    list.addPoint(Vec2d(-1.f, 0.f), 0);
    list.addPoint(Vec2d(9.f, 9.f), static_cast<int>(list.getPosCount()));
    list.addPoint(Vec2d(8.f, 8.f), 2);
    ASSERT_EQ(list.getPosCount(), 6u);
    // An index of 0 prepends, the current count appends, and 2 pushes the later points back. The
    // list ends up as (-1, 0), (0, 0), (8, 8), (3, 4), (3, 4), (9, 9).
    EXPECT_EQ(list.getPosAt(0), Vec2d(-1.f, 0.f));
    EXPECT_EQ(list.getPosAt(2), Vec2d(8.f, 8.f));
    EXPECT_EQ(list.getPosAt(5), Vec2d(9.f, 9.f));
    // A point inserted in the middle starts with default attributes and does not take over those
    // of its neighbours.
    EXPECT_EQ(list.m_edgeData[2].m_scale, 1.f);
    EXPECT_EQ(list.m_edgeData[2].m_gameMaterial, StringID());
}

TEST(PolyLineTest, LoopChanges)
{
    // Each row starts from a loop state, asks for another, and lists the point count, the loop
    // state and the pending mark expected once checkLoop has run.
    struct Case
    {
        const char* what;
        std::vector<Vec2d> points;
        int looped;
        int asked;
        u32 count;
        int loopAfter;
        int pendingAfter;
    } cases[] = {
        {"closing appends the first point", {Vec2d(0.f, 0.f), Vec2d(1.f, 0.f)}, 0, 1, 3, 1, 0},
        {"closing onto a near point adds none", {Vec2d(0.f, 0.f), Vec2d(1.f, 0.f), Vec2d(0.000005f, 0.f)}, 0, 1, 3, 1, 0},
        {"opening drops the closing point", {Vec2d(0.f, 0.f), Vec2d(1.f, 0.f), Vec2d(0.f, 0.f)}, 1, 0, 2, 0, 0},
        {"opening two points keeps both", {Vec2d(0.f, 0.f), Vec2d(1.f, 0.f)}, 1, 0, 2, 0, 0},
        {"the current value asks nothing", {Vec2d(0.f, 0.f), Vec2d(1.f, 0.f)}, 0, 0, 2, 0, 0},
        {"one point keeps the change pending", {Vec2d(0.f, 0.f)}, 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PolyPointList list = listOf(c.points);
        // forceLoop sets the starting state without touching the points. setLoop only records a
        // wish, and checkLoop carries it out, so the three calls have to come in this order.
        list.forceLoop(c.looped);
        list.setLoop(c.asked);
        list.checkLoop();
        EXPECT_EQ(list.getPosCount(), c.count);
        EXPECT_EQ(list.m_loop, c.loopAfter);
        EXPECT_EQ(list.m_quierredLoop, c.pendingAfter);
        // Both rows that end as a closed chain of three points must finish on the first point.
        // Their points all lie on y = 0, so x alone tells; the tolerance admits the row whose last
        // point is 0.000005 away.
        if (c.count == 3 && c.loopAfter)
        {
            EXPECT_NEAR(list.getPosAt(2).m_x, 0.f, 0.00001f);
        }
    }

    // The pending change applies once a second point is there.
    PolyPointList one = listOf({Vec2d(0.f, 0.f)});
    // With a single point there is nothing to close, so the request survives the first checkLoop.
    // The second finds two points and appends the closing one, which makes three.
    one.setLoop(1);
    one.checkLoop();
    one.addPoint(Vec2d(2.f, 0.f), -1);
    one.checkLoop();
    EXPECT_EQ(one.m_loop, 1);
    EXPECT_EQ(one.getPosCount(), 3u);

    // forceLoop adds nothing; a recompute then closes a chain of more than
    // two points on its first point.
    PolyPointList square = listOf({Vec2d(0.f, 0.f), Vec2d(0.f, 1.f), Vec2d(1.f, 1.f), Vec2d(5.f, 5.f)});
    square.forceLoop(1);
    EXPECT_EQ(square.getPosCount(), 4u);
    square.executeRecomputeData();
    EXPECT_EQ(square.getPosAt(3), Vec2d(0.f, 0.f));
    // The stray (5, 5) has been replaced by the first point, so the sides are 1, 1 and the
    // diagonal back from (1, 1), the square root of 2.
    EXPECT_NEAR(square.getLength(), 2.f + 1.41421356f, 1e-4f);
}

TEST(PolyLineTest, RecomputeTakesOwnerDepthBoxAndAsksTheBody)
{
    PolyLine empty;
    empty.executeRecomputeData();
    // With no points the request is not used up, so the line still counts as needing a recompute
    // once it gets some.
    EXPECT_EQ(empty.m_querriedRecomputeData, 1u);

    Pickable owner;
    owner.setPos(Vec3d(0.f, 0.f, 3.5f));
    PhysBody body;
    PolyLine line;
    EXPECT_EQ(line.getObjectType(), BaseObject::ePolyLine);
    // Made by the base object factory: on the heap or at a given address.
    IRTTIObject* made = PolyLine::CreateNewObjectStatic();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), PolyLine::GetClassCRCStatic());
    deleteCategory(made);
    // Placement creation needs storage of the right size and alignment from the caller, who also
    // ends the object with an explicit destructor call, since there is no heap block to delete. A
    // null address gives null back.
    alignas(PolyLine) char memory[sizeof(PolyLine)];
    EXPECT_EQ(PolyLine::CreatePlacementNewObjectStatic(nullptr), nullptr);
    PolyLine* placed = static_cast<PolyLine*>(PolyLine::CreatePlacementNewObjectStatic(memory));
    ASSERT_NE(placed, nullptr);
    // The connection points back at the polyline it belongs to, which has to hold for an object
    // built in place too.
    EXPECT_EQ(placed->m_connection.m_current, placed);
    placed->~PolyLine();
    EXPECT_EQ(line.GetObjectClassCRC(), 0x732A7AA3u);
    EXPECT_TRUE(line.IsClassCRC(0xBFC64EFBu));
    line.m_ownerActor = &owner;
    line.m_physBody = &body;
    line.m_edgeData.addPoint(Vec2d(1.f, -2.f), -1);
    line.m_edgeData.addPoint(Vec2d(-3.f, 4.f), -1);
    // This only files the request; the recompute below appends the closing point. That is why two
    // added points give a count of 3 and two segments.
    line.m_edgeData.setLoop(1);
    line.executeRecomputeData();
    EXPECT_EQ(line.m_querriedRecomputeData, 0u);
    EXPECT_EQ(line.getPosCount(), 3u);
    EXPECT_EQ(line.getVectorsCount(), 2u);
    EXPECT_EQ(line.m_depth, 3.5f);
    // The line marks the body instead of computing the body's box itself, so that box is brought
    // up to date when the body next handles the request.
    EXPECT_EQ(body.m_recomputeAABB, 1u);
    EXPECT_EQ(line.m_aabb.getMin(), Vec2d(-3.f, -2.f));
    // The box takes the extremes per axis: x from -3 to 1 and y from -2 to 4, although no point
    // lies at (1, 4).
    EXPECT_EQ(line.m_aabb.getMax(), Vec2d(1.f, 4.f));
    EXPECT_FALSE(line.isCollisionActive());
    // A linked body is not enough for collision: it also has to be inserted.
    body.m_inserted = 1;
    EXPECT_TRUE(line.isCollisionActive());

    // A copy takes depth, points, box and the pending flag, and asks its own
    // body for a new box; its links stay its own.
    PolyLine copy;
    PhysBody copyBody;
    copy.m_physBody = &copyBody;
    copy.copyFrom(&line);
    EXPECT_EQ(copy.m_depth, 3.5f);
    EXPECT_EQ(copy.getPosCount(), 3u);
    EXPECT_EQ(copy.m_edgeData.m_loop, 1);
    EXPECT_EQ(copy.m_aabb, line.m_aabb);
    EXPECT_EQ(copy.m_querriedRecomputeData, 0u);
    EXPECT_EQ(copyBody.m_recomputeAABB, 1u);
    EXPECT_EQ(copy.m_ownerActor, nullptr);
    // Taking this pointer from the source would leave the copy's connection acting on the wrong
    // polyline.
    EXPECT_EQ(copy.m_connection.m_current, &copy);

    copy.clear();
    EXPECT_EQ(copy.getPosCount(), 0u);
    // The loop state goes with the points, so points added later start an open chain.
    EXPECT_EQ(copy.m_edgeData.m_loop, 0);
}

TEST(PolyLineTest, ConnectionsMoveTheFirstPointAndPutItBack)
{
    PolyLine prev;
    prev.m_edgeData.addPoint(Vec2d(0.f, 0.f), -1);
    prev.m_edgeData.addPoint(Vec2d(5.f, 0.f), -1);
    // Held on the heap so that it can be destroyed at the end while prev is still alive.
    auto next = std::make_unique<PolyLine>();
    next->m_edgeData.addPoint(Vec2d(10.f, 0.f), -1);
    next->m_edgeData.addPoint(Vec2d(10.f, 5.f), -1);
    next->executeRecomputeData();

    // Moves the first point of next to the given place, here the end of prev, and links both
    // directions.
    next->m_connection.setPrevious(&prev, Vec2d(5.f, 0.f));
    EXPECT_EQ(next->m_connection.m_previous, &prev);
    EXPECT_EQ(prev.m_connection.m_next, next.get());
    EXPECT_EQ(next->m_connection.m_posInit, Vec2d(10.f, 0.f));
    EXPECT_EQ(next->getEdgeAt(0).m_pos, Vec2d(5.f, 0.f));
    // The segment is rebuilt at once, without a call to executeRecomputeData: from (5, 0) to (10,
    // 5) it is (5, 5), with a length of about 7.07.
    EXPECT_EQ(next->getEdgeAt(0).m_vector, Vec2d(5.f, 5.f));
    EXPECT_NEAR(next->getEdgeAt(0).m_length, 7.0710678f, 1e-4f);

    // Resetting the previous one's links puts the point back and unlinks.
    prev.m_connection.reset();
    EXPECT_EQ(next->getEdgeAt(0).m_pos, Vec2d(10.f, 0.f));
    // With the first point back at (10, 0), the segment to (10, 5) is vertical again. The reset
    // was called on prev, yet it restores the point that belongs to next.
    EXPECT_EQ(next->getEdgeAt(0).m_vector, Vec2d(0.f, 5.f));
    EXPECT_NEAR(next->getEdgeAt(0).m_normalizedVector.m_y, 1.f, kLengthTolerance);
    EXPECT_EQ(prev.m_connection.m_next, nullptr);
    EXPECT_EQ(next->m_connection.m_previous, nullptr);

    // Links only; the cooked id is forgotten when the link goes.
    next->m_connection.setPrevious_DontConnectPoints(&prev);
    next->m_connection.m_previousIdFromDataCooked = 7;
    EXPECT_EQ(next->getEdgeAt(0).m_pos, Vec2d(10.f, 0.f));
    EXPECT_EQ(prev.m_connection.m_next, next.get());
    next->m_connection.reset();
    EXPECT_EQ(prev.m_connection.m_next, nullptr);
    // 0xFFFFFFFF marks that no cooked id is held, which keeps a later link from being resolved
    // with the old 7.
    EXPECT_EQ(next->m_connection.m_previousIdFromDataCooked, 0xFFFFFFFFu);

    // A polyline going away leaves no link to itself behind.
    next->m_connection.setPrevious(&prev, Vec2d(5.f, 0.f));
    // The destructor has to clear the pointer prev holds, which would otherwise dangle.
    next.reset();
    EXPECT_EQ(prev.m_connection.m_next, nullptr);
}

TEST(PolyLineTest, ReferenceGivenBackOnce)
{
    // The engine index belongs to the thread and outlives this test, so the earlier value is kept
    // and put back at the end; a negative one means the thread had none.
    const s32 previousIndex = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    {
        // The first thread's table gets 16 entries and the others 0, which matches the index 0
        // registered above.
        u32 table[IdServer::ThreadsWithTable] = {16};
        IdServer ids(table);
        // The line is created after the id server and destroyed before it, so the server is there
        // for both registering and giving back the reference.
        auto line = std::make_unique<PolyLine>();
        const ObjectRef ref = line->getRef();
        ASSERT_TRUE(ref.isValid());
        EXPECT_EQ(ids.getObject(ref), line.get());
        line->onStartDestroy();
        line->onStartDestroy();
        // The mark makes the second onStartDestroy do nothing, so the id is not given back twice.
        EXPECT_EQ(line->m_refUnregistered, 1u);
        EXPECT_EQ(ids.getObject(ref), nullptr);
        line.reset();
    }
    if (previousIndex >= 0)
        ThreadInfo::registerThreadEngineIndex(previousIndex);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}

TEST(PolyLineTest, CookedForms)
{
    PolyLineEdge edge;
    edge.m_pos = Vec2d(1.f, 2.f);
    edge.m_switchTexture = 1;
    edge.m_holeMode = PolyLineEdge::Hole_Visual;
    // Gives the edge a segment without a second point in a list: from (1, 2) to (4, 6) it is (3,
    // 4), with length 5.
    edge.setNextPos(Vec2d(4.f, 6.f));
    edge.m_gameMaterial = StringID(0x12345678u);
    const auto edgeHex = [&](u32 flags) {
        return QANTest::cookedHex([&](CSerializerObject* writer) { edge.SerializeImpl(writer, flags); });
    };
    EXPECT_EQ(edgeHex(0), "3F 80 00 00 40 00 00 00 3F 80 00 00 00 00 00 01 00 00 00 02");
    // This form starts with the same bytes as the one without flags and appends to them. The
    // material 0x12345678 closes the longer form and does not appear in the shorter one.
    EXPECT_EQ(edgeHex(0x80), "3F 80 00 00 40 00 00 00 3F 80 00 00 00 00 00 01 00 00 00 02 "
                             "40 40 00 00 40 80 00 00 3F 19 99 9A 3F 4C CC CD 40 A0 00 00 12 34 56 78");

    PolyLine line;
    line.m_edgeData.addPoint(Vec2d(0.f, 0.f), -1);
    line.m_edgeData.addPoint(Vec2d(0.f, 2.f), -1);
    line.executeRecomputeData();
    line.m_connection.m_previousIdFromDataCooked = 3;
    line.m_connection.m_posInit = Vec2d(-1.f, 0.f);
    // List: count, two records, loop, length; box; connection.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { line.SerializeImpl(writer, 0); }),
              "00 00 00 02 00 00 00 00 00 00 00 00 3F 80 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 40 00 00 00 3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00");

    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        line.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        ASSERT_FALSE(writer.hasError());
    }
    PolyLine back;
    ASSERT_TRUE(QANTest::readsWhole(out, back, CSerializerObject::Flags_Template));
    ASSERT_EQ(back.getPosCount(), 2u);
    EXPECT_EQ(back.getEdgeAt(1).m_pos, Vec2d(0.f, 2.f));
    // The test runs no recompute on the loaded line, so its segment, length and box have to be in
    // place from loading alone.
    EXPECT_EQ(back.getEdgeAt(0).m_vector, Vec2d(0.f, 2.f));
    EXPECT_EQ(back.m_edgeData.getLength(), line.m_edgeData.getLength());
    EXPECT_EQ(back.m_aabb, line.m_aabb);
    EXPECT_EQ(back.m_connection.m_previousIdFromDataCooked, 3u);
    EXPECT_EQ(back.m_connection.m_posInit, Vec2d(-1.f, 0.f));
    // Loading fills the link data but leaves the connection attached to the object that was read
    // into.
    EXPECT_EQ(back.m_connection.m_current, &back);

    LogSilencer quiet;
    // Five bytes short, the data ends before the last fields are complete, so the read has to end
    // with an error on the serializer.
    ArchiveMemory cut(out.getData(), out.getSize() - 5);
    CSerializerObjectBinary cutReader;
    cutReader.Init(&cut, 0);
    PolyLine damaged;
    damaged.Serialize(&cutReader, CSerializerObject::Flags_Template);
    EXPECT_TRUE(cutReader.hasError());
}

} // namespace
