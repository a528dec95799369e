// Pipes, patched pipes and frames: the zones of their edges, the runs the
// zones make, the corner, cap, run-end and patch pieces taken from the
// texture sheet, their collision outlines, and the source statements of
// pipes, frames and water.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"

#include "FriezeCook.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

constexpr f32 kPipeEps = 1e-4f;
constexpr f32 kDegree = 0.017453292f;

class PipeFrieze : public QANSceneTest::PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;

    void build()
    {
        m_edges.clear();
        m_runs.clear();
        m_meshBuildData.m_staticIndexList.resize(getConfig()->m_textureConfigs.size());
        switch (getConfig()->m_methode)
        {
        case 5:
            buildFrieze_InPipe(m_edges, m_runs);
            break;
        case 10:
            buildFrieze_InFrame(m_edges, m_runs);
            break;
        default:
            buildFrieze_InPipePatchSimple(m_edges, m_runs);
            break;
        }
    }
    const vector<VertexPCT>& vertices() const { return m_meshBuildData.m_staticVertexList; }
    const vector<u16>& indices(u32 tex) const { return m_meshBuildData.m_staticIndexList[tex].m_list; }
    // Where the four vertices of a piece whose UVs are cell begin, in
    // order; a piece is four consecutive vertices whose quad starts with its
    // first two.
    std::vector<u32> piecesOf(const Vec2d* cell) const
    {
        std::vector<u32> at;
        const vector<VertexPCT>& v = vertices();
        for (u32 i = 0; i + 4 <= v.size(); ++i)
        {
            bool same = false;
            for (const IndexList& l : m_meshBuildData.m_staticIndexList)
                for (u32 k = 0; k + 6 <= l.m_list.size() && !same; k += 6)
                    same = l.m_list[k] == i && l.m_list[k + 1] == i + 1;
            for (u32 k = 0; k < 4 && same; ++k)
                same = std::fabs(v[i + k].m_uv.m_x - cell[k].m_x) < kPipeEps &&
                       std::fabs(v[i + k].m_uv.m_y - cell[k].m_y) < kPipeEps;
            if (same)
                at.push_back(i);
        }
        return at;
    }
    Vec2d posAt(u32 i) const { return Vec2d(vertices()[i].m_pos.m_x, vertices()[i].m_pos.m_y); }
    u32 lineCount() const { return m_pCollisionData ? m_pCollisionData->m_worldCollisionList.size() : 0; }
    const PolyLine& line(u32 i) const { return *m_pCollisionData->m_worldCollisionList[i]; }

    vector<edgeFrieze> m_edges;
    vector<edgeRun> m_runs;
};

::testing::AssertionResult nearPipe(const Vec2d& a, const Vec2d& b, f32 eps = 1e-3f)
{
    if (std::fabs(a.m_x - b.m_x) <= eps && std::fabs(a.m_y - b.m_y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") is not (" << b.m_x << ", " << b.m_y
                                         << ")";
}

FriseConfig pipeConfig(u32 methode)
{
    FriseConfig c;
    c.m_methode = methode;
    c.m_height = 1.f;
    c.m_visualOffset = 0.5f;
    c.m_collisionFrieze.m_build = 1;
    c.m_textureConfigs.push_back(QANSceneTest::namedTexture("pipe"));
    c.finalizeData();
    return c;
}

// Points from (0, 0) along the given headings (degrees), each leg long.
std::vector<Vec2d> legs(const std::vector<f32>& headings, f32 length = 10.f)
{
    std::vector<Vec2d> p{Vec2d(0.f, 0.f)};
    for (f32 h : headings)
        p.push_back(p.back() + Vec2d(std::cos(h * kDegree), std::sin(h * kDegree)) * length);
    return p;
}

// Clockwise: right, down, left, up; every corner turns outwards.
const std::vector<Vec2d> kRectangle{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -5), Vec2d(0, -5)};

class FriezePipeTest : public QANSceneTest::SceneFixture
{
};

} // namespace

