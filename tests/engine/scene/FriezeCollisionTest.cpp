// Frieze collision lines and fills: the collision runs cut at holes and at
// runs that do not collide, their outlines turned into cleaned polylines
// with physics shapes, cooked links between polylines, and the fill polygon
// with its mapping and gradient.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"

#include "DataCook.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/physics/PhysShapes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace QAN;

namespace
{

// Tolerance in world units, applied per axis by nearPoint and as slack on the border checks. The
// strips in these tests are 1 high, so it is a thousandth of that.
constexpr f32 kLineEps = 1e-3f;

// Opens up the separate build steps so that a test can stop between them. The order is setPoints,
// then edges() stored in m_edges, then oneRun(), then the collision or fill builders, which take
// the same edge list and runs.
class BuiltFrieze : public QANSceneTest::PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;

    // Works in two steps on one list: it is first filled from the points, then worked out in
    // place. Hole modes or points changed afterwards need a new call.
    vector<edgeFrieze> edges()
    {
        vector<edgeFrieze> list;
        copyEdgeFromPolyline(list);
        buildEdgeList(list, 1);
        return list;
    }
    // The generic method's single run over every edge.
    vector<edgeRun> oneRun()
    {
        // Reads m_edges, not the points, so the result of edges() has to be stored there first.
        // The runs refer to edges by index and fit that list alone.
        vector<edgeRun> runs;
        buildEdgeRunList_InGeneric(m_edges, runs);
        return runs;
    }
    // Gives 0 while there is no collision data. line() has no such check, so tests assert the
    // count before they ask for a line.
    u32 lineCount() const { return m_pCollisionData ? m_pCollisionData->m_worldCollisionList.size() : 0; }
    const PolyLine& line(u32 i) const { return *m_pCollisionData->m_worldCollisionList[i]; }

    // Kept as a member because later steps share it and some change it in place:
    // buildVB_FillGradient moves the edge corners here.
    vector<edgeFrieze> m_edges;
};

::testing::AssertionResult nearPoint(const Vec2d& a, const Vec2d& b, f32 eps = kLineEps)
{
    // The test is per axis, so a diagonal error may reach about 1.4 times eps. A NaN coordinate
    // fails both comparisons and is reported as a mismatch.
    if (std::fabs(a.m_x - b.m_x) <= eps && std::fabs(a.m_y - b.m_y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") is not (" << b.m_x << ", " << b.m_y
                                         << ")";
}

// Height 1 with a visual offset of 0.5 centres the strip on the points: on an edge along x, a
// height h in the strip lies at y = h - 0.5, so the down border is at -0.5 and the up border at
// 0.5. The result is not yet validated, so that callers can change fields first.
FriseConfig collisionConfig(u32 textures = 1)
{
    FriseConfig c;
    c.m_height = 1.f;
    c.m_methode = 1;
    c.m_visualOffset = 0.5f;
    c.m_collisionFrieze.m_build = 1;
    for (u32 i = 0; i < textures; ++i)
    {
        FriseTextureConfig tex;
        tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/cells.tga"));
        c.m_textureConfigs.push_back(tex);
    }
    return c;
}

// A regular octagon of radius 10, counter-clockwise from (10, 0).
std::vector<Vec2d> octagon()
{
    // The step is pi / 4, so point 2 is (0, 10) and point 4 is (-10, 0). Edge i runs from point i
    // to point i + 1, and edge 7 closes back to point 0.
    std::vector<Vec2d> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(10.f * std::cos(f32(i) * 0.78539816f), 10.f * std::sin(f32(i) * 0.78539816f));
    return p;
}

using QANSceneTest::signedArea;

// Shoelace sum for the engine's own vector, next to the shared overload for point lists.
// Counter-clockwise outlines give a positive area and clockwise ones a negative area. An empty
// list skips the loop, so the modulo by its size is not reached, and gives 0.
f32 signedArea(const vector<Vec2d>& p)
{
    f32 a = 0.f;
    for (u32 i = 0; i < p.size(); ++i)
        a += p[i].m_x * p[(i + 1) % p.size()].m_y - p[(i + 1) % p.size()].m_x * p[i].m_y;
    return 0.5f * a;
}

class FriezeCollisionTest : public QANSceneTest::SceneFixture
{
};

} // namespace

TEST_F(FriezeCollisionTest, LoopedFriezeCutAtAHole)
{
    // Edge 3 of 8 has a collision hole: one run from edge 4 round to edge
    // 2, its line open from point 4 to point 3, neighbours' offsets unset.
    FriseConfig config = collisionConfig();
    config.validateData();
    BuiltFrieze f(&config);
    const std::vector<Vec2d> p = octagon();
    f.setPoints(p, true);
    // The hole is marked on the points list before edges() runs, because the edge list is built
    // from that data.
    f.m_pointsList.m_edgeData[3].m_holeMode = PolyLineEdge::Hole_Collision;
    f.m_edges = f.edges();
    ASSERT_EQ(f.m_edges.size(), 8u);
    vector<Frise::edgeRun> runs = f.oneRun();
    vector<Frise::collisionRun> collisions;
    // Besides filling the collision runs, this call changes the edge runs it is given, as the
    // check on runs[0] below shows. Edge runs from before the call must not be kept as a copy.
    ASSERT_TRUE(f.buildCollisionRunList(f.m_edges, runs, collisions));
    ASSERT_EQ(collisions.size(), 1u);
    const Frise::collisionRun& c = collisions[0];
    EXPECT_EQ(c.m_idEdgeStart, 4u);
    // Eight edges less the hole: 4, 5, 6, 7, 0, 1, 2, passing the seam of the loop without a
    // break.
    EXPECT_EQ(c.m_edgeCount, 7u);
    EXPECT_EQ(c.m_edgeRunCount, 1u);
    // The single edge run is turned to start at edge 4; the last edge left
    // out is the hole.
    EXPECT_EQ(runs[0].m_idEdgeStart, 4u);
    EXPECT_EQ(c.m_edgeCountStartOffset, 0u);
    // The edge run still counts 8 edges from edge 4, so its last one is edge 3. A stop offset of 1
    // takes that edge off the end.
    EXPECT_EQ(c.m_edgeCountStopOffset, 1u);
    // -1 stands for no neighbour's offset. It lies outside the 0 to 1 range of real offsets, so it
    // cannot be mistaken for one.
    EXPECT_EQ(c.m_collisionOffsetLast, -1.f);
    EXPECT_EQ(c.m_collisionOffsetNext, -1.f);
    // The two halves are called one by one here, so that the collision runs can be checked before
    // lines are made from them. Other tests use buildCollision_InExtremity, which goes from edge
    // runs to lines in one call.
    f.buildCollision_EdgeRunList(f.m_edges, runs, collisions);
    f.finalizeCollisionList();
    ASSERT_EQ(f.lineCount(), 1u);
    const PolyLine& line = f.line(0);
    EXPECT_FALSE(line.m_edgeData.isLooping());
    // Seven edges in an open line have eight points. Entry 0 is point 4, entry 3 is point 7, entry
    // 4 wraps to point 0 and entry 7 is (4 + 7) % 8 = 3, the near side of the hole.
    ASSERT_EQ(line.getPosCount(), 8u);
    for (u32 k = 0; k < 8; ++k)
        EXPECT_TRUE(nearPoint(line.m_edgeData.getPosAt(k), p[(4 + k) % 8])) << k;
    // Built for play: the line belongs to the frieze and has a still shape.
    EXPECT_EQ(line.m_ownerFrise, &f);
    ASSERT_NE(line.m_physShape, nullptr);
    EXPECT_EQ(DynamicCast<PhysShapeMovingPolyline>(line.m_physShape), nullptr);
    // The addresses are compared, not the points: the shape refers to this very line, so the line
    // has to stay where it is while the shape is in use.
    EXPECT_EQ(static_cast<PhysShapePolyline*>(line.m_physShape)->getPolyline(), &line);
}

// Follows the two positions that a moving shape holds, its line's and m_prevPoly's, through a
// build, two moves and an update. The second pass shows that without the option there is no moving
// shape to track.
TEST_F(FriezeCollisionTest, MovingCollisionKeepsItsLastPlaceUntilTheUpdate)
{
    FriseConfig config = collisionConfig();
    config.validateData();
    for (int moving : {1, 0})
    {
        SCOPED_TRACE(moving);
        BuiltFrieze f(&config);
        // Set before the build, since the kind of shape is chosen when the lines are made.
        f.m_useMovingCollision = moving;
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(4.f, 0.f)}, false);
        f.executeRecomputeData(0);
        ASSERT_EQ(f.lineCount(), 1u);
        const PolyLine& line = f.line(0);
        // A copy, not a reference: the line's own point changes with setPos, and the checks below
        // need the place it was built at.
        const Vec2d built = line.m_edgeData.getPosAt(0);
        auto* shape = DynamicCast<PhysShapeMovingPolyline>(line.m_physShape);
        if (!moving)
        {
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_NE(shape, nullptr);
        // Built: the shape starts from the lines as they are.
        EXPECT_EQ(shape->m_moved, 0);
        // Compared exactly, because the previous points are taken over from the line as they
        // stand. Places reached by a move are checked with a tolerance instead.
        EXPECT_EQ(shape->m_prevPoly.m_edgeData.getPosAt(0), built);
        // Moved: the lines follow, the shape keeps their last place.
        f.setPos(Vec3d(10.f, 2.f, 0.f));
        // The frieze starts at the origin, so setting the position to (10, 2) shifts the line by
        // just that much.
        EXPECT_TRUE(nearPoint(line.m_edgeData.getPosAt(0), Vec2d(built.m_x + 10.f, built.m_y + 2.f)));
        EXPECT_EQ(shape->m_moved, 1);
        EXPECT_EQ(shape->m_prevPoly.m_edgeData.getPosAt(0), built);
        // A second move before the update starts from the first one's place.
        f.setPos(Vec3d(11.f, 2.f, 0.f));
        // The line is now at built + (11, 2) and the previous place at built + (10, 2). The
        // previous place therefore follows one move behind and does not stay at the built position
        // until the update.
        EXPECT_TRUE(nearPoint(shape->m_prevPoly.m_edgeData.getPosAt(0), Vec2d(built.m_x + 10.f, built.m_y + 2.f)));
        // The update takes the new place as the previous one.
        f.update(0.016f);
        EXPECT_EQ(shape->m_moved, 0);
        EXPECT_EQ(shape->m_prevPoly.m_edgeData.getPosAt(0), line.m_edgeData.getPosAt(0));
    }
}

