// The generic, extremity and roundness build methods: which runs and strips
// they lay, the end caps and their texture ranges, the slope sectors and the
// corner fans of the roundness method, and the slope table of configurations.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"

#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <cmath>
#include <vector>

using namespace QAN;

namespace
{

constexpr f32 kMethodPi = 3.14159265358979323846f;
constexpr f32 kMethodEps = 1e-4f;

class MethodFrieze : public QANSceneTest::PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;

    const vector<VertexPCT>& vertices() const { return m_meshBuildData.m_staticVertexList; }
    u32 indexCount() const
    {
        u32 n = 0;
        for (const IndexList& l : m_meshBuildData.m_staticIndexList)
            n += l.m_list.size();
        return n;
    }
};

FriseConfig methodConfig(u32 methode)
{
    FriseConfig c;
    c.m_methode = methode;
    c.m_height = 1.f;
    c.m_width = 2.f;
    c.m_visualOffset = 0.5f;
    c.m_textureConfigs.push_back(QANSceneTest::namedTexture("a"));
    return c;
}

Vec2d posOf(const VertexPCT& v)
{
    return Vec2d(v.m_pos.m_x, v.m_pos.m_y);
}

::testing::AssertionResult nearMethod(const Vec2d& a, const Vec2d& b, f32 eps = kMethodEps)
{
    if (std::fabs(a.m_x - b.m_x) <= eps && std::fabs(a.m_y - b.m_y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") is not (" << b.m_x << ", " << b.m_y
                                         << ")";
}

// A closed polygon of n sides of length 10, turning left by turn radians at
// each corner, from (0, 0) heading along x.
std::vector<Vec2d> turningPolygon(u32 n, f32 turn)
{
    std::vector<Vec2d> p{Vec2d(0.f, 0.f)};
    f32 a = 0.f;
    for (u32 i = 1; i < n; ++i)
    {
        p.push_back(p.back() + Vec2d(10.f * std::cos(a), 10.f * std::sin(a)));
        a += turn;
    }
    return p;
}

class FriezeMethodsTest : public QANSceneTest::SceneFixture
{
};

} // namespace

TEST_F(FriezeMethodsTest, GenericWithOnlyAFillTextureDrawsTheGradientAlone)
{
    // The whole build lays exactly the gradient quads of the edges, no strip.
    FriseConfig config = methodConfig(1);
    config.m_fill.m_friendly = StringID("a");
    config.finalizeData();
    ASSERT_EQ(config.m_fill.m_idTex, 0);
    const std::vector<Vec2d> square{Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f, 10.f), Vec2d(0.f, 10.f)};
    MethodFrieze built(&config);
    built.setPoints(square, true);
    built.forceRecomputeData(1);
    MethodFrieze gradient(&config);
    gradient.setPoints(square, true);
    vector<Frise::edgeFrieze> edges;
    gradient.copyEdgeFromPolyline(edges);
    gradient.buildEdgeList(edges, 1);
    gradient.m_meshBuildData.m_staticIndexList.resize(1);
    gradient.buildVB_FillGradient(edges);
    // The fill's own polygon follows the gradient in the built lists.
    const u32 n = gradient.vertices().size();
    ASSERT_EQ(n, 16u);
    ASSERT_GT(built.vertices().size(), n);
    for (u32 i = 0; i < n; ++i)
    {
        const VertexPCT& a = built.vertices()[i];
        const VertexPCT& b = gradient.vertices()[i];
        EXPECT_TRUE(nearMethod(posOf(a), posOf(b))) << i;
        EXPECT_TRUE(nearMethod(a.m_uv, b.m_uv)) << i;
        EXPECT_EQ(a.m_color, b.m_color) << i;
    }
}