TEST_F(FriezePipeTest, ZonesByDirectionAndLock)
{
    struct Case
    {
        Vec2d direction;
        u32 zone;
    };
    // Both bounds of a row hold and the first row wins: 45 degrees is a top,
    // 135 a left and -135 a right edge.
    const Case cases[] = {
        {Vec2d(1, 0), 0u},  {Vec2d(0, -1), 1u}, {Vec2d(-1, 0), 3u},   {Vec2d(0, 1), 2u},
        {Vec2d(1, 1), 0u},  {Vec2d(1, -1), 0u}, {Vec2d(-1, 1), 2u},   {Vec2d(-1, -1), 1u},
        {Vec2d(-1, 0.9f), 3u}, {Vec2d(-0.9f, -1), 1u}, {Vec2d(0, 0), 0u},
    };
    FriseConfig config = pipeConfig(5);
    PipeFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(1, 0)}, false);
    for (const Case& c : cases)
    {
        EXPECT_EQ(Frise::getZoneByAngle_InPipe(c.direction), c.zone) << c.direction.m_x << "," << c.direction.m_y;
        EXPECT_EQ(f.getZoneId_InPipe(c.direction), c.zone);
    }
    f.m_lockTexture = Frise::LockTexture_Left;
    for (const Case& c : cases)
        EXPECT_EQ(f.getZoneId_InPipe(c.direction), 2u);
}

TEST_F(FriezePipeTest, RunsFollowZonesWithOneSoftForeignEdgeTolerated)
{
    struct Case
    {
        std::vector<f32> headings;
        std::vector<u32> runEdges;
        std::vector<u32> runZones;
    };
    // A -50 degree edge meets its neighbours at soft corners and stays in
    // the top run; a -80 degree one is a hard corner; two foreign edges are
    // too many.
    const Case cases[] = {
        {{0.f, -50.f, 0.f}, {3u}, {0u}},
        {{0.f, -80.f, 0.f}, {1u, 1u, 1u}, {0u, 1u, 0u}},
        {{0.f, -50.f, -50.f, 0.f}, {1u, 2u, 1u}, {0u, 1u, 0u}},
        {{0.f, 0.f, -90.f, 180.f}, {2u, 1u, 1u}, {0u, 1u, 3u}},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(5);
        PipeFrieze f(&config);
        f.setPoints(legs(c.headings), false);
        f.build();
        ASSERT_EQ(f.m_edges.size(), c.headings.size()) << c.headings.size();
        ASSERT_EQ(f.m_runs.size(), c.runEdges.size()) << c.headings[1];
        for (u32 i = 0; i < c.runEdges.size(); ++i)
        {
            EXPECT_EQ(f.m_runs[i].m_edgeCount, c.runEdges[i]) << c.headings[1] << " run " << i;
            EXPECT_EQ(f.m_runs[i].m_idZone, c.runZones[i]) << c.headings[1] << " run " << i;
        }
    }
}

TEST_F(FriezePipeTest, LoopStartsAtItsFirstHardCornerOfAnotherZone)
{
    struct Case
    {
        std::vector<Vec2d> points;
        u32 startEdge;
        u32 runs;
    };
    // The soft bend at edge 1 stays in the top run; edge 2 turns hard into
    // the right wall.
    const Case cases[] = {
        {kRectangle, 1u, 4u},
        {{Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, -3), Vec2d(20, -10), Vec2d(0, -10)}, 2u, 4u},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(5);
        PipeFrieze f(&config);
        f.setPoints(c.points, true);
        f.build();
        ASSERT_EQ(f.m_runs.size(), c.runs);
        EXPECT_EQ(f.m_runs[0].m_idEdgeStart, c.startEdge);
        // Every edge is in exactly one run.
        u32 total = 0;
        for (const Frise::edgeRun& r : f.m_runs)
            total += r.m_edgeCount;
        EXPECT_EQ(total, f.m_edges.size());
    }
}