// With no hole the collision run closes on itself. The signs of the areas tell the two lines of a
// double apart: the first keeps the direction of the points, the second is reversed so that it
// faces the other way.
TEST_F(FriezeCollisionTest, WholeLoopsAndTheirDoubles)
{
    const std::vector<Vec2d> p = octagon();
    {
        // No hole: one run over every edge, its ends meet and it loops.
        FriseConfig config = collisionConfig();
        config.validateData();
        BuiltFrieze f(&config);
        f.setPoints(p, true);
        f.m_edges = f.edges();
        vector<Frise::edgeRun> runs = f.oneRun();
        vector<Frise::collisionRun> collisions;
        f.buildCollision_InExtremity(f.m_edges, runs, collisions);
        ASSERT_EQ(collisions.size(), 1u);
        EXPECT_EQ(collisions[0].m_edgeCount, 8u);
        ASSERT_EQ(f.lineCount(), 1u);
        EXPECT_TRUE(f.line(0).m_edgeData.isLooping());
        EXPECT_GT(signedArea(f.line(0).m_edgeData), 0.f);
    }
    {
        // Both sides as separate lines: the second at the other side's
        // height, running the other way.
        FriseConfig config = collisionConfig();
        // The second line takes the mirrored height 1 - 0.25 = 0.75. On this counter-clockwise
        // loop the down side is outside, so 0.25 lies a quarter outside the points and 0.75 a
        // quarter inside.
        config.m_collisionFrieze.m_offset = 0.25f;
        config.m_collisionFrieze.m_methode = 1;
        config.validateData();
        BuiltFrieze f(&config);
        f.setPoints(p, true);
        f.m_edges = f.edges();
        vector<Frise::edgeRun> runs = f.oneRun();
        vector<Frise::collisionRun> collisions;
        f.buildCollision_InExtremity(f.m_edges, runs, collisions);
        ASSERT_EQ(collisions.size(), 2u);
        EXPECT_EQ(collisions[1].m_collisionDouble, Frise::CollisionDouble_DoubleAndLoop);
        ASSERT_EQ(f.lineCount(), 2u);
        const PolyPointList& a = f.line(0).m_edgeData;
        const PolyPointList& b = f.line(1).m_edgeData;
        EXPECT_GT(signedArea(a), 0.f);
        EXPECT_LT(signedArea(b), 0.f);
        // Offsets 0.25 and 0.75 of a strip of height 1 centred on the
        // points: every point on the sides of an octagon a quarter outside,
        // or a quarter inside (a point on a convex polygon's boundary is as
        // far along its outermost side normal as the sides are).
        const f32 apothem = 10.f * std::cos(0.39269908f);
        // Projects a point on the eight side normals, at 22.5, 67.5 degrees and so on, and takes
        // the largest value. The corner (10, 0) projects to 10 x cos(22.5) = 9.239 on its two
        // nearest normals, which is the apothem, so corners and points along a side pass the same
        // test.
        auto onOctagon = [](const PolyPointList& l, f32 side) {
            for (u32 k = 0; k < l.getPosCount(); ++k)
            {
                f32 far = -1e9f;
                for (int i = 0; i < 8; ++i)
                {
                    const f32 a = (f32(i) + 0.5f) * 0.78539816f;
                    far = std::max(far, l.getPosAt(k).dot(Vec2d(std::cos(a), std::sin(a))));
                }
                if (std::fabs(far - side) > 1e-3f)
                    return ::testing::AssertionFailure() << "point " << k << " lies " << far << " out";
            }
            return ::testing::AssertionSuccess();
        };
        // The expected distances are 9.239 + 0.25 = 9.489 for the first line and 9.239 - 0.25 =
        // 8.989 for the second.
        EXPECT_TRUE(onOctagon(a, apothem + 0.25f));
        EXPECT_TRUE(onOctagon(b, apothem - 0.25f));
        EXPECT_GE(a.getPosCount(), 9u);
        EXPECT_GE(b.getPosCount(), 9u);
    }
}

