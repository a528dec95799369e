// The geometry stage of frieze builds: the edge list made from the points
// (corners, removed and snapped edges), the offset outlines, the U runs, and
// the static strips the generic method lays along them.

#include "SceneTestSupport.h"

#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <cmath>
#include <limits>
#include <random>

using namespace QAN;

namespace
{

constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kEps = 1e-4f;

class GeometryFrieze : public Frise
{
public:
    explicit GeometryFrieze(const FriseConfig* config) { m_templatePickable = config; }

    // Points, loop state and a fresh build context, as the pipeline sets them.
    void setPoints(std::initializer_list<Vec2d> points, bool loop = false, f32 scale = 1.f)
    {
        for (const Vec2d& p : points)
        {
            m_pointsList.addPoint(p, -1);
            m_pointsList.m_edgeData.back().m_scale = scale;
        }
        begin(loop);
    }
    void begin(bool loop)
    {
        m_pointsList.setLoop(loop ? 1 : 0);
        m_pointsList.checkLoop();
        m_pointsList.executeRecomputeData();
        initDatas(getConfig(), int(getConfig()->m_textureConfigs.size()), 1);
        checkDataConsistency(getConfig());
    }
    vector<edgeFrieze> edges(int snapEdgeLast = 1)
    {
        vector<edgeFrieze> list;
        copyEdgeFromPolyline(list);
        buildEdgeList(list, snapEdgeLast);
        return list;
    }
};

::testing::AssertionResult near(const Vec2d& a, const Vec2d& b, f32 eps = kEps)
{
    if (std::fabs(a.m_x - b.m_x) <= eps && std::fabs(a.m_y - b.m_y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") is not (" << b.m_x << ", " << b.m_y
                                         << ")";
}

FriseConfig geometryConfig(f32 height = 1.f)
{
    FriseConfig c;
    c.m_height = height;
    c.m_width = 2.f;
    c.m_visualOffset = 0.5f;
    FriseTextureConfig tex;
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/cells.tga"));
    c.m_textureConfigs.push_back(tex);
    return c;
}

class FriezeGeometryTest : public QANSceneTest::SceneFixture
{
};

} // namespace

TEST_F(FriezeGeometryTest, EdgesFromPoints)
{
    const FriseConfig config = geometryConfig();
    {
        // A repeated point adds no edge and gives nothing of its own.
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(0.f, 0.f), Vec2d(4.f, 0.f)});
        f.m_pointsList.m_edgeData[1].m_scale = 9.f;
        vector<Frise::edgeFrieze> list;
        f.copyEdgeFromPolyline(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(near(list[0].m_pos, Vec2d(0.f, 0.f)));
        EXPECT_TRUE(near(list[0].m_sight, Vec2d(4.f, 0.f)));
        EXPECT_EQ(list[0].m_heightStart, 1.f);
        EXPECT_EQ(f.m_pRecomputeData->m_edgeListCountMax, 3u);
    }
    {
        // Every point at one place: one 0.02 edge centred 0.01 left of it.
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(3.f, 2.f), Vec2d(3.f, 2.f), Vec2d(3.f, 2.f)});
        vector<Frise::edgeFrieze> list;
        f.copyEdgeFromPolyline(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(near(list[0].m_pos, Vec2d(2.99f, 2.f)));
        EXPECT_TRUE(near(list[0].m_sight, Vec2d(0.02f, 0.f)));
        EXPECT_EQ(list[0].m_idPoint, 2u);
    }
}