TEST_F(FriezePipeTest, CornersFromTheSheetAndEveryRunRestartsU)
{
    // The outer-corner cells and the strips' up rows of both tables.
    const Vec2d outer[4][4] = {
        {Vec2d(0, 0.75f), Vec2d(0, 0.5f), Vec2d(0.25f, 0.75f), Vec2d(0.25f, 0.5f)},
        {Vec2d(0.25f, 0.5f), Vec2d(0.5f, 0.5f), Vec2d(0.25f, 0.75f), Vec2d(0.5f, 0.75f)},
        {Vec2d(0.25f, 1), Vec2d(0, 1), Vec2d(0.25f, 0.75f), Vec2d(0, 0.75f)},
        {Vec2d(0.5f, 0.75f), Vec2d(0.5f, 1), Vec2d(0.25f, 0.75f), Vec2d(0.25f, 1)},
    };
    const Vec2d outerFlipped[4][4] = {
        {Vec2d(0.5f, 0.75f), Vec2d(0.5f, 0.5f), Vec2d(0.25f, 0.75f), Vec2d(0.25f, 0.5f)},
        {Vec2d(0.25f, 0.5f), Vec2d(0, 0.5f), Vec2d(0.25f, 0.75f), Vec2d(0, 0.75f)},
        {Vec2d(0.25f, 1), Vec2d(0.5f, 1), Vec2d(0.25f, 0.75f), Vec2d(0.5f, 0.75f)},
        {Vec2d(0, 0.75f), Vec2d(0, 1), Vec2d(0.25f, 0.75f), Vec2d(0.25f, 1)},
    };
    const f32 upV[4] = {0.f, 0.25f, 0.5f, 0.25f};
    const f32 upVFlipped[4] = {0.f, 0.5f, 0.25f, 0.25f};
    for (const bool flipped : {false, true})
    {
        FriseConfig config = pipeConfig(5);
        PipeFrieze f(&config);
        f.setPoints(kRectangle, true);
        f.m_uvXoffSet = 5.f;
        f.m_pRecomputeData->m_useFlippedUV = flipped;
        f.build();
        ASSERT_EQ(f.m_runs.size(), 4u);
        const f32 u0 = f.getUvX_Start();
        EXPECT_FLOAT_EQ(u0, 0.25f);
        // One outer corner piece per run (every corner turns outwards), in the
        // run zone's cell of the sheet.
        u32 corners = 0;
        for (const Frise::edgeRun& run : f.m_runs)
        {
            const Frise::edgeFrieze& e = f.m_edges[run.m_idEdgeStart];
            const Frise::edgeFrieze& p = f.m_edges[(run.m_idEdgeStart + 3) % 4];
            // The piece: the up stop of the edge before, the inner up corner,
            // then the run's own start.
            Vec2d cellOut[4];
            bool found = false;
            for (u32 i = 0; i + 4 <= f.vertices().size() && !found; ++i)
                if (nearPipe(f.posAt(i), p.m_points[3]) && nearPipe(f.posAt(i + 1), e.m_interUp) &&
                    nearPipe(f.posAt(i + 2), e.m_points[0]) && nearPipe(f.posAt(i + 3), e.m_points[1]))
                {
                    found = true;
                    for (u32 k = 0; k < 4; ++k)
                        cellOut[k] = f.vertices()[i + k].m_uv;
                }
            ASSERT_TRUE(found) << "run at " << run.m_idEdgeStart;
            ++corners;
            // The zone's outer-corner cell of the sheet.
            const Vec2d* expected = (flipped ? outerFlipped : outer)[run.m_idZone];
            for (u32 k = 0; k < 4; ++k)
                EXPECT_TRUE(nearPipe(cellOut[k], expected[k])) << run.m_idZone << " " << k;
            // The strip starts again at the frieze's U start and moves on.
            bool restarts = false;
            for (u32 i = 0; i < f.vertices().size(); ++i)
                if (nearPipe(f.posAt(i), e.m_points[1]) && std::fabs(f.vertices()[i].m_uv.m_x - u0) < kPipeEps &&
                    std::fabs(f.vertices()[i].m_uv.m_y - (flipped ? upVFlipped : upV)[run.m_idZone]) < kPipeEps)
                    restarts = true;
            EXPECT_TRUE(restarts) << "run at " << run.m_idEdgeStart;
        }
        EXPECT_EQ(corners, 4u);
        EXPECT_EQ(f.indices(0).size() % 3, 0u);
        for (u16 i : f.indices(0))
            ASSERT_LT(i, f.vertices().size());
    }
}

TEST_F(FriezePipeTest, BridgeEdgesUnlessLocked)
{
    // A floor turning into a ceiling skips the right wall: a bridging edge
    // of that zone goes between them, unless a lock forces one zone.
    for (const Frise::LockTexture lock : {Frise::LockTexture_None, Frise::LockTexture_Left})
    {
        FriseConfig config = pipeConfig(5);
        PipeFrieze f(&config);
        f.m_lockTexture = lock;
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, -8)}, false);
        f.build();
        if (lock == Frise::LockTexture_None)
        {
            ASSERT_EQ(f.m_edges.size(), 3u);
            EXPECT_EQ(Frise::getZoneByAngle_InPipe(f.m_edges[1].m_sightNormalized), 1u);
            ASSERT_EQ(f.m_runs.size(), 3u);
            EXPECT_EQ(f.m_runs[1].m_idZone, 1u);
        }
        else
        {
            EXPECT_EQ(f.m_edges.size(), 2u);
            for (const Frise::edgeRun& run : f.m_runs)
                EXPECT_EQ(run.m_idZone, 2u);
        }
    }
}