TEST_F(FriezeMethodsTest, SlopeSectorsAndFanRows)
{
    struct SectorCase
    {
        Vec2d direction;
        u32 sector;
    };
    auto at = [](f32 degrees) {
        return Vec2d(std::cos(degrees * kMethodPi / 180.f), std::sin(degrees * kMethodPi / 180.f));
    };
    for (const SectorCase& c : {SectorCase{Vec2d(1.f, 0.f), 8u}, SectorCase{Vec2d(0.f, 1.f), 12u},
                                SectorCase{Vec2d(-1.f, 0.f), 16u}, SectorCase{Vec2d(0.f, -1.f), 4u},
                                SectorCase{Vec2d(-1.f, -0.f), 0u}, SectorCase{at(20.f), 9u},
                                SectorCase{at(11.f), 8u}, SectorCase{at(12.f), 9u}})
    {
        Frise::edgeFrieze e;
        e.m_sightNormalized = c.direction;
        EXPECT_EQ(Frise::getSlopeSector_InRoundness(e), c.sector) << c.direction.m_x << ", " << c.direction.m_y;
    }
    // Corners under 30 degrees pick the 30-degree row.
    struct FanCase
    {
        f32 angle;
        u32 row;
    };
    for (const FanCase& c : {FanCase{kMethodPi / 2.f, 2u}, FanCase{-kMethodPi / 2.f, 6u}, FanCase{kMethodPi / 18.f, 3u},
                             FanCase{-kMethodPi / 18.f, 5u}, FanCase{kMethodPi, 0u}, FanCase{-kMethodPi, 8u}, FanCase{kMethodPi / 6.f, 3u},
                             FanCase{std::nanf(""), 8u}})
        EXPECT_EQ(Frise::getFanIndex_InRoundness(c.angle), c.row) << c.angle;
}

TEST_F(FriezeMethodsTest, RoundnessRunsCutAtSlopeChangesAndSharpCorners)
{
    // Slope textures: sectors 8 and 9 (0 to 33 degrees) take b, the rest a.
    struct Case
    {
        const char* name;
        std::vector<Vec2d> points;
        bool loop;
        std::vector<Frise::edgeRun> runs; // start, count, texture
    };
    const std::vector<Case> cases = {
        {"square loop: four sectors, four runs",
         turningPolygon(4, kMethodPi / 2.f),
         true,
         {{0, 1, 1, 0, 1.f}, {1, 1, 0, 0, 1.f}, {2, 1, 0, 0, 1.f}, {3, 1, 0, 0, 1.f}}},
        {"20-degree turns in one texture: one run",
         {Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(19.4f, 3.42f)},
         false,
         {{0, 2, 1, 0, 1.f}}},
        {"slope changes texture at a gentle turn",
         {Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(18.7f, 5.f), Vec2d(25.f, 15.f)},
         false,
         {{0, 2, 1, 0, 1.f}, {2, 1, 0, 0, 1.f}}},
        {"a 60-degree turn between edges of one texture cuts",
         {Vec2d(0.f, 0.f), Vec2d(10.f, -4.f), Vec2d(20.f, 4.f)},
         false,
         {{0, 1, 0, 0, 1.f}, {1, 1, 0, 0, 1.f}}},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = methodConfig(0);
        config.m_textureConfigs.push_back(QANSceneTest::namedTexture("b"));
        config.m_FriseTextureConfigFriendlyBySlope[8] = StringID("b");
        config.m_FriseTextureConfigFriendlyBySlope[9] = StringID("b");
        config.finalizeData();
        MethodFrieze f(&config);
        f.setPoints(c.points, c.loop);
        f.begin();
        vector<Frise::edgeFrieze> edges;
        vector<Frise::edgeRun> runs;
        f.buildFrieze_InRoundness(edges, runs);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        for (u32 i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ(runs[i].m_idEdgeStart, c.runs[i].m_idEdgeStart) << c.name << " run " << i;
            EXPECT_EQ(runs[i].m_edgeCount, c.runs[i].m_edgeCount) << c.name << " run " << i;
            EXPECT_EQ(runs[i].m_idTex, c.runs[i].m_idTex) << c.name << " run " << i;
        }
    }
}