TEST_F(FriezeGeometryTest, CornersOfOpenFriezes)
{
    const FriseConfig config = geometryConfig();
    {
        // Aligned edges: no corner, the corner points are the start points.
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(5.f, 0.f), Vec2d(10.f, 0.f)});
        vector<Frise::edgeFrieze> list;
        f.copyEdgeFromPolyline(list);
        f32 dot = 0.f;
        ASSERT_TRUE(f.buildEdgeCorner(&config, list[1], list[0], 1.5f, dot));
        EXPECT_EQ(dot, 1.f);
        EXPECT_EQ(list[1].m_cornerAngle, 0.f);
        EXPECT_TRUE(near(list[1].m_interDown, list[1].m_points[0]));
        EXPECT_TRUE(near(list[1].m_interUp, list[1].m_points[1]));
        EXPECT_TRUE(near(list[1].m_interDown, Vec2d(5.f, -0.5f)));
    }
    {
        // A U-turn at a middle offset cannot be made: the second edge goes and
        // the first reaches its end.
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(5.f, 0.f)});
        const vector<Frise::edgeFrieze> list = f.edges();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(near(list[0].m_sight, Vec2d(5.f, 0.f)));
    }
    // Turning right puts the fan on the up side (positive angle, inner corner
    // down); turning left the other way round.
    struct Turn
    {
        Vec2d end;
        f32 angle;
        Vec2d inner, outer;
    };
    const Turn turns[] = {
        {Vec2d(10.f, -10.f), kPi / 2.f, Vec2d(9.5f, -0.5f), Vec2d(10.5f, 0.5f)},
        {Vec2d(10.f, 10.f), -kPi / 2.f, Vec2d(9.5f, 0.5f), Vec2d(10.5f, -0.5f)},
    };
    for (const Turn& t : turns)
    {
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), t.end});
        const vector<Frise::edgeFrieze> list = f.edges();
        ASSERT_EQ(list.size(), 2u);
        const Frise::edgeFrieze& c = list[1];
        EXPECT_NEAR(c.m_cornerAngle, t.angle, kEps);
        const Vec2d inner = t.angle > 0.f ? c.m_interDown : c.m_interUp;
        const Vec2d outer = t.angle > 0.f ? c.m_interUp : c.m_interDown;
        EXPECT_TRUE(near(inner, t.inner));
        EXPECT_TRUE(near(outer, t.outer));
        // Both edges end at the inner corner on the inner side.
        const int innerSide = t.angle > 0.f ? 0 : 1;
        EXPECT_TRUE(near(list[0].m_points[2 + innerSide], t.inner));
        EXPECT_TRUE(near(c.m_points[innerSide], t.inner));
    }
}

TEST_F(FriezeGeometryTest, LoopedSquareCornersAreClamped)
{
    // Side 10, heights 1, counter-clockwise: four left turns. The corner
    // points are the border crossings, the outer one held to cornerFactor x
    // height x scale from the inner one.
    struct Case
    {
        f32 cornerFactor;
        f32 outerDistance;
    };
    for (const Case& c : {Case{1.5f, std::sqrt(2.f)}, Case{1.f, 1.f}})
    {
        FriseConfig config = geometryConfig();
        config.m_cornerFactor = c.cornerFactor;
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f, 10.f), Vec2d(0.f, 10.f)}, true);
        const vector<Frise::edgeFrieze> list = f.edges();
        ASSERT_EQ(list.size(), 4u);
        const Vec2d inner[4] = {Vec2d(0.5f, 0.5f), Vec2d(9.5f, 0.5f), Vec2d(9.5f, 9.5f), Vec2d(0.5f, 9.5f)};
        for (u32 i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(list[i].m_cornerAngle, -kPi / 2.f, kEps);
            EXPECT_FALSE(list[i].m_snap);
            EXPECT_TRUE(near(list[i].m_interUp, inner[i]));
            EXPECT_NEAR((list[i].m_interDown - list[i].m_interUp).norm(), c.outerDistance, kEps);
        }
    }
}