// An extremity point gives a distance past the end of the frieze and a height within the strip.
// Both ends of an open line use the same two values, mirrored.
TEST_F(FriezeCollisionTest, OpenEndsTakeTheExtremityPoints)
{
    FriseConfig config = collisionConfig();
    // The first point lies 0.5 beyond the end at height 0.2, so y = 0.2 - 0.5 = -0.3. The second
    // lies 0.25 beyond it at height 0.8, so y = 0.3.
    config.m_collisionFrieze.m_extremity = Vec2d(0.5f, 0.2f);
    config.m_collisionFrieze.m_extremity2 = Vec2d(0.25f, 0.8f);
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f)}, false);
    f.m_edges = f.edges();
    vector<Frise::edgeRun> runs = f.oneRun();
    vector<Frise::collisionRun> collisions;
    f.buildCollision_InExtremity(f.m_edges, runs, collisions);
    ASSERT_EQ(f.lineCount(), 1u);
    const PolyPointList& l = f.line(0).m_edgeData;
    // The line enters through the outer extremity point, then the nearer one, and leaves in the
    // opposite order, so that it does not cross itself at the ends.
    const Vec2d expected[] = {Vec2d(-0.5f, -0.3f), Vec2d(-0.25f, 0.3f), Vec2d(0.f, 0.f),
                              Vec2d(10.f, 0.f),    Vec2d(10.25f, 0.3f), Vec2d(10.5f, -0.3f)};
    ASSERT_EQ(l.getPosCount(), 6u);
    for (u32 k = 0; k < 6; ++k)
        EXPECT_TRUE(nearPoint(l.getPosAt(k), expected[k])) << k;
    EXPECT_FALSE(l.isLooping());
}

// Calls the point filter directly, without a frieze, and checks the kept points, the running index
// and the material stored with them.
TEST_F(FriezeCollisionTest, PointsAreCleaned)
{
    FriseConfig config = collisionConfig();
    config.validateData();
    struct Case
    {
        const char* name;
        std::vector<Vec2d> in;
        std::vector<Vec2d> out;
    };
    // In the first case the middle point is 0.05 off the straight line and the third point takes
    // its place; in the second it is 0.5 off and stays. In the third the later of two near points
    // is dropped, and in the last the bad points are skipped without spoiling the finite one after
    // them.
    const Case cases[] = {
        {"collinear within the distance", {Vec2d(0, 0), Vec2d(1, 0.05f), Vec2d(2, 0)}, {Vec2d(0, 0), Vec2d(2, 0)}},
        {"a bend kept", {Vec2d(0, 0), Vec2d(1, 0.5f), Vec2d(2, 0)}, {Vec2d(0, 0), Vec2d(1, 0.5f), Vec2d(2, 0)}},
        {"0.05 apart", {Vec2d(0, 0), Vec2d(0.05f, 0), Vec2d(3, 1)}, {Vec2d(0, 0), Vec2d(3, 1)}},
        {"not finite", {Vec2d(0, 0), Vec2d(NAN, 0), Vec2d(INFINITY, 1), Vec2d(3, 1)}, {Vec2d(0, 0), Vec2d(3, 1)}},
    };
    const Path material("world/demo/stone.gmt");
    for (const Case& c : cases)
    {
        PolyPointList list;
        // Infinite start values mean that no real point is near the last one, so the first point
        // of a list is accepted. They are set anew for each case, or the end of one list would
        // filter the start of the next.
        Vec2d last = Vec2d::Infinity, lastOld = -Vec2d::Infinity;
        u32 index = 0;
        // last, lastOld and index carry the state from one point to the next, so the points have
        // to be passed in line order with the same variables.
        for (const Vec2d& p : c.in)
            Frise::AddPointCollisionWithGMat(&config, list, p, last, lastOld, index, &material);
        ASSERT_EQ(list.getPosCount(), c.out.size()) << c.name;
        // The index has to agree with the list even when a collinear point is replaced: three
        // points go in, two stay, and the index is 2, not 3.
        EXPECT_EQ(index, c.out.size()) << c.name;
        for (u32 k = 0; k < c.out.size(); ++k)
        {
            EXPECT_TRUE(nearPoint(list.getPosAt(k), c.out[k])) << c.name << " " << k;
            EXPECT_EQ(list.m_edgeData[k].m_gameMaterial, material.getStringID()) << c.name;
        }
    }
}