TEST_F(FriezeMethodsTest, RoundnessFansCloseEveryCornerBetweenRuns)
{
    // A square loop (left turns: negative corners, row 6) and a 12-degree
    // right turn cut by a texture change (row of the clamped 30 degrees: 3).
    // Each corner gets the previous run's fan then the run's own, each of
    // steps + 2 vertices and steps triangles round its centre, its first and
    // last vertices on the strips' ends, the others on the arc between, the
    // texture coordinates from the fan row.
    struct Case
    {
        const char* name;
        std::vector<Vec2d> points;
        bool loop;
        u32 corners;
        u32 row;
        u32 stripVertices;
        u32 firstFan;     // vertex where the first corner's fans start
        u32 runVertices;  // strip vertices of a run after its fans
        Vec2d centre[2];  // fan UVs: previous run's, run's own
        Vec2d start[2];
    };
    const f32 a12 = 12.f * kMethodPi / 180.f;
    const f32 o = 0.1767767f;
    const std::vector<Case> cases = {
        {"square loop", turningPolygon(4, kMethodPi / 2.f), true, 4u, 6u, 16u, 0u, 4u,
         {Vec2d(0.5f, 0.25f), Vec2d(0.5f, 0.25f)}, {Vec2d(0.75f, 0.25f), Vec2d(0.5f, 0.5f)}},
        {"12-degree corner",
         {Vec2d(-10.f * std::cos(a12), -10.f * std::sin(a12)), Vec2d(0.f, 0.f), Vec2d(10.f, 0.f)},
         false, 1u, 3u, 8u, 4u, 4u,
         {Vec2d(0.75f, 0.75f), Vec2d(0.25f, 0.75f)}, {Vec2d(0.75f, 0.5f), Vec2d(0.25f - o, 0.75f - o)}},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = methodConfig(0);
        config.m_smoothFactorVisual = 4.f;
        config.m_textureConfigs.push_back(QANSceneTest::namedTexture("b"));
        config.m_FriseTextureConfigFriendlyBySlope[8] = StringID("b");
        config.finalizeData();
        MethodFrieze f(&config);
        f.setPoints(c.points, c.loop);
        vector<Frise::edgeFrieze> edges;
        vector<Frise::edgeRun> runs;
        f.begin();
        f.buildFrieze_InRoundness(edges, runs);
        f.forceRecomputeData(1);
        ASSERT_GE(runs.size(), 2u) << c.name;
        const f32 corner = edges[runs[1].m_idEdgeStart].m_cornerAngle;
        EXPECT_EQ(Frise::getFanIndex_InRoundness(corner), c.row) << c.name;
        const f32 angle = std::fabs(corner);
        const u32 steps = Frise::getCornerStepNb(angle, 4.f, 1.f);
        const u32 fanSize = steps + 2u;
        const vector<VertexPCT>& v = f.vertices();
        ASSERT_EQ(v.size(), c.stripVertices + 2u * c.corners * fanSize) << c.name;
        ASSERT_EQ(f.indexCount(), 3u * (c.stripVertices / 2u) + 2u * c.corners * 3u * steps) << c.name;
        for (u32 k = 0; k < c.corners; ++k)
            for (u32 side = 0; side < 2; ++side)
            {
                const u32 i = c.firstFan + k * (2u * fanSize + c.runVertices) + side * fanSize;
                const Vec2d centre = posOf(v[i]);
                const Vec2d first = posOf(v[i + 1]);
                const Vec2d last = posOf(v[i + fanSize - 1]);
                const f32 radius = std::sqrt((first - centre).sqrnorm());
                for (u32 j = 1; j < fanSize; ++j)
                    EXPECT_NEAR(std::sqrt((posOf(v[i + j]) - centre).sqrnorm()), radius, 1e-3f) << c.name;
                // The arc spans the real corner, not the clamped one.
                EXPECT_NEAR((first - centre).dot(last - centre) / (radius * radius), std::cos(angle), 1e-3f)
                    << c.name;
                EXPECT_TRUE(nearMethod(v[i].m_uv, c.centre[side])) << c.name << " corner " << k << " side " << side;
                EXPECT_TRUE(nearMethod(v[i + 1].m_uv, c.start[side])) << c.name << " corner " << k << " side " << side;
            }
    }
}