TEST_F(FriezeGeometryTest, ShortEdgesSnapOrGo)
{
    {
        // A short edge (0.15, below 0.1 x width 2) between two left turns of
        // 45 degrees on a thin strip collapses: it is built with length 0
        // and its neighbours meet at one inner point.
        const f32 d = 0.15f / std::sqrt(2.f);
        const FriseConfig thin = geometryConfig(0.01f);
        GeometryFrieze f(&thin);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f + d, d), Vec2d(10.f + d, 10.f)});
        const vector<Frise::edgeFrieze> list = f.edges();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_TRUE(list[1].m_snap);
        EXPECT_EQ(list[1].m_norm, 0.f);
        EXPECT_FALSE(list[0].m_snap);
        EXPECT_FALSE(list[2].m_snap);
        EXPECT_TRUE(near(list[1].m_points[2], list[1].m_points[0]));
        EXPECT_TRUE(near(list[0].m_points[3], list[2].m_points[1]));
        EXPECT_TRUE(near(list[2].m_interUp, list[1].m_interUp));
        // The next edge starts where the collapsed one started.
        EXPECT_TRUE(near(list[2].m_pos, Vec2d(10.f, 0.f), 0.01f));
    }
    // The last edge of an open frieze below the threshold (0.1 x width 2):
    // dropped when it continues straight, collapsed when it turns.
    struct Case
    {
        Vec2d end;
        u32 edges;
        bool lastSnapped;
    };
    const FriseConfig thin = geometryConfig(0.01f);
    for (const Case& c : {Case{Vec2d(10.15f, 0.f), 1u, false}, Case{Vec2d(10.f, 0.15f), 2u, true}})
    {
        GeometryFrieze f(&thin);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), c.end});
        const vector<Frise::edgeFrieze> list = f.edges();
        ASSERT_EQ(list.size(), c.edges);
        EXPECT_EQ(list.back().m_snap, c.lastSnapped);
    }
}

TEST_F(FriezeGeometryTest, SkewedFriezesHaveOneNormalAndNoCorners)
{
    FriseConfig config = geometryConfig();
    config.m_skewAngle = 0.25f;
    GeometryFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(4.f, 0.f), Vec2d(4.f, 4.f), Vec2d(8.f, 2.f)});
    const vector<Frise::edgeFrieze> list = f.edges();
    ASSERT_EQ(list.size(), 3u);
    for (const Frise::edgeFrieze& e : list)
    {
        EXPECT_TRUE(near(e.m_normal, Vec2d(std::cos(0.25f), std::sin(0.25f))));
        EXPECT_EQ(e.m_cornerAngle, 0.f);
        EXPECT_TRUE(near(e.m_interDown, e.m_points[0]));
    }
}

TEST_F(FriezeGeometryTest, BadPointListsEndWithFiniteOrEmptyEdges)
{
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<Vec2d> points;
        f32 scale;
        f32 cornerFactor;
        bool loop;
    };
    std::vector<Case> cases = {
        {"nan", {Vec2d(0.f, 0.f), Vec2d(nan, 1.f), Vec2d(4.f, 0.f)}, 1.f, 1.5f, false},
        {"infinite", {Vec2d(0.f, 0.f), Vec2d(inf, 0.f), Vec2d(-inf, 3.f), Vec2d(4.f, 1.f)}, 1.f, 1.5f, true},
        {"huge apart", {Vec2d(-3e38f, 0.f), Vec2d(3e38f, 0.f), Vec2d(0.f, 1.f)}, 1.f, 1.5f, false},
        {"zero scale", {Vec2d(0.f, 0.f), Vec2d(4.f, 0.f), Vec2d(4.f, 4.f)}, 0.f, 1.5f, true},
        {"negative scale", {Vec2d(0.f, 0.f), Vec2d(4.f, 0.f), Vec2d(4.f, 4.f)}, -2.f, 1.5f, false},
        {"huge corner", {Vec2d(0.f, 0.f), Vec2d(4.f, 0.f), Vec2d(4.f, 4.f), Vec2d(0.f, 4.f)}, 1.f, 1e30f, true},
    };
    // A long zigzag loop of random points: the corner passes end (as long
    // as fits the console's heap with its rounded outline).
    std::mt19937 random(7);
    std::uniform_real_distribution<f32> coord(-50.f, 50.f);
    Case many{"10000 points", {}, 1.f, 1.5f, true};
    for (u32 i = 0; i < 10000; ++i)
        many.points.push_back(Vec2d(coord(random), coord(random)));
    cases.push_back(many);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FriseConfig config = geometryConfig();
        config.m_cornerFactor = c.cornerFactor;
        config.m_isSmoothVisual = 1;
        config.m_smoothFactorVisual = 1e30f;
        GeometryFrieze f(&config);
        for (const Vec2d& p : c.points)
        {
            f.m_pointsList.addPoint(p, -1);
            f.m_pointsList.m_edgeData.back().m_scale = c.scale;
        }
        f.begin(c.loop);
        const vector<Frise::edgeFrieze> list = f.edges();
        EXPECT_LE(list.size(), 3u * std::max<u32>(4u, u32(c.points.size())));
        for (const Frise::edgeFrieze& e : list)
            for (const Vec2d& p : e.m_points)
                ASSERT_TRUE(std::isfinite(p.m_x) && std::isfinite(p.m_y));
        vector<Vec2d> outline;
        vector<Frise::edgeRun> runs;
        Frise::edgeRun run;
        run.m_edgeCount = list.size();
        run.m_idTex = 0;
        if (!list.empty())
        {
            vector<Frise::edgeFrieze> edges = list;
            f.setEdgeRunCoeffUv(&config, edges, run);
            EXPECT_TRUE(std::isfinite(run.m_coeff));
            f.buildOutline_EdgeRunWithCornerRounder(&config, outline, edges, run, 0.5f, 1e30f, 0, 0, false);
            EXPECT_LE(outline.size(), 65u * list.size());
        }
    }
}