TEST_F(FriezeCollisionTest, RunsThatDoNotCollideCutTheLine)
{
    // Runs of textures 0, 1, 0 along a straight open frieze; texture 1 does
    // not collide: two lines, each recording the cut run's offset at the cut.
    FriseConfig config = collisionConfig(2);
    config.m_textureConfigs[1].m_collisionTex.m_build = 0;
    // The offset still matters with collision switched off, because the neighbouring lines record
    // it at the cut.
    config.m_textureConfigs[1].m_collisionTex.m_offset = 0.8f;
    config.m_textureConfigs[0].m_collisionTex.m_offset = 7.f; // clamped to the up border
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 0), Vec2d(30, 0), Vec2d(40, 0), Vec2d(50, 0), Vec2d(60, 0)},
                false);
    f.m_edges = f.edges();
    ASSERT_EQ(f.m_edges.size(), 6u);
    vector<Frise::edgeRun> runs;
    // Runs are set by hand because oneRun() would give a single run over the six edges. They cover
    // edges 0-1, 2-3 and 4-5 with textures 0, 1 and 0.
    runs.resize(3);
    for (u32 i = 0; i < 3; ++i)
    {
        runs[i].m_idEdgeStart = 2 * i;
        runs[i].m_edgeCount = 2;
        runs[i].m_idTex = int(i % 2);
    }
    vector<Frise::collisionRun> collisions;
    f.buildCollision_InExtremity(f.m_edges, runs, collisions);
    ASSERT_EQ(collisions.size(), 2u);
    EXPECT_EQ(collisions[0].m_idEdgeStart, 0u);
    EXPECT_EQ(collisions[0].m_edgeCount, 2u);
    EXPECT_EQ(collisions[0].m_collisionOffsetLast, -1.f);
    EXPECT_FLOAT_EQ(collisions[0].m_collisionOffsetNext, 0.8f);
    // An index into the edge runs, not the edges: run 2 is the one that starts at edge 4.
    EXPECT_EQ(collisions[1].m_idEdgeRunStart, 2u);
    EXPECT_FLOAT_EQ(collisions[1].m_collisionOffsetLast, 0.8f);
    EXPECT_EQ(collisions[1].m_collisionOffsetNext, -1.f);
    ASSERT_EQ(f.lineCount(), 2u);
    // Both lines run on the up border (y 0.5) over their own runs.
    for (u32 i = 0; i < 2; ++i)
    {
        const PolyPointList& l = f.line(i).m_edgeData;
        for (u32 k = 0; k < l.getPosCount(); ++k)
        {
            EXPECT_LE(l.getPosAt(k).m_y, 0.5f + kLineEps);
            // The lower limit leaves room for the lines to drop towards the cut run's offset where
            // they meet it: 0.8 - 0.5 = 0.3. Their own offset, clamped to 1, gives the upper limit
            // 0.5.
            EXPECT_GE(l.getPosAt(k).m_y, 0.3f - kLineEps);
        }
    }
    // The outer ends have no cut beside them, so they are expected at the full height of 0.5.
    EXPECT_TRUE(nearPoint(f.line(0).m_edgeData.getPosAt(0), Vec2d(0.f, 0.5f)));
    EXPECT_TRUE(nearPoint(f.line(1).m_edgeData.getPosAt(f.line(1).getPosCount() - 1), Vec2d(60.f, 0.5f)));
}

// Either switch alone has to stop the build: the frieze's own with a colliding texture, or the
// texture's with the frieze switched on.
TEST_F(FriezeCollisionTest, NothingToCollide)
{
    struct Case
    {
        const char* name;
        bool build;
        int texBuild;
    };
    for (const Case& c : {Case{"switched off", false, 1}, Case{"texture without collision", true, 0}})
    {
        FriseConfig config = collisionConfig();
        config.m_collisionFrieze.m_build = c.build ? 1 : 0;
        config.m_textureConfigs[0].m_collisionTex.m_build = c.texBuild;
        BuiltFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0)}, false);
        // Collision data is asked for before the runs are built, so the null check at the end
        // covers this call as well. No empty holder may be left behind when there is nothing to
        // collide.
        f.createCollisionData();
        f.m_edges = f.edges();
        vector<Frise::edgeRun> runs = f.oneRun();
        vector<Frise::collisionRun> collisions;
        EXPECT_FALSE(f.buildCollisionRunList(f.m_edges, runs, collisions)) << c.name;
        EXPECT_EQ(f.m_pCollisionData, nullptr) << c.name;
    }
}

// A cooked link is an index into the lines collected from the whole set of friezes, not into one
// frieze's own lines. Out of range indices and links to the line itself must leave the pointer
// null.
TEST_F(FriezeCollisionTest, CookedLinksStayInsideTheCollectedLines)
{
    FriseConfig config = collisionConfig();
    config.validateData();
    BuiltFrieze a(&config), b(&config), c(&config);
    // Each frieze gives one line, so the collected order is that of the friezes: index 0 is a's
    // line, 1 is b's and 2 is c's.
    for (BuiltFrieze* f : {&a, &b, &c})
    {
        f->setPoints({Vec2d(0, 0), Vec2d(10, 0)}, false);
        f->m_edges = f->edges();
        vector<Frise::edgeRun> runs = f->oneRun();
        vector<Frise::collisionRun> collisions;
        f->buildCollision_InExtremity(f->m_edges, runs, collisions);
        ASSERT_EQ(f->lineCount(), 1u);
    }
    // With three lines collected, 70000 is out of range, and it also does not fit in 16 bits. 0
    // names a's line and is valid for b. 2 is in range but names c's own line.
    a.m_pCollisionData->m_worldCollisionList[0]->m_connection.m_previousIdFromDataCooked = 70000;
    b.m_pCollisionData->m_worldCollisionList[0]->m_connection.m_previousIdFromDataCooked = 0;
    c.m_pCollisionData->m_worldCollisionList[0]->m_connection.m_previousIdFromDataCooked = 2;
    vector<Frise*> friezes;
    friezes.push_back(&a);
    friezes.push_back(&b);
    friezes.push_back(&c);
    vector<PolyLine*> collected;
    fillCheckConnectionList(friezes, collected);
    ASSERT_EQ(collected.size(), 3u);
    Frise::checkConnectionsDataCooked(friezes);
    EXPECT_EQ(a.line(0).m_connection.m_previous, nullptr);
    EXPECT_EQ(b.line(0).m_connection.m_previous, &a.line(0));
    // One stored previous id sets both directions: b points back to a and a points on to b,
    // although a's own id was refused.
    EXPECT_EQ(a.line(0).m_connection.m_next, &b.line(0));
    EXPECT_EQ(c.line(0).m_connection.m_previous, nullptr);
}