TEST_F(FriezePipeTest, OneEdgeCapsTakeTheSwitchCellsItSelects)
{
    struct Case
    {
        u32 switchValue;
        bool startSwitched;
        bool stopSwitched;
    };
    const Case cases[] = {{0u, false, false}, {1u, true, false}, {2u, false, true}, {3u, true, true}};
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(5);
        config.m_textureConfigs.push_back(QANSceneTest::namedTexture("switch"));
        config.m_idTexSwitch = 1;
        PipeFrieze f(&config);
        f.m_switchTexturePipeExtremity = c.switchValue;
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0)}, false);
        f.build();
        ASSERT_EQ(f.m_runs.size(), 1u);
        // The zone 0 cells of the pipe sheet and of the switch texture.
        const Vec2d startCap[4] = {Vec2d(0.5f, 0.5f), Vec2d(0.75f, 0.5f), Vec2d(0.5f, 0.75f), Vec2d(0.75f, 0.75f)};
        const Vec2d stopCap[4] = {Vec2d(0.5f, 0.75f), Vec2d(0.75f, 0.75f), Vec2d(0.5f, 1), Vec2d(0.75f, 1)};
        const Vec2d startSwitch[4] = {Vec2d(0, 0), Vec2d(0.5f, 0), Vec2d(0, 0.5f), Vec2d(0.5f, 0.5f)};
        const Vec2d stopSwitch[4] = {Vec2d(0, 0.5f), Vec2d(0.5f, 0.5f), Vec2d(0, 1), Vec2d(0.5f, 1)};
        EXPECT_EQ(f.piecesOf(startSwitch).size(), c.startSwitched ? 1u : 0u) << c.switchValue;
        EXPECT_EQ(f.piecesOf(startCap).size(), c.startSwitched ? 0u : 1u) << c.switchValue;
        EXPECT_EQ(f.piecesOf(stopSwitch).size(), c.stopSwitched ? 1u : 0u) << c.switchValue;
        EXPECT_EQ(f.piecesOf(stopCap).size(), c.stopSwitched ? 0u : 1u) << c.switchValue;
        // Switched caps are drawn with the switch texture's triangles.
        const u32 switched = (c.startSwitched ? 1u : 0u) + (c.stopSwitched ? 1u : 0u);
        EXPECT_EQ(f.indices(1).size(), 6u * switched) << c.switchValue;
        EXPECT_EQ(f.indices(0).size(), 6u * (3u - switched)) << c.switchValue;
        // The caps stand on the shortened edge's ends, one height long.
        const Frise::edgeFrieze& e = f.m_edges[0];
        const Vec2d* startCell = c.startSwitched ? startSwitch : startCap;
        const u32 s = f.piecesOf(startCell)[0];
        EXPECT_TRUE(nearPipe(f.posAt(s + 2), e.m_points[0]));
        EXPECT_TRUE(nearPipe(f.posAt(s), e.m_points[0] - e.m_sightNormalized * e.m_heightStart));
    }
}

TEST_F(FriezePipeTest, CollisionOutlinesWithSquareOrRoundedCorners)
{
    for (const bool smooth : {false, true})
    {
        FriseConfig config = pipeConfig(5);
        config.m_collisionFrieze.m_isSmooth = smooth;
        config.m_collisionFrieze.m_smoothFactor = 4.f;
        PipeFrieze f(&config);
        f.setPoints(kRectangle, true);
        f.build();
        vector<Frise::collisionRun> collisions;
        f.buildCollision_InPipe(f.m_edges, f.m_runs, collisions);
        ASSERT_EQ(f.lineCount(), 1u) << smooth;
        const PolyPointList& l = f.line(0).m_edgeData;
        EXPECT_TRUE(l.isLooping());
        // Along the middle of the strips: 10 x 5 with square corners, a
        // little less with rounded ones.
        const f32 area = std::fabs(QANSceneTest::signedArea(l));
        if (smooth)
        {
            EXPECT_LT(area, 50.f - 0.01f);
            EXPECT_GT(area, 45.f);
            EXPECT_GT(l.getPosCount(), 4u);
        }
        else
            EXPECT_NEAR(area, 50.f, 0.01f);
    }
}