TEST_F(FriezeGeometryTest, Outlines)
{
    EXPECT_NEAR(Frise::getCornerEdgeNorm(kPi, 1.5f), 3.f, kEps);
    FriseConfig config = geometryConfig();
    GeometryFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f, -10.f)});
    vector<Frise::edgeFrieze> list = f.edges();
    ASSERT_EQ(list.size(), 2u);
    {
        // A smoothed right turn: n + 1 points on the arc about the inner
        // (down) corner point, from the last edge's stop to the next's start.
        vector<Vec2d> points;
        f.buildOutline_CornerRounder(points, list[1], list[0], 1.f, 4.f);
        const u32 n = Frise::getCornerStepNb(kPi / 2.f, 4.f, 1.f);
        ASSERT_EQ(points.size(), n + 1);
        for (const Vec2d& p : points)
            EXPECT_NEAR((p - list[1].m_interDown).norm(), 1.f, kEps);
        EXPECT_TRUE(near(points.front(), list[0].m_points[3]));
        EXPECT_TRUE(near(points.back(), list[1].m_points[1]));
    }
    {
        // Heights that differ blend: at least three samples, and the two
        // halves of an odd step count meet at the curve's middle.
        Frise::edgeFrieze last = list[0], cur = list[1];
        cur.m_heightStart = 0.6f;
        vector<Vec2d> whole, first, second;
        f.buildOutline_CornerRounderBlending(whole, last, cur, 1.f, 1.f, 0.1f, 0, nullptr);
        EXPECT_GE(whole.size(), 3u);
        f.buildOutline_CornerRounderBlending(first, last, cur, 1.f, 1.f, 3.f, -1, nullptr);
        f.buildOutline_CornerRounderBlending(second, last, cur, 1.f, 1.f, 3.f, 1, nullptr);
        EXPECT_TRUE(near(first.back(), second.front()));
        EXPECT_TRUE(near(first.front(), Frise::getPosStopOnNormalEdge(last, 1.f)));
        EXPECT_TRUE(near(second.back(), Frise::getPosStartOnNormalEdge(cur, 1.f)));
    }
    {
        // Both edges of a corner are visual holes: only the polyline point.
        list[0].m_holeMode = Frise::Hole_Visual;
        list[1].m_holeMode = Frise::Hole_Both;
        vector<Vec2d> points;
        EXPECT_TRUE(f.buildOutlineFromHole(&config, points, list[1], list[0], 0.5f, 0.5f, false));
        ASSERT_EQ(points.size(), 1u);
        EXPECT_TRUE(near(points[0], Vec2d(10.f, 0.f)));
        // A collision outline sees only the collision bit.
        points.clear();
        EXPECT_TRUE(f.buildOutlineFromHole(&config, points, list[1], list[0], 0.5f, 0.5f, true));
        ASSERT_EQ(points.size(), 1u);
        EXPECT_TRUE(near(points[0], Vec2d(10.f, 0.f)));
    }
}