TEST_F(FriezeCollisionTest, FillOutlines)
{
    {
        // An open frieze starts its fill with its end and its start.
        FriseConfig config = collisionConfig(2);
        // The fill takes the second texture, which leaves the first for the strip itself.
        config.m_fill.m_idTex = 1;
        config.validateData();
        BuiltFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -10)}, false);
        f.m_edges = f.edges();
        vector<Frise::edgeRun> runs = f.oneRun();
        vector<Vec2d> outline;
        f.buildFilling_Points(&config, outline, f.m_edges, runs);
        ASSERT_GE(outline.size(), 4u);
        // Beginning with the end point and then the start gives the outline its closing side, here
        // from (10, -10) straight to (0, 0).
        EXPECT_TRUE(nearPoint(outline[0], Vec2d(10.f, -10.f)));
        EXPECT_TRUE(nearPoint(outline[1], Vec2d(0.f, 0.f)));
    }
    {
        // Cleaning: near points keep the first; collinear points merge
        // only when the fill offset is not 0.
        const std::vector<Vec2d> in = {Vec2d(0, 0), Vec2d(0.005f, 0), Vec2d(5, 0), Vec2d(10, 0), Vec2d(10, 10)};
        struct Case
        {
            f32 offset;
            u32 kept;
        };
        // With offset 0 the point at 0.005 goes and (5, 0) stays, which leaves 4. With 0.5, (5, 0)
        // also goes because it lies on the line from (0, 0) to (10, 0), which leaves 3.
        for (const Case& c : {Case{0.f, 4u}, Case{0.5f, 3u}})
        {
            FriseConfig config = collisionConfig();
            config.m_fill.m_offSet = c.offset;
            BuiltFrieze f(&config);
            vector<Vec2d> filling, safe;
            for (const Vec2d& p : in)
                filling.push_back(p);
            f.setFillingSafe(&config, filling, safe);
            ASSERT_EQ(safe.size(), c.kept) << c.offset;
            // The tolerance of 0.001 is finer than the 0.005 between the two near points, so this
            // does tell which of them was kept.
            EXPECT_TRUE(nearPoint(safe[0], Vec2d(0.f, 0.f)));
            EXPECT_TRUE(nearPoint(safe.back(), Vec2d(10.f, 10.f)));
        }
    }
}

TEST_F(FriezeCollisionTest, FillTriangulatesTheOutline)
{
    // A looped square filled at the down border: the triangles cover the
    // outline polygon exactly; the mapping follows the fill scale.
    FriseConfig config = collisionConfig(2);
    config.m_fill.m_idTex = 1;
    // Mapping divides the position by the scale, so x = 10 gives u = 2.5. A scale of 0 on the
    // second axis must give v = 0 and not a division by zero.
    config.m_fill.m_scale = Vec2d(4.f, 0.f);
    // Offset 0 is the down border, half a unit from the points. It belongs to texture 0, which the
    // runs use, and not to the fill's texture.
    config.m_textureConfigs[0].m_fillOffset = 0.f;
    config.m_textureConfigs[1].m_color = ColorInteger(0x80402010u);
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10), Vec2d(0, 10)}, true);
    f.m_edges = f.edges();
    vector<Frise::edgeRun> runs = f.oneRun();
    // One index list for each texture, made before the build because the fill writes its triangles
    // into list 1, the number of its texture.
    f.m_meshBuildData.m_staticIndexList.resize(2);
    f.buildFilling(f.m_edges, runs);
    // Repeats the two outline steps to get a reference polygon, which the vertices and triangles
    // are then measured against.
    vector<Vec2d> outline, safe;
    f.buildFilling_Points(&config, outline, f.m_edges, runs);
    f.setFillingSafe(&config, outline, safe);
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    const vector<u16>& idx = f.m_meshBuildData.m_staticIndexList[1].m_list;
    ASSERT_EQ(v.size(), safe.size());
    // A simple polygon with n corners splits into n - 2 triangles, so a square with four corners
    // gives 2 triangles and 6 indices.
    ASSERT_EQ(idx.size(), 3u * (safe.size() - 2));
    f32 area = 0.f;
    for (u32 t = 0; t < idx.size(); t += 3)
    {
        const VertexPCT &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        // Absolute areas are added, so triangles wound either way count alike. Overlapping
        // triangles would push the sum above the outline's area and gaps would leave it below.
        area += std::fabs(0.5f * ((b.m_pos.m_x - a.m_pos.m_x) * (c.m_pos.m_y - a.m_pos.m_y) -
                                  (c.m_pos.m_x - a.m_pos.m_x) * (b.m_pos.m_y - a.m_pos.m_y)));
    }
    EXPECT_NEAR(area, std::fabs(signedArea(safe)), 1e-3f);
    // The down border of a counter-clockwise square of height 1 lies outside.
    EXPECT_NEAR(area, 121.f, 1e-2f);
    for (const VertexPCT& vertex : v)
    {
        EXPECT_EQ(vertex.m_color, 0x80402010u);
        EXPECT_FLOAT_EQ(vertex.m_uv.m_x, vertex.m_pos.m_x / 4.f);
        EXPECT_EQ(vertex.m_uv.m_y, 0.f);
    }
    // Nothing without a fill texture.
    config.m_fill.m_idTex = -1;
    // The vertices of the first build are cleared, so that an empty list proves that the second
    // call added nothing.
    f.m_meshBuildData.m_staticVertexList.clear();
    f.buildFilling(f.m_edges, runs);
    EXPECT_TRUE(f.m_meshBuildData.m_staticVertexList.empty());
}

// Drawing the gradient changes later steps: it moves the edges in place and makes the fill offset
// 0, so code that needs the fill's own offset has to ask for it beforehand.
TEST_F(FriezeCollisionTest, GradientQuadsAndOffsetsAfterIt)
{
    FriseConfig config = collisionConfig(1);
    // The only texture is the fill's: no strip, the runs take the fill's
    // own offset until the gradient is drawn.
    config.m_fill.m_idTex = 0;
    config.m_fill.m_offSet = 0.7f;
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -10)}, false);
    f.m_edges = f.edges();
    vector<Frise::edgeRun> runs = f.oneRun();
    EXPECT_FLOAT_EQ(f.getFillOffSet(&config, runs[0]), 0.7f);
    f.m_meshBuildData.m_staticIndexList.resize(1);
    f.buildVB_FillGradient(f.m_edges);
    EXPECT_EQ(f.getFillOffSet(&config, runs[0]), 0.f);
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    ASSERT_EQ(v.size(), 8u); // one quad per edge
    // In each quad the even vertices are opaque and the odd ones fully transparent, so the fade
    // runs across the strip and not along it.
    for (u32 i = 0; i < v.size(); ++i)
        EXPECT_EQ(ColorInteger(v[i].m_color).getAlpha(), (i & 1) ? 0 : 255) << i;
    // The edges now run from corner line to corner line.
    EXPECT_TRUE(nearPoint(f.m_edges[0].m_points[2], f.m_edges[1].m_interDown));
    EXPECT_TRUE(nearPoint(f.m_edges[1].m_points[1], f.m_edges[1].m_interUp));
}