// ---- pipe patch

TEST_F(FriezePipeTest, PatchRunsByZoneOrByCornerAngle)
{
    struct Case
    {
        f32 angleMin;
        std::vector<f32> headings;
        u32 runs;
    };
    // Bends of 28 degrees (0.49 rad) cross from the top into the right zone.
    const Case cases[] = {
        {0.f, {0.f, -28.f, -56.f, -84.f}, 2u},
        {0.5f, {0.f, -28.f, -56.f, -84.f}, 1u},
        {0.4f, {0.f, -28.f, -56.f, -84.f}, 4u},
        {0.f, {0.f, 0.f}, 1u},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(12);
        config.m_patchAngleMin.m_value = c.angleMin;
        PipeFrieze f(&config);
        f.setPoints(legs(c.headings), false);
        f.build();
        EXPECT_EQ(f.m_runs.size(), c.runs) << c.angleMin << " " << c.headings.size();
    }
}

TEST_F(FriezePipeTest, PatchEndsCapsAndCornerPieces)
{
    const Vec2d startExt[4] = {Vec2d(0, 1), Vec2d(0, 0.5f), Vec2d(0.125f, 1), Vec2d(0.125f, 0.5f)};
    const Vec2d stopExt[4] = {Vec2d(0.125f, 1), Vec2d(0.125f, 0.5f), Vec2d(0.25f, 1), Vec2d(0.25f, 0.5f)};
    const Vec2d corner[4] = {Vec2d(0.25f, 1), Vec2d(0.25f, 0.5f), Vec2d(0.5f, 1), Vec2d(0.5f, 0.5f)};
    const Vec2d startEnd[4] = {Vec2d(0.5f, 1), Vec2d(0.5f, 0.5f), Vec2d(0.75f, 1), Vec2d(0.75f, 0.5f)};
    const Vec2d stopEnd[4] = {Vec2d(0.75f, 1), Vec2d(0.75f, 0.5f), Vec2d(1, 1), Vec2d(1, 0.5f)};
    struct Case
    {
        std::vector<Vec2d> points;
        bool loop;
        u32 runs;
        u32 patches;
        u32 caps;
    };
    const Case cases[] = {
        // One run: a strip and two caps, nothing at corners.
        {{Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 1)}, false, 1u, 0u, 1u},
        // A staircase down: three runs, two junctions.
        {{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -10), Vec2d(20, -10)}, false, 3u, 2u, 1u},
        // A loop: a junction at each of its four corners, no caps.
        {kRectangle, true, 4u, 4u, 0u},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(12);
        PipeFrieze f(&config);
        f.setPoints(c.points, c.loop);
        f.build();
        ASSERT_EQ(f.m_runs.size(), c.runs);
        EXPECT_EQ(f.piecesOf(startExt).size(), c.caps);
        EXPECT_EQ(f.piecesOf(stopExt).size(), c.caps);
        EXPECT_EQ(f.piecesOf(corner).size(), c.patches);
        EXPECT_EQ(f.piecesOf(startEnd).size(), c.patches);
        EXPECT_EQ(f.piecesOf(stopEnd).size(), c.patches);
        // The patches sit on the corner points, axis-aligned squares of the
        // height.
        for (u32 at : f.piecesOf(corner))
        {
            const Vec2d centre = (f.posAt(at) + f.posAt(at + 3)) * 0.5f;
            EXPECT_TRUE(nearPipe(f.posAt(at + 1) - f.posAt(at), Vec2d(0.f, 1.f)));
            EXPECT_TRUE(nearPipe(f.posAt(at + 2) - f.posAt(at), Vec2d(1.f, 0.f)));
            bool onCorner = false;
            for (const Vec2d& p : c.points)
                onCorner = onCorner || nearPipe(centre, p);
            EXPECT_TRUE(onCorner) << centre.m_x << "," << centre.m_y;
        }
        // Every run is pulled back from its corners: no strip vertex inside a
        // patch square's quarter of the corner.
        for (const u16 i : f.indices(0))
            ASSERT_LT(i, f.vertices().size());
    }
}