TEST_F(FriezeGeometryTest, UvRuns)
{
    FriseConfig config = geometryConfig();
    GeometryFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(4.f, 0.f)});
    // The U start snaps to whole texture units and is written back.
    struct Start
    {
        f32 offset, stored, u;
    };
    for (const Start& s : {Start{5.3f, 1.f, 0.25f}, Start{-1.f, 3.f, 0.75f}, Start{0.f, 0.f, 0.f}})
    {
        f.m_uvXoffSet = s.offset;
        f.m_pRecomputeData->m_texRatio = 0.25f;
        EXPECT_NEAR(f.getUvX_Start(), s.u, kEps) << s.offset;
        EXPECT_EQ(f.m_uvXoffSet, s.stored) << s.offset;
    }
    // A run covers a whole number of texture units, at least one.
    struct Run
    {
        f32 length, covered;
    };
    for (const Run& c : {Run{2.6f, 2.5f}, Run{0.05f, 0.25f}})
    {
        f.m_pRecomputeData->m_widthScale = 1.f;
        f.m_pRecomputeData->m_texRatio = 0.25f;
        vector<Frise::edgeFrieze> edges;
        edges.resize(1);
        edges[0].m_norm = c.length;
        edges[0].m_heightStart = edges[0].m_heightStop = f.m_pRecomputeData->m_heightScale;
        f.m_pRecomputeData->m_edgeListCount = 1;
        Frise::edgeRun run;
        run.m_edgeCount = 1;
        run.m_idTex = 0;
        f.setEdgeRunCoeffUv(&config, edges, run);
        EXPECT_NEAR(edges[0].m_normUv * run.m_coeff, c.covered, kEps) << c.length;
    }
    {
        Frise::edgeFrieze flat;
        flat.m_norm = 3.f;
        f.setEdgeNormUv(&flat, 1.f, nullptr, nullptr);
        EXPECT_EQ(flat.m_normUv, 0.f);
    }
    // Fan steps come from data but stay within 1..64.
    EXPECT_EQ(Frise::getCornerStepNb(kPi / 2.f, 4.f, 1.f), 6u);
    EXPECT_EQ(Frise::getCornerStepNb(kPi, 1e30f, 1.f), 64u);
    EXPECT_EQ(Frise::getCornerStepNb(kPi, -3.f, 1.f), 1u);
    EXPECT_EQ(Frise::getCornerStepNb(std::numeric_limits<f32>::quiet_NaN(), 1.f, 1.f), 1u);
}

TEST_F(FriezeGeometryTest, RunsOfOneTextureMergeOverTheLoopSeam)
{
    FriseConfig config = geometryConfig();
    struct Case
    {
        bool loop;
        std::vector<int> textures;
        std::vector<std::pair<int, u32>> merged; // texture, edge count
        u32 firstStart;
    };
    const Case cases[] = {
        {true, {0, 0, 1, 0}, {{0, 3}, {1, 1}}, 3},
        {false, {0, 0, 1, 0}, {{0, 2}, {1, 1}, {0, 1}}, 0},
        {true, {2}, {{2, 1}}, 0},
    };
    for (const Case& c : cases)
    {
        GeometryFrieze f(&config);
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(4.f, 0.f), Vec2d(4.f, 4.f), Vec2d(0.f, 4.f)}, c.loop);
        vector<Frise::edgeRun> runs;
        for (u32 i = 0; i < c.textures.size(); ++i)
        {
            Frise::edgeRun r;
            r.m_idEdgeStart = i;
            r.m_edgeCount = 1;
            r.m_idTex = c.textures[i];
            runs.push_back(r);
        }
        f.orderEdgeRunListByTextureId(runs);
        ASSERT_EQ(runs.size(), c.merged.size());
        for (u32 i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ(runs[i].m_idTex, c.merged[i].first);
            EXPECT_EQ(runs[i].m_edgeCount, c.merged[i].second);
        }
        EXPECT_EQ(runs[0].m_idEdgeStart, c.firstStart);
    }
}