TEST_F(FriezeCollisionTest, ExtremeOptionsStayBounded)
{
    // Smooth factors of 1e30 and offsets far outside [0, 1]: the builds end
    // with finite points on the strip's borders.
    FriseConfig config = collisionConfig(2);
    config.m_fill.m_idTex = 1;
    config.validateData();
    // These values are written after validateData, which would clamp at least the collision
    // offset, so the builders themselves have to bound them.
    config.m_fill.m_isSmooth = 1;
    config.m_fill.m_smoothFactor = 1e30f;
    config.m_collisionFrieze.m_isSmooth = 1;
    config.m_collisionFrieze.m_smoothFactor = 1e30f;
    config.m_textureConfigs[0].m_collisionTex.m_offset = -40.f;
    config.m_textureConfigs[0].m_fillOffset = 1e30f;
    BuiltFrieze f(&config);
    f.setPoints(octagon(), true);
    f.m_edges = f.edges();
    vector<Frise::edgeRun> runs = f.oneRun();
    vector<Frise::collisionRun> collisions;
    f.buildCollision_InExtremity(f.m_edges, runs, collisions);
    ASSERT_EQ(f.lineCount(), 1u);
    const PolyPointList& l = f.line(0).m_edgeData;
    // The bound grows with the number of edges and not with the smooth factor, so a factor of 1e30
    // cannot make the list grow without limit.
    EXPECT_LE(l.getPosCount(), 8u * 66u);
    for (u32 k = 0; k < l.getPosCount(); ++k)
    {
        const f32 r = std::sqrt(l.getPosAt(k).sqrnorm());
        ASSERT_TRUE(std::isfinite(r));
        // The down border is 0.5 outside the sides, and its corners lie at (9.239 + 0.5) /
        // cos(22.5) = 10.54, just under this limit.
        EXPECT_LE(r, 10.6f); // at most the outer (down) border
    }
    vector<Vec2d> outline;
    f.buildFilling_Points(&config, outline, f.m_edges, runs);
    EXPECT_LE(outline.size(), 8u * 70u);
    for (const Vec2d& p : outline)
        ASSERT_TRUE(std::isfinite(p.m_x) && std::isfinite(p.m_y));
}

namespace
{
class FriezeArchiTest : public QANSceneTest::SceneFixture
{
};

// Adds to the shared configuration what the zone tests need: a wall angle of 45 degrees and a
// table of four zones in which no entry names a texture.
FriseConfig archiConfig()
{
    FriseConfig c = collisionConfig();
    c.m_methode = 3;
    c.m_FriseTextureConfigIndexByZone.resize(4);
    for (u32 z = 0; z < 4; ++z)
        c.m_FriseTextureConfigIndexByZone[z] = -1;
    c.m_wallAngle.m_value = 0.78539816f;
    return c;
}
} // namespace

TEST_F(FriezeArchiTest, ZonesByDirection)
{
    struct Case
    {
        f32 wallAngle;
        f32 degrees;
        u32 zone;
    };
    // An edge along +x is zone 0, downwards 1, upwards 2 and along -x 3. The wall angle is the
    // limit around the x axis: 30 degrees is zone 0 with a limit of 45 but zone 2 with 0.2
    // radians, about 11.5 degrees. Exactly 45 degrees still counts as zone 0.
    const Case cases[] = {
        {0.78539816f, 0.f, 0u},    {0.78539816f, -90.f, 1u}, {0.78539816f, 90.f, 2u},
        {0.78539816f, 180.f, 3u},  {0.78539816f, -170.f, 3u}, {0.78539816f, 30.f, 0u},
        {0.2f, 30.f, 2u},          {0.2f, -30.f, 1u},        {0.78539816f, 45.f, 0u},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = archiConfig();
        config.m_wallAngle.m_value = c.wallAngle;
        BuiltFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(1, 0)}, false);
        f.setUvByAngleInArchi();
        const f32 a = c.degrees * 0.017453292f;
        EXPECT_EQ(f.getZoneId_InArchi(Vec2d(std::cos(a), std::sin(a))), c.zone) << c.wallAngle << " " << c.degrees;
        // A locked zone wins over the direction.
        f.m_lockTexture = Frise::LockTexture_Bottom;
        // Bottom is zone 3 whatever the direction, even for those that gave 0, 1 or 2 just above.
        EXPECT_EQ(f.getZoneId_InArchi(Vec2d(std::cos(a), std::sin(a))), 3u);
    }
}

TEST_F(FriezeArchiTest, ClockwiseRectangleHasFourZonesAndOutwardCorners)
{
    FriseConfig config = archiConfig();
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -5), Vec2d(0, -5)}, true);
    f.m_meshBuildData.m_staticIndexList.resize(1);
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    f.buildFrieze_InArchi(edges, runs);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(runs.size(), 4u);
    // Indexed by edge: the outline goes right, down, left and up, which gives zones 0, 1, 3 and 2.
    // The runs are looked up through their start edge, so the test does not depend on the order
    // they come in.
    const u32 zoneOfEdge[4] = {0u, 1u, 3u, 2u};
    for (const Frise::edgeRun& run : runs)
    {
        EXPECT_EQ(run.m_edgeCount, 1u);
        EXPECT_EQ(run.m_idZone, zoneOfEdge[run.m_idEdgeStart]) << run.m_idEdgeStart;
        // A positive corner angle means that the corner turns outwards, which is what calls for a
        // corner piece between two strips.
        EXPECT_GT(edges[run.m_idEdgeStart].m_cornerAngle, 0.f);
    }
    // Each run: a corner piece of four vertices from the previous edge's up
    // stop to the run's first up start, then its strip.
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    ASSERT_GE(v.size(), 4u);
    const Frise::edgeFrieze& e = edges[runs[0].m_idEdgeStart];
    // Adding 3 modulo 4 steps back one edge and wraps, so the edge before edge 0 is edge 3.
    const Frise::edgeFrieze& eL = edges[(runs[0].m_idEdgeStart + 3) % 4];
    EXPECT_TRUE(nearPoint(Vec2d(v[0].m_pos.m_x, v[0].m_pos.m_y), eL.m_points[3]));
    EXPECT_TRUE(nearPoint(Vec2d(v[1].m_pos.m_x, v[1].m_pos.m_y), e.m_interUp));
    EXPECT_TRUE(nearPoint(Vec2d(v[2].m_pos.m_x, v[2].m_pos.m_y), e.m_points[0]));
    EXPECT_TRUE(nearPoint(Vec2d(v[3].m_pos.m_x, v[3].m_pos.m_y), e.m_points[1]));
    const vector<u16>& idx = f.m_meshBuildData.m_staticIndexList[0].m_list;
    ASSERT_EQ(idx.size() % 3, 0u);
    // Corner pieces and strips share one index list and one vertex list, so an index taken from
    // the wrong base could point past the end.
    for (u16 i : idx)
        ASSERT_LT(i, v.size());
    // Collision: one closed line round the rectangle's middle, square corners.
    vector<Frise::collisionRun> collisions;
    f.buildCollision_InArchi(edges, runs, collisions);
    ASSERT_EQ(f.lineCount(), 1u);
    const PolyPointList& l = f.line(0).m_edgeData;
    EXPECT_TRUE(l.isLooping());
    // 10 x 5 = 50; rounded or cut corners would lose area. The absolute value is needed because
    // the outline runs clockwise and its signed area is negative.
    EXPECT_NEAR(std::fabs(signedArea(l)), 50.f, 0.01f);
}