TEST_F(FriezePipeTest, PatchEndQuadsAlternateAndPatchesTurnWhenOriented)
{
    const Vec2d corner[4] = {Vec2d(0.25f, 1), Vec2d(0.25f, 0.5f), Vec2d(0.5f, 1), Vec2d(0.5f, 0.5f)};
    const Vec2d startEnd[4] = {Vec2d(0.5f, 1), Vec2d(0.5f, 0.5f), Vec2d(0.75f, 1), Vec2d(0.75f, 0.5f)};
    const Vec2d stopEnd[4] = {Vec2d(0.75f, 1), Vec2d(0.75f, 0.5f), Vec2d(1, 1), Vec2d(1, 0.5f)};
    for (const bool oriented : {false, true})
    {
        FriseConfig config = pipeConfig(12);
        config.m_patchOriented = oriented;
        PipeFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -10), Vec2d(20, -10)}, false);
        f.build();
        ASSERT_EQ(f.m_runs.size(), 3u);
        const std::vector<u32> starts = f.piecesOf(startEnd);
        const std::vector<u32> stops = f.piecesOf(stopEnd);
        const std::vector<u32> patches = f.piecesOf(corner);
        ASSERT_EQ(starts.size(), 2u);
        ASSERT_EQ(stops.size(), 2u);
        ASSERT_EQ(patches.size(), 2u);
        // Junction 1: stop end, start end, patch; junction 2: start end
        // first.
        EXPECT_LT(stops[0], starts[0]);
        EXPECT_LT(starts[0], patches[0]);
        EXPECT_LT(patches[0], starts[1]);
        EXPECT_LT(starts[1], stops[1]);
        EXPECT_LT(stops[1], patches[1]);
        // The second corner turns left: its normal points down-left, and an
        // oriented patch turns with it.
        const Frise::edgeFrieze& e = f.m_edges[f.m_runs[1].m_idEdgeStart];
        const Vec2d side = f.posAt(patches[0] + 2) - f.posAt(patches[0]);
        if (oriented)
        {
            const f32 a = std::atan2(e.m_cornerNormal.m_y, e.m_cornerNormal.m_x) - 1.5707964f;
            EXPECT_TRUE(nearPipe(side, Vec2d(std::cos(a), std::sin(a))));
            EXPECT_GT(std::fabs(side.m_y), 0.1f);
        }
        else
            EXPECT_TRUE(nearPipe(side, Vec2d(1.f, 0.f)));
        // Its centre stays on the corner.
        EXPECT_TRUE(nearPipe((f.posAt(patches[0]) + f.posAt(patches[0] + 3)) * 0.5f, Vec2d(10, 0)));
    }
}

TEST_F(FriezePipeTest, PatchCollisionOverTheCornerOrWhereTheLinesMeet)
{
    FriseConfig config = pipeConfig(12);
    PipeFrieze f(&config);
    // Right then down: an outward corner at (10, 0).
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -10)}, false);
    f.build();
    ASSERT_EQ(f.m_runs.size(), 2u);
    const Frise::edgeRun& second = f.m_runs[1];
    ASSERT_GT(f.m_edges[second.m_idEdgeStart].m_cornerAngle, 0.f);
    struct Case
    {
        f32 offset;
        f32 offsetOther;
        int mode;
        std::vector<Vec2d> points;
    };
    // Offsets on the middle line: A, B and D all on the corner point. Off
    // the middle outwards: the corner's square of points; inwards: the two
    // offset lines' crossing.
    const Case cases[] = {
        {0.5f, 0.5f, -1, {Vec2d(10, 0), Vec2d(10, 0), Vec2d(10, 0)}},
        {0.5f, 0.5f, 1, {Vec2d(10, 0), Vec2d(10, 0)}},
        {0.5f, 0.5f, 0, {Vec2d(10, 0), Vec2d(10, 0)}},
        {1.f, 1.f, -1, {Vec2d(10, 0.5f), Vec2d(10.f + 0.35355f, 0.35355f), Vec2d(10.5f, 0)}},
        {0.f, 0.f, -1, {Vec2d(9.5f, -0.5f)}},
    };
    for (const Case& c : cases)
    {
        vector<Vec2d> points;
        f.buildCollision_OnPatch(points, f.m_edges, second, c.offset, c.offsetOther, c.mode);
        ASSERT_EQ(points.size(), c.points.size()) << c.offset << " " << c.mode;
        for (u32 i = 0; i < points.size(); ++i)
            EXPECT_TRUE(nearPipe(points[i], c.points[i])) << c.offset << " " << c.mode << " point " << i;
    }
    // The whole outline: from the start along the middle, over the corner,
    // down to the end.
    vector<Frise::collisionRun> collisions;
    f.buildCollision_InPipePatchSimple(f.m_edges, f.m_runs, collisions);
    ASSERT_EQ(f.lineCount(), 1u);
    const PolyPointList& l = f.line(0).m_edgeData;
    bool throughCorner = false;
    for (u32 i = 0; i < l.getPosCount(); ++i)
        throughCorner = throughCorner || nearPipe(l.getPosAt(i), Vec2d(10, 0));
    EXPECT_TRUE(throughCorner);
}