TEST_F(FriezeMethodsTest, ExtremityShortensTheStripForItsCaps)
{
    // Width 2: the caps take 0.5 at each end (scale 1, height 1).
    struct Case
    {
        const char* name;
        std::vector<Vec2d> points;
        Vec2d firstStart;
        Vec2d lastEnd;
    };
    const std::vector<Case> cases = {
        {"long edge", {Vec2d(0.f, 0.f), Vec2d(10.f, 0.f)}, Vec2d(0.5f, 0.f), Vec2d(9.5f, 0.f)},
        {"single edge shorter than two caps: start before its middle, end 0.001 on",
         {Vec2d(0.f, 0.f), Vec2d(0.6f, 0.f)},
         Vec2d(0.299f, 0.f),
         Vec2d(0.3f, 0.f)},
        {"two edges, short first one", {Vec2d(0.f, 0.f), Vec2d(0.4f, 0.f), Vec2d(0.4f, 5.f)}, Vec2d(0.399f, 0.f),
         Vec2d(0.4f, 4.5f)},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = methodConfig(2);
        config.finalizeData();
        MethodFrieze f(&config);
        f.setPoints(c.points, false);
        f.begin();
        vector<Frise::edgeFrieze> edges;
        f.copyEdgeFromPolyline(edges);
        f.subtractOffsetExtremity(edges, 0.5f, 0.5f);
        EXPECT_TRUE(nearMethod(edges[0].m_pos, c.firstStart)) << c.name;
        const Frise::edgeFrieze& last = edges[edges.size() - 1];
        EXPECT_TRUE(nearMethod(last.m_pos + last.m_sight, c.lastEnd)) << c.name;
    }
}

TEST_F(FriezeMethodsTest, ExtremityCapsAndTheirTextureRanges)
{
    // Method 2 and 6 on an open two-edge frieze: the start cap is the first
    // quad built, the stop cap the last; each cap's U runs outer to inner
    // (start) or inner to outer (stop), V over the texture's lower half.
    struct Case
    {
        const char* name;
        u32 methode;
        int switchStart;
        int switchStop;
        bool flipX;
        bool autoCaps;
        Vec2d startU;
        Vec2d stopU;
    };
    const std::vector<Case> cases = {
        {"extremity", 2, 0, 0, false, false, Vec2d(0.25f, 0.5f), Vec2d(0.f, 0.25f)},
        {"switched start cap", 2, 1, 0, false, false, Vec2d(0.75f, 1.f), Vec2d(0.f, 0.25f)},
        {"switched stop cap", 13, 0, 1, false, false, Vec2d(0.25f, 0.5f), Vec2d(0.5f, 0.75f)},
        {"mirrored U", 2, 0, 0, true, false, Vec2d(0.25f, 0.f), Vec2d(0.5f, 0.25f)},
        {"simple", 6, 1, 1, false, false, Vec2d(0.5f, 1.f), Vec2d(0.f, 0.5f)},
        {"simple mirrored", 6, 0, 0, true, false, Vec2d(0.5f, 0.f), Vec2d(1.f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = methodConfig(c.methode);
        config.m_isUvFlipX = c.flipX ? 1 : 0;
        config.m_switchExtremityAuto = c.autoCaps ? 1 : 0;
        config.finalizeData();
        MethodFrieze f(&config);
        f.m_switchExtremityStart = c.switchStart;
        f.m_switchExtremityStop = c.switchStop;
        f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f), Vec2d(10.f, -10.f)}, false);
        f.forceRecomputeData(1);
        const vector<VertexPCT>& v = f.vertices();
        ASSERT_GE(v.size(), 8u) << c.name;
        const u32 n = v.size();
        EXPECT_EQ(v[0].m_uv.m_x, c.startU.m_x) << c.name;
        EXPECT_EQ(v[1].m_uv.m_x, c.startU.m_x) << c.name;
        EXPECT_EQ(v[2].m_uv.m_x, c.startU.m_y) << c.name;
        EXPECT_EQ(v[3].m_uv.m_x, c.startU.m_y) << c.name;
        EXPECT_EQ(v[n - 4].m_uv.m_x, c.stopU.m_x) << c.name;
        EXPECT_EQ(v[n - 1].m_uv.m_x, c.stopU.m_y) << c.name;
        EXPECT_EQ(v[0].m_uv.m_y, 1.f) << c.name;
        EXPECT_EQ(v[1].m_uv.m_y, 0.5f) << c.name;
        // The start cap reaches back to the polyline's first point; the stop
        // cap forward to its last.
        const f32 capLength = c.methode == 6 ? 1.f : 0.5f;
        const f32 shortened = c.methode == 6 ? 1.f : 0.5f;
        EXPECT_NEAR(v[0].m_pos.m_x, shortened - capLength, kMethodEps) << c.name;
        EXPECT_NEAR(v[n - 1].m_pos.m_y, -10.f + shortened - capLength, kMethodEps) << c.name;
        for (const Frise::IndexList& l : f.m_meshBuildData.m_staticIndexList)
            for (u16 i : l.m_list)
                ASSERT_LT(i, n) << c.name;
    }
}