// This lock still gives every edge the zone of its direction, unlike the bottom lock, which
// overrides it. Going right, up, left and down gives zones 0, 2, 3 and 1, with the runs in edge
// order.
TEST_F(FriezeArchiTest, SwitchLockMakesOneRunPerEdgeAlongTheContinuity)
{
    FriseConfig config = archiConfig();
    config.validateData();
    BuiltFrieze f(&config);
    f.m_lockTexture = Frise::LockTexture_Switch;
    // Counter-clockwise: every corner turns inwards.
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10), Vec2d(0, 10)}, true);
    f.m_meshBuildData.m_staticIndexList.resize(1);
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    f.buildFrieze_InArchi(edges, runs);
    ASSERT_EQ(runs.size(), 4u);
    const u32 zones[4] = {0u, 2u, 3u, 1u};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(runs[i].m_idEdgeStart, i);
        EXPECT_EQ(runs[i].m_edgeCount, 1u);
        EXPECT_EQ(runs[i].m_idZone, zones[i]) << i;
    }
}

TEST_F(FriezeArchiTest, FloorIntoCeilingGetsAWallEdge)
{
    // A floor edge turning sharply into a ceiling edge skips the right wall:
    // a snapped edge of that zone is put between them.
    FriseConfig config = archiConfig();
    config.validateData();
    BuiltFrieze f(&config);
    // The second edge runs along (-10, -8), about -141 degrees. That is beyond -135, so it is zone
    // 3, and the step from 0 to 3 passes over zone 1.
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, -8)}, false);
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    f.m_meshBuildData.m_staticIndexList.resize(1);
    f.buildFrieze_InArchi(edges, runs);
    ASSERT_EQ(edges.size(), 3u);
    const Frise::edgeFrieze& wall = edges[1];
    EXPECT_TRUE(wall.m_snap);
    EXPECT_EQ(f.getZoneId_InArchi(wall.m_sight), 1u);
    // 2 x |corner angle| x height / pi x the visual offset; the corner turns
    // from 0 to -141 degrees.
    const f32 turn = 3.14159265f - std::atan2(8.f, 10.f);
    // With a turn of 2.467 radians the length is 2 x 2.467 / 3.1416 x 0.5, about 0.785. A sharper
    // turn therefore gives a longer wall edge.
    EXPECT_NEAR(std::sqrt(wall.m_sight.sqrnorm()), 2.f * turn * 1.f / 3.14159265f * 0.5f, 1e-3f);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].m_idZone, 1u);
    // Locked zones insert nothing.
    BuiltFrieze locked(&config);
    // With the zone locked both edges belong to the same one, so there is no zone between them to
    // fill and the count stays at 2.
    locked.m_lockTexture = Frise::LockTexture_Top;
    locked.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, -8)}, false);
    vector<Frise::edgeFrieze> lockedEdges;
    vector<Frise::edgeRun> lockedRuns;
    locked.m_meshBuildData.m_staticIndexList.resize(1);
    locked.buildFrieze_InArchi(lockedEdges, lockedRuns);
    EXPECT_EQ(lockedEdges.size(), 2u);
}

TEST_F(FriezeArchiTest, AlternatingCornerPiecesAndSwitchVariants)
{
    FriseConfig config = archiConfig();
    config.validateData();
    BuiltFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -5)}, false);
    const vector<Frise::edgeFrieze> edges = f.edges();
    ASSERT_EQ(edges.size(), 2u);
    // The first four entries are the texture coordinates of the piece's corners, and these are
    // what the test compares below.
    const Vec2d square[5] = {Vec2d(0, 0.5f), Vec2d(0, 0.25f), Vec2d(0.25f, 0.5f), Vec2d(0.25f, 0.25f), Vec2d(1, 0)};
    const ColorInteger white(0xFFFFFFFFu);
    Frise::IndexList list;
    // Shared by the cases, because the alternation lives in this counter and not in the frieze.
    // The order of the cases is therefore part of the test.
    u32 counter = 0;
    struct Case
    {
        bool alternate;
        f32 variance;
        f32 offset;
    };
    // Alternating: 0 then 0.5 then 0 again; a switch variant overrides.
    const Case cases[] = {{true, -1.f, 0.f}, {true, -1.f, 0.5f}, {true, 1.f, 0.5f}, {true, -1.f, 0.f},
                          {false, -1.f, 0.f}};
    for (const Case& c : cases)
    {
        // Vertices pile up over the cases, so the position where this piece begins is noted before
        // it is built.
        const u32 first = f.m_meshBuildData.m_staticVertexList.size();
        f.buildVB_Static_CornerSquareExt(&config, list, edges[1], edges[0], square, c.alternate, &counter, white, white,
                                         true, c.variance);
        ASSERT_EQ(f.m_meshBuildData.m_staticVertexList.size(), first + 4);
        for (u32 k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(f.m_meshBuildData.m_staticVertexList[first + k].m_uv.m_x, square[k].m_x + c.offset)
                << first;
    }
    // Each piece is two triangles, so its four vertices take six indices, and five pieces give 30.
    EXPECT_EQ(list.m_list.size(), 6u * 5u);
}

namespace
{
class FriezeCookTest : public QANSceneTest::SceneFixture
{
};

class PlacedFrieze : public BuiltFrieze
{
public:
    using BuiltFrieze::BuiltFrieze;
    // Writes the position straight into the member. setPos would also move lines that are already
    // built, and here the place has to be set without any such side effect.
    void place(const Vec3d& pos) { m_pos = pos; }
};
} // namespace