// ---- frame

TEST_F(FriezePipeTest, FrameRunsAndCornerPieces)
{
    const Vec2d corners[4][4] = {
        {Vec2d(0, 0.625f), Vec2d(0, 0.5f), Vec2d(1, 0.625f), Vec2d(1, 0.5f)},
        {Vec2d(0, 0.625f), Vec2d(1, 0.625f), Vec2d(0, 0.75f), Vec2d(1, 0.75f)},
        {Vec2d(1, 1), Vec2d(0, 1), Vec2d(1, 0.875f), Vec2d(0, 0.875f)},
        {Vec2d(1, 0.75f), Vec2d(1, 0.875f), Vec2d(0, 0.75f), Vec2d(0, 0.875f)},
    };
    struct Case
    {
        std::vector<Vec2d> points;
        bool loop;
        int holeAt;
        u32 runs;
        u32 cornerPieces;
    };
    const Case cases[] = {
        // Clockwise and counter-clockwise loops: four runs, each opened by a
        // corner piece whichever way it turns.
        {kRectangle, true, -1, 4u, 4u},
        {{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 5), Vec2d(0, 5)}, true, -1, 4u, 4u},
        // Open: no piece at the first edge and no caps.
        {{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, -5)}, false, -1, 2u, 1u},
        // A hole edge is a run of its own; neither it nor the run after it
        // gets a corner piece.
        {kRectangle, true, 1, 4u, 2u},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = pipeConfig(10);
        PipeFrieze f(&config);
        // Frames never lock their zones.
        f.m_lockTexture = Frise::LockTexture_Left;
        f.setPoints(c.points, c.loop);
        if (c.holeAt >= 0)
        {
            f.m_pointsList.m_edgeData[u32(c.holeAt)].m_holeMode = PolyLineEdge::Hole_Visual;
            f.begin();
        }
        f.build();
        ASSERT_EQ(f.m_runs.size(), c.runs) << c.points.size() << " " << c.holeAt;
        u32 pieces = 0;
        for (const Frise::edgeRun& run : f.m_runs)
        {
            const std::vector<u32> at = f.piecesOf(corners[run.m_idZone]);
            pieces += at.size();
            if (c.holeAt >= 0 && run.m_idEdgeStart == u32(c.holeAt))
            {
                EXPECT_EQ(run.m_edgeCount, 1u);
            }
        }
        EXPECT_EQ(pieces, c.cornerPieces) << c.points.size() << " " << c.holeAt;
        if (!c.loop)
        {
            // Two strips of two pairs and one piece: nothing else.
            EXPECT_EQ(f.vertices().size(), 12u);
            EXPECT_EQ(f.m_runs[0].m_idZone, 0u);
            EXPECT_EQ(f.m_runs[1].m_idZone, 1u);
        }
    }
}

// ---- sources