TEST_F(FriezeGeometryTest, GenericStripWithACorner)
{
    // An open strip turning right: start pair, the stop pair of the first
    // edge, the corner fan on the up side round the inner corner, the stop
    // pair of the last edge. Square fans add 2 vertices and 2 triangles,
    // rounded ones one vertex per step.
    struct Case
    {
        bool smooth;
        u32 fanVertices;
    };
    for (const Case& c : {Case{false, 2u}, Case{true, Frise::getCornerStepNb(kPi / 2.f, 4.f, 1.f)}})
    {
        FriseConfig config = geometryConfig();
        config.m_methode = 1;
        config.m_isSmoothVisual = c.smooth ? 1 : 0;
        config.m_smoothFactorVisual = 4.f;
        GeometryFrieze f(&config);
        f.m_pointsList.addPoint(Vec2d(0.f, 0.f), -1);
        f.m_pointsList.addPoint(Vec2d(10.f, 0.f), -1);
        f.m_pointsList.addPoint(Vec2d(10.f, -10.f), -1);
        f.forceRecomputeData(1);
        const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
        ASSERT_EQ(v.size(), 6u + c.fanVertices) << c.smooth;
        ASSERT_EQ(f.m_meshBuildData.m_staticIndexList.size(), 1u);
        const vector<u16>& idx = f.m_meshBuildData.m_staticIndexList[0].m_list;
        ASSERT_EQ(idx.size(), 3u * (4u + c.fanVertices));
        for (u16 i : idx)
            ASSERT_LT(i, v.size());
        // Every fan triangle has the inner corner (9.5, -0.5) as a corner.
        for (u32 t = 2; t < 2 + c.fanVertices; ++t)
        {
            bool inner = false;
            for (u32 k = 0; k < 3; ++k)
                inner = inner || near(Vec2d(v[idx[3 * t + k]].m_pos.m_x, v[idx[3 * t + k]].m_pos.m_y),
                                      Vec2d(9.5f, -0.5f));
            EXPECT_TRUE(inner) << "triangle " << t;
        }
        // U runs on: the last pair is furthest along, at a whole unit count.
        EXPECT_GT(v[v.size() - 1].m_uv.m_x, v[1].m_uv.m_x);
        ASSERT_NE(f.m_pMeshStaticData, nullptr);
        EXPECT_NEAR(f.m_pMeshStaticData->m_aabbLocal.getMax().m_x, 10.5f, kEps);
    }
}

TEST_F(FriezeGeometryTest, CornerFanBlendsTwoHeights)
{
    // Heights that differ at the corner: the fan follows the cubic from the
    // last edge's up stop to the next edge's up start, one vertex per step.
    FriseConfig config = geometryConfig();
    config.m_isSmoothVisual = 1;
    config.m_smoothFactorVisual = 4.f;
    GeometryFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f, -10.f)});
    vector<Frise::edgeFrieze> list = f.edges();
    ASSERT_EQ(list.size(), 2u);
    list[1].m_heightStart = 0.5f;
    ASSERT_FALSE(Frise::isHeightEqual(list[0], list[1]));
    Frise::edgeRun run;
    run.m_edgeCount = 2;
    run.m_idTex = 0;
    run.m_coeff = 0.5f;
    Frise::IndexList indices;
    u16 up = 0, down = 0;
    Vec2d uvUp(0.f, 0.f), uvDown(0.f, 1.f);
    const ColorInteger white(0xFFFFFFFFu);
    f.m_meshBuildData.m_staticVertexList.clear();
    f.buildVB_Static_EdgeRun(&config, list, run, indices, white, white, white, white, up, down, uvUp, uvDown, 1.f);
    const u32 steps = Frise::getCornerStepNb(kPi / 2.f, 4.f, f.getCoeffScaleStepFanToBlend(&list[1], &list[0]));
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    ASSERT_EQ(v.size(), 6u + steps);
    ASSERT_EQ(indices.m_list.size(), 3u * (4u + steps));
    for (u16 i : indices.m_list)
        ASSERT_LT(i, v.size());
    // The fan's points run from the start to the stop of the corner, inside
    // the box of the two and the outer corner point.
    const Vec2d start = list[0].m_points[3], stop = list[1].m_points[1];
    for (u32 k = 4; k < 4 + steps; ++k)
    {
        EXPECT_GE(v[k].m_pos.m_x, std::min(start.m_x, stop.m_x) - kEps);
        EXPECT_LE(v[k].m_pos.m_y, std::max(start.m_y, list[1].m_interUp.m_y) + kEps);
    }
    EXPECT_TRUE(near(Vec2d(v[3 + steps].m_pos.m_x, v[3 + steps].m_pos.m_y), stop));
    // U keeps growing along the corner.
    for (u32 k = 5; k < 4 + steps; ++k)
        EXPECT_GT(v[k].m_uv.m_x, v[k - 1].m_uv.m_x);
}