TEST_F(FriezeCookTest, CookerBuildLoadsAsTheRunTimeBuild)
{
    // A filled, colliding architecture loop, built by the cooker where the
    // scene puts it, written, read and finished as a map load does, must
    // give what a build at load gives: the same strips and collision points.
    FriseConfig config = archiConfig();
    config.m_textureConfigs.resize(2);
    config.m_textureConfigs[1].m_friendly = StringID("body");
    // The fill names its texture by the same friendly id as texture 1 instead of by number. Both
    // have to be in place before finalizeData, which prepares the configuration for the build.
    config.m_fill.m_friendly = StringID("body");
    config.m_fill.m_offSet = 1.f;
    config.finalizeData();
    // The last point repeats the first and the loop flag is set as well, so the loop is closed in
    // the data itself. The inner corner at (3, -2) makes the outline concave.
    const std::vector<Vec2d> points = {Vec2d(0, 0), Vec2d(6, 0), Vec2d(6, -2), Vec2d(3, -2), Vec2d(3, -4),
                                       Vec2d(0, -4), Vec2d(0, 0)};
    const Vec3d place(1.5f, -2.f, 0.f);
    // Takes the base type, so the reference and the plain cooked frieze get the same points and
    // place.
    auto fill = [&](Frise& f) {
        for (const Vec2d& p : points)
            f.m_pointsList.addPoint(p, -1);
        f.m_pointsList.setLoop(1);
        f.setLocalInitialPos(place);
    };
    PlacedFrieze atLoad(&config);
    fill(atLoad);
    atLoad.place(place);
    atLoad.forceRecomputeData(0);
    ASSERT_NE(atLoad.m_pMeshStaticData, nullptr);
    ASSERT_EQ(atLoad.lineCount(), 1u);

    // A plain Frise without a configuration: buildForCook is handed one for the build and must not
    // keep the pointer, as the next checks confirm.
    Frise cooked;
    fill(cooked);
    cooked.buildForCook(&config);
    EXPECT_EQ(cooked.getConfig(), nullptr);
    EXPECT_EQ(cooked.m_preComputedForCook, 1);
    EXPECT_EQ(cooked.m_xfForCook.m_pos, Vec2d(place.m_x, place.m_y));
    ASSERT_FALSE(cooked.m_meshBuildData.m_staticVertexList.empty());
    PlacedFrieze loaded(&config);
    ASSERT_TRUE(QANSceneTest::copyCooked(cooked, loaded));
    // The loaded frieze is put where the cooker built it, as the stored transform records, before
    // the cooked data is finished. The results can then be compared without allowing for a move.
    loaded.place(place);
    loaded.executeRecomputeDataCooked();
    loaded.checkUpdateTransformForDataCooked();
    ASSERT_NE(loaded.m_pMeshStaticData, nullptr);
    const QAN_Mesh& a = atLoad.m_pMeshStaticData->m_mesh;
    const QAN_Mesh& b = loaded.m_pMeshStaticData->m_mesh;
    ASSERT_EQ(a.getNbMeshElement(), b.getNbMeshElement());
    for (u32 e = 0; e < a.getNbMeshElement(); ++e)
        EXPECT_EQ(a.getMeshElement(e).m_count, b.getMeshElement(e).m_count) << e;
    // Bounds and points are compared exactly, with no tolerance: reading a cooked frieze must not
    // change a single value.
    EXPECT_EQ(loaded.m_pMeshStaticData->m_aabbWorld.getMin(), atLoad.m_pMeshStaticData->m_aabbWorld.getMin());
    EXPECT_EQ(loaded.m_pMeshStaticData->m_aabbWorld.getMax(), atLoad.m_pMeshStaticData->m_aabbWorld.getMax());
    ASSERT_EQ(loaded.lineCount(), 1u);
    const PolyPointList& want = atLoad.line(0).m_edgeData;
    const PolyPointList& got = loaded.line(0).m_edgeData;
    ASSERT_EQ(got.getPosCount(), want.getPosCount());
    EXPECT_EQ(got.isLooping(), want.isLooping());
    for (u32 k = 0; k < want.getPosCount(); ++k)
        EXPECT_EQ(got.getPosAt(k), want.getPosAt(k)) << k;
    EXPECT_NE(loaded.line(0).m_physShape, nullptr);
    // The build lists are emptied once the mesh has been made from them, so code that runs later
    // has to read the mesh and not these lists.
    EXPECT_TRUE(loaded.m_meshBuildData.m_staticVertexList.empty());
}

TEST_F(FriezeCookTest, SceneCookBuildsFriezesFromTheConfigurationBesideIt)
{
    // A writable array and not a string constant, because mkdtemp puts the real name in place of
    // the X characters.
    char dir[] = "/tmp/qk_frieze_cook_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // cooker reads it.
    std::ofstream(root + "/ledge.fcg.txt") << "class FriseConfig\nmethode 11\nheight 0.4\ncollision build=1\n"
                                              "texture zone=top texture=world/a.tga\n";
    std::ofstream(root + "/wrong.fcg.txt") << "class GameMaterial_Template\n";
    struct Case
    {
        const char* config;
        const char* error; // empty: cooks
    };
    // The second file is not written, which gives the read error. The third exists but its first
    // line names another class, so it fails while being parsed. Both messages have to reach the
    // caller through the error string.
    const Case cases[] = {
        {"world/ledge.fcg", ""},
        {"world/missing.fcg", "frieze 'f': cannot read"},
        {"world/wrong.fcg", "expected 'class FriseConfig'"},
    };
    for (const Case& c : cases)
    {
        // The scene file itself does not exist, as its text is passed in directly. The path serves
        // to find the configuration: world/ledge.fcg is read as ledge.fcg.txt from the same
        // directory.
        QANTools::setSourcePath(root + "/scene.isc.txt");
        const std::string source = std::string("frieze f ") + c.config + " pos=1,2\npoints 0,0 4,0 4,-1 0,-1 0,0\nloop\n";
        std::vector<u8> plain, built;
        std::string error;
        const bool ok = QANTools::cookScene(source, false, built, error, true);
        // Success and an expected message exclude each other, so a case that cooks when it should
        // fail is caught here, before its message is looked for.
        EXPECT_EQ(ok, *c.error == '\0') << c.config << ": " << error;
        if (!ok)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        // The built lists and collision lines make the cooked scene larger.
        ASSERT_TRUE(QANTools::cookScene(source, plain, error)) << error;
        // The same scene is cooked without the frieze build for comparison. The margin of 200
        // bytes keeps a few extra fields from passing as built geometry.
        EXPECT_GT(built.size(), plain.size() + 200u);
    }
    // The source path outlasts the cook calls, so it is reset to keep the temporary directory out
    // of later tests.
    QANTools::setSourcePath("");
    std::remove((root + "/ledge.fcg.txt").c_str());
    std::remove((root + "/wrong.fcg.txt").c_str());
    // rmdir removes an empty directory and nothing else, so both files have to be deleted first.
    rmdir(dir);
}