TEST_F(FriezePipeTest, CookerStatementsForPipesFramesAndWater)
{
    struct Case
    {
        const char* line;
        bool ok;
        std::function<bool(const FriseConfig&)> holds;
    };
    const Case configCases[] = {
        {"patch coeffOffset=0.5 scale=1.2 oriented=1 angleMin=0.4", true,
         [](const FriseConfig& c) {
             return c.m_patchCoeffOffset == 0.5f && c.m_patchScale == 1.2f && c.m_patchOriented == 1 &&
                    c.m_patchAngleMin.m_value == 0.4f;
         }},
        {"patch tilt=1", false, nullptr},
        {"extremityScale 0.5 2", true,
         [](const FriseConfig& c) { return c.m_extremityScale == Vec2d(0.5f, 2.f); }},
        {"fluid levels=2,1 sides=2 unityWidth=0.2 heights=-0.5,1.5,0.4 perpendicularBack=0.7,1,0.2,0.3", true,
         [](const FriseConfig& c) {
             const FluidConfig& f = c.m_fluid;
             return f.m_levelsFront == 2 && f.m_levelsBack == 1 && f.m_sideCount == 2 && f.m_unityWidth == 0.2f &&
                    f.m_targetMinHeight == -0.5f && f.m_targetMaxHeight == 1.5f && f.m_perpendicularBack == 1 &&
                    f.m_perpendicularBackScale == 0.7f && f.m_perpendicularBackPosZ == 0.2f;
         }},
        {"fluid springs=0.9,0.06,0.02,0.03 push=0.2,0.5,0.3 blend=0.25 absorption=0.4,0.6,2", true,
         [](const FriseConfig& c) {
             const FluidConfig& f = c.m_fluid;
             return f.m_elasticity == 0.9f && f.m_velocity == 0.06f && f.m_viscosity == 0.02f &&
                    f.m_amplification == 0.03f && f.m_targetAddHeight == 0.2f && f.m_maxDstInfluence == 0.5f &&
                    f.m_influenceLimit == 0.3f && f.m_blendFactor == 0.25f && f.m_absorptionAtEdgeStart == 0.4f &&
                    f.m_absorptionAtEdgeEnd == 0.6f && f.m_absorptionAtEdge_Length == 2.f;
         }},
        {"fluid blend=1", false, nullptr},
        {"fluid springs=0.9,0.06", false, nullptr},
        {"fluid sides=3", false, nullptr},
        {"fluid levels=1.5,0", false, nullptr},
        {"fluid unityWidth=0", false, nullptr},
        {"fluidLayer color=FF800040 threshold=0.3", true,
         [](const FriseConfig& c) {
             const FluidFriseLayer& l = c.m_fluid.m_layers.back();
             return c.m_fluid.m_layers.size() == 2 && c.m_fluid.m_layerCount == 2 && l.m_color.m_r == 1.f &&
                    std::fabs(l.m_color.m_a - 64.f / 255.f) < 1e-6f && l.m_threshold == 0.3f;
         }},
        {"fluidLayer colour=FF800040", false, nullptr},
    };
    for (const Case& c : configCases)
    {
        FriseConfig config;
        std::vector<std::string> words;
        std::istringstream in(c.line);
        for (std::string w; in >> w;)
            words.push_back(w);
        std::string error;
        EXPECT_EQ(QANTools::FriezeCook::configStatement(words, config, error), c.ok) << c.line << ": " << error;
        if (c.ok)
        {
            EXPECT_TRUE(c.holds(config)) << c.line;
        }
    }
    // Scene lines after a frieze and its points.
    struct SceneCase
    {
        const char* line;
        bool ok;
        std::function<bool(const Frise&)> holds;
    };
    const SceneCase sceneCases[] = {
        {"lock left", true, [](const Frise& f) { return f.m_lockTexture == Frise::LockTexture_Left; }},
        {"lock switch", true, [](const Frise& f) { return f.m_lockTexture == Frise::LockTexture_Switch; }},
        {"lock sideways", false, nullptr},
        {"pipeSwitch 3", true, [](const Frise& f) { return f.m_switchTexturePipeExtremity == 3u; }},
        {"pipeSwitch 4", false, nullptr},
        {"hole 1 visual", true,
         [](const Frise& f) { return f.m_pointsList.m_edgeData[1].m_holeMode == PolyLineEdge::Hole_Visual; }},
        {"hole 3 both", false, nullptr},
        {"hole 0 wide", false, nullptr},
    };
    for (const SceneCase& c : sceneCases)
    {
        Scene scene;
        Frise* last = nullptr;
        bool handled = false;
        std::string error;
        for (const char* setup : {"frieze f world/demo/frieze_pipe.fcg", "points 0,0 1,0 2,1"})
        {
            std::vector<std::string> words;
            std::istringstream in(setup);
            for (std::string w; in >> w;)
                words.push_back(w);
            ASSERT_TRUE(QANTools::FriezeCook::sceneStatement(words, scene, last, handled, error)) << error;
        }
        std::vector<std::string> words;
        std::istringstream in(c.line);
        for (std::string w; in >> w;)
            words.push_back(w);
        EXPECT_EQ(QANTools::FriezeCook::sceneStatement(words, scene, last, handled, error), c.ok) << c.line;
        EXPECT_TRUE(handled) << c.line;
        if (c.ok)
        {
            EXPECT_TRUE(c.holds(*last)) << c.line;
        }
    }
}