TEST_F(FriezeMethodsTest, AutoCapsContinueTheStripsU)
{
    FriseConfig config = methodConfig(2);
    config.m_switchExtremityAuto = 1;
    config.finalizeData();
    MethodFrieze f(&config);
    f.setPoints({Vec2d(0.f, 0.f), Vec2d(10.f, 0.f)}, false);
    f.forceRecomputeData(1);
    const vector<VertexPCT>& v = f.vertices();
    ASSERT_EQ(v.size(), 12u);
    // Start cap: U from the strip's first U less a quarter up to it; stop cap
    // from the strip's last U a quarter on.
    EXPECT_EQ(v[2].m_uv.m_x, v[5].m_uv.m_x);
    EXPECT_FLOAT_EQ(v[0].m_uv.m_x, v[2].m_uv.m_x - 0.25f);
    EXPECT_EQ(v[8].m_uv.m_x, v[7].m_uv.m_x);
    EXPECT_FLOAT_EQ(v[11].m_uv.m_x, v[8].m_uv.m_x + 0.25f);
}

TEST_F(FriezeMethodsTest, SlopeTableFromNamesOrKeptWhenCooked)
{
    struct Case
    {
        const char* name;
        bool cooked;
        int sector3;
        int sector8;
    };
    for (const Case& c : {Case{"named sectors", false, 1, 0}, Case{"cooked sectors kept", true, 0, 1}})
    {
        FriseConfig config = methodConfig(0);
        config.m_textureConfigs.push_back(QANSceneTest::namedTexture("b"));
        config.m_FriseTextureConfigFriendlyBySlope[3] = StringID("b");
        config.m_FriseTextureConfigFriendlyBySlope[5] = StringID("missing");
        config.m_cooked = c.cooked ? 1 : 0;
        if (c.cooked)
        {
            // What a binary template holds: sectors computed by its cooker,
            // no names.
            config.m_FriseTextureConfigFriendlyBySlope.clear();
            config.m_FriseTextureConfigFriendlyBySlope.resize(FriseConfig::SlopeCount);
            for (int& s : config.m_FriseTextureConfigIndexBySlope)
                s = 0;
            config.m_FriseTextureConfigIndexBySlope[8] = 1;
        }
        config.finalizeData();
        EXPECT_EQ(config.m_FriseTextureConfigIndexBySlope[3], c.sector3) << c.name;
        EXPECT_EQ(config.m_FriseTextureConfigIndexBySlope[8], c.sector8) << c.name;
        EXPECT_EQ(config.m_FriseTextureConfigIndexBySlope[5], c.cooked ? 0 : -1) << c.name;
    }
    // No texture: every sector -1.
    FriseConfig empty;
    empty.finalizeData();
    for (int s : empty.m_FriseTextureConfigIndexBySlope)
        EXPECT_EQ(s, -1);
}
