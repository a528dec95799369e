// Swaying strips, overlay decorations and atlas shapes: the animation
// parameters each vertex carries and how the phases run, the overlay quads,
// their per-frame offsets and their seeded placement, and the atlas entry
// laid as a strip, a mesh or a polygon, with the bad entries refused.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"

#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/UVAtlas.h"

#include <cmath>
#include <vector>

using namespace QAN;

namespace
{

// Absolute tolerance for the values that pass through sines, cosines or edge arithmetic. Values
// that should come through unchanged are compared exactly instead.
constexpr f32 kSwayEps = 1e-4f;

// Gives the tests read access to the vertex and index lists of a build. The accessors return
// references to the live lists, not copies, so whatever a later build does to a list shows through
// a reference taken earlier.
class SwayFrieze : public QANSceneTest::PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;

    const vector<VertexPNC3T>& anim() const { return m_meshBuildData.m_animVertexList; }
    const vector<VertexPCBT>& overlay() const { return m_meshBuildData.m_overlayVertexList; }
    const vector<u16>& overlayIndices() const { return m_meshBuildData.m_overlayIndexList.m_list; }
    // The index lists a build dispatch would size.
    void prepareLists()
    {
        // Both lists get one entry per texture of the configuration. The atlas tests call
        // buildFrieze_InAtlasWith directly and then read entry 0, so they must call this after the
        // configuration is set and before the build.
        m_meshBuildData.m_staticIndexList.resize(getConfig()->m_textureConfigs.size());
        m_meshBuildData.m_animIndexList.resize(getConfig()->m_textureConfigs.size());
    }
    // The edges as the overlay and atlas methods build them.
    vector<edgeFrieze> edges()
    {
        // The list is built afresh on each call and returned by value, so a test may change an
        // edge (its snapping, its hole mode) before handing the list to a build method.
        vector<edgeFrieze> e;
        copyEdgeFromPolyline(e);
        buildEdgeList(e, 1);
        return e;
    }
};

// The diffuse path matters: a configuration whose textures name no picture ends up with index -1
// for each slope, as the validation test in FriezeTest.cpp checks.
FriseTextureConfig cellsTexture()
{
    FriseTextureConfig tex;
    tex.m_friendly = StringID("cells");
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/cells.tga"));
    return tex;
}

// Base configuration of these tests: strips 1 high and 2 wide, swaying by 0.2 in X and 0.1 in Y.
// The two phase steps are parameters because the tests check how they add up from vertex to
// vertex.
FriseConfig swayConfig(u32 methode, f32 sync, f32 syncX)
{
    FriseConfig c;
    c.m_methode = methode;
    c.m_height = 1.f;
    c.m_width = 2.f;
    c.m_visualOffset = 0.5f;
    c.m_vtxAnim.m_globalSpeed = 1.f;
    c.m_vtxAnim.m_amplitudeX = 0.2f;
    c.m_vtxAnim.m_amplitudeY = 0.1f;
    c.m_vtxAnim.m_sync = sync;
    c.m_vtxAnim.m_syncX = syncX;
    c.m_textureConfigs.push_back(cellsTexture());
    // Runs after the texture has been added, since it derives per-texture values from the list.
    // Fields that a test changes on the returned configuration do not go through it again.
    c.finalizeData();
    return c;
}

// A vertex sways when either amplitude, m_uv3.x or m_uv3.y, differs from 0. The sign plays no
// part, so an amplitude of -2 counts as swaying.
bool swaying(const VertexPNC3T& v)
{
    return v.m_uv3.x != 0.f || v.m_uv3.y != 0.f;
}

// Compares the eight animation parameters exactly, without tolerance: a vertex that joins
// another's sway must carry the same numbers, or the two would drift apart. Position, colour and
// texture UV are left out because they may differ.
bool sameAnim(const VertexPNC3T& a, const VertexPNC3T& b)
{
    return a.m_uv2.x == b.m_uv2.x && a.m_uv2.y == b.m_uv2.y && a.m_uv2.z == b.m_uv2.z && a.m_uv2.w == b.m_uv2.w &&
           a.m_uv3.x == b.m_uv3.x && a.m_uv3.y == b.m_uv3.y && a.m_uv3.z == b.m_uv3.z && a.m_uv3.w == b.m_uv3.w;
}

// An atlas of the entries given, indexed from 0.
UVAtlas atlasOf(const std::vector<std::vector<Vec2d>>& entries)
{
    UVAtlas atlas;
    for (u32 i = 0; i < entries.size(); ++i)
    {
        UVdata d;
        // Drops whatever points a default entry holds, so that its point count is exactly the one
        // given. Entries of one point or none can be made this way.
        d.m_UV.clear();
        for (const Vec2d& p : entries[i])
            d.m_UV.push_back(p);
        atlas.m_uvMap[s32(i)] = d;
    }
    return atlas;
}

class FriezeSwayTest : public QANSceneTest::SceneFixture
{
};

} // namespace

// The strip's vertices alternate down, up, down, up, so an odd index is an up vertex and i / 2 is
// its pair number. The last argument of swayConfig adds to the X phase and the one before it to
// the time phase, once per pair.
TEST_F(FriezeSwayTest, PhasesRunOverTheSwayingUpVerticesAndAnglesFollowTheStrip)
{
    struct Case
    {
        const char* name;
        std::vector<Vec2d> points;
        bool angleUsed;
        f32 expectedAngle;
    };
    const f32 diagonal = std::atan2(1.f, 1.f);
    for (const Case& c : {Case{"along x", {Vec2d(0, 0), Vec2d(5, 0), Vec2d(10, 0)}, false, 0.f},
                          Case{"along the diagonal", {Vec2d(0, 0), Vec2d(5, 5), Vec2d(10, 10)}, false, diagonal},
                          Case{"angle set", {Vec2d(0, 0), Vec2d(5, 5), Vec2d(10, 10)}, true, 1.f}})
    {
        FriseConfig config = swayConfig(1, 0.5f, 0.25f);
        config.m_vtxAnim.m_angleUsed = c.angleUsed;
        // Set in all three cases, though only the last one uses it. The first two thereby show
        // that the angle is ignored while m_angleUsed is false and that the strip's direction is
        // taken instead: 0 along x, about 0.785 on the diagonal.
        config.m_vtxAnim.m_angle.m_value = 1.f;
        SwayFrieze f(&config);
        f.setPoints(c.points, false);
        f.forceRecomputeData(1);
        // Three straight pairs: down vertices still, up vertices swaying with
        // the phases of a fresh build.
        ASSERT_EQ(f.anim().size(), 6u) << c.name;
        // Still down vertices go into the animated list too. A strip with any sway is built there
        // whole, which leaves the static list empty.
        EXPECT_TRUE(f.m_meshBuildData.m_staticVertexList.empty()) << c.name;
        for (u32 i = 0; i < 6; ++i)
        {
            const VertexPNC3T& v = f.anim()[i];
            SCOPED_TRACE(testing::Message() << c.name << " vertex " << i);
            // Down vertices hold the strip in place: both amplitudes are 0 and the X phase stays
            // at 0.
            if (i % 2 == 0)
            {
                EXPECT_FALSE(swaying(v));
                EXPECT_EQ(v.m_uv2.z, 0.f);
                continue;
            }
            // Pair number along the strip. For vertex 5 it is 2, which gives a time phase of 0.5 *
            // 2 = 1 and an X phase of 0.25 * 2 = 0.5.
            const f32 k = f32(i / 2);
            EXPECT_FLOAT_EQ(v.m_uv3.z, 0.5f * k);
            EXPECT_FLOAT_EQ(v.m_uv2.z, 0.25f * k);
            // The speed is compared with the configuration's own field because swayConfig leaves
            // it at its default.
            EXPECT_FLOAT_EQ(v.m_uv2.x, config.m_vtxAnim.m_speedX);
            EXPECT_FLOAT_EQ(v.m_uv3.x, 0.2f);
            EXPECT_FLOAT_EQ(v.m_uv3.y, 0.1f);
            EXPECT_NEAR(v.m_uv3.w, c.expectedAngle, kSwayEps);
        }
        ASSERT_NE(f.m_pMeshAnimData, nullptr) << c.name;
        // Three pairs bound two quads, and two quads of two triangles each take 2 * 6 = 12
        // indices.
        EXPECT_EQ(f.m_pMeshAnimData->m_mesh.getMeshElement(0).m_count, 12u) << c.name;
    }
}

// The expected side is read from the sign of the corner angle in a separately built edge list, and
// the fan in the animated list is then compared with the border vertex on that side.
TEST_F(FriezeSwayTest, CornerFansSwayAsTheVertexOnTheirSide)
{
    // A corner of positive angle fans round the up side (its vertices sway
    // as the up vertex), one of negative angle round the down side.
    struct Case
    {
        const char* name;
        f32 turnY;
    };
    std::vector<bool> seen;
    for (const Case& c : {Case{"turning up", 6.f}, Case{"turning down", -6.f}})
    {
        FriseConfig config = swayConfig(1, 0.5f, 0.25f);
        SwayFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(16, c.turnY)}, false);
        const vector<Frise::edgeFrieze> e = f.edges();
        ASSERT_GE(e.size(), 2u) << c.name;
        // A positive angle puts the fan on the up side, where it must sway; otherwise it lies on
        // the down side and must stay still.
        const bool fanSways = e[1].m_cornerAngle > 0.f;
        seen.push_back(fanSways);
        f.begin();
        f.forceRecomputeData(1);
        const vector<VertexPNC3T>& v = f.anim();
        // Start pair, stop pair of edge 0, then the fan vertices, then the
        // end pair.
        ASSERT_GT(v.size(), 6u) << c.name;
        // Vertices 2 and 3 are the down and up vertices that end edge 0, and the fan that starts
        // at index 4 copies the animation of one of them. The final phase is 1 because only the
        // corner and the end each add 0.5; fan vertices add nothing, however many there are.
        const VertexPNC3T& side = fanSways ? v[3] : v[2];
        // Stops short of the last two vertices, which are the end pair. The size check above
        // ensures that at least one fan vertex is compared.
        for (u32 i = 4; i + 2 < v.size(); ++i)
        {
            EXPECT_TRUE(sameAnim(v[i], side)) << c.name << " fan vertex " << i;
            EXPECT_EQ(swaying(v[i]), fanSways) << c.name << " fan vertex " << i;
        }
        // The phases advanced over the two border up vertices only.
        EXPECT_FLOAT_EQ(v.back().m_uv3.z, 1.f) << c.name;
    }
    // Guards the test itself: if both turns gave the same corner sign, one of the two sides would
    // never have been tried.
    EXPECT_NE(seen[0], seen[1]) << "both corner signs";
}

// The vertex list is filled by hand, with no build, so that just vertices 1 and 5 sway. Vertex 5
// does so through a negative Y amplitude alone, which shows that either axis and either sign
// counts.
TEST_F(FriezeSwayTest, PreviousSwayingVertexAndTheSwayBox)
{
    FriseConfig config = swayConfig(1, 0.f, 0.f);
    config.m_vtxAnim.m_amplitudeX = 3.f;
    config.m_vtxAnim.m_amplitudeY = -5.f;
    SwayFrieze f(&config);
    f.m_meshBuildData.m_animVertexList.resize(8);
    f.m_meshBuildData.m_animVertexList[1].m_uv3.x = 1.f;
    f.m_meshBuildData.m_animVertexList[5].m_uv3.y = -2.f;
    struct Case
    {
        int asked, found;
    };
    // The search runs backwards and includes the index asked: 4 finds 1, and 5 finds itself. An
    // index past the end, such as 100, searches from the last vertex, while a negative one, or one
    // with nothing swaying at or before it, gives -1.
    for (const Case& c : {Case{4, 1}, Case{0, -1}, Case{1, 1}, Case{5, 5}, Case{7, 5}, Case{100, 5}, Case{-3, -1}})
        EXPECT_EQ(f.getIndexPreviousAnimVertex(c.asked), c.found) << c.asked;
    // The box grows on all four sides by the larger amplitude in absolute value, here |-5| = 5. So
    // (0, 1) to (2, 3) becomes (-5, -4) to (7, 8). The larger one serves both axes because the
    // sway may be turned by an angle.
    AABB box(Vec2d(0.f, 1.f), Vec2d(2.f, 3.f));
    f.growAabbLocalFromVertexAnim(box);
    EXPECT_EQ(box.getMin(), Vec2d(-5.f, -4.f));
    EXPECT_EQ(box.getMax(), Vec2d(7.f, 8.f));
}

// The caps lie at indices 0 to 3 and 10 to 13, around the strip at 4 to 9. Where a cap meets the
// strip, both up vertices must carry identical animation, or the seam would open as the strip
// moves.
TEST_F(FriezeSwayTest, ExtremityCapsJoinTheStripsSway)
{
    FriseConfig config = swayConfig(2, 0.5f, 0.25f);
    SwayFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 0)}, false);
    f.forceRecomputeData(1);
    const vector<VertexPNC3T>& v = f.anim();
    // Start cap (4), three strip pairs (6), stop cap (4).
    ASSERT_EQ(v.size(), 14u);
    EXPECT_TRUE(sameAnim(v[3], v[5])) << "start cap's inner up vertex";
    EXPECT_TRUE(sameAnim(v[11], v[9])) << "stop cap's inner up vertex";
    // The cap's first vertex and its inner down vertex stay still, yet they are stored in the
    // animated list with the rest, so the static list stays empty.
    EXPECT_FALSE(swaying(v[0]));
    EXPECT_FALSE(swaying(v[2]));
    EXPECT_TRUE(f.m_meshBuildData.m_staticVertexList.empty());
}

TEST_F(FriezeSwayTest, SwayOffsetsOfVerticesAndOverlayQuads)
{
    // A swaying vertex at angle 0 moves by (ampX cos, ampY sin) of its own
    // phases; a still one never moves.
    VertexPNC3T v;
    // Layout of the parameters: m_uv2 holds the X and Y speeds, then the X and Y phases; m_uv3
    // holds the X and Y amplitudes, the time phase and the angle in radians.
    v.m_uv2 = {2.f, 3.f, 0.25f, 0.5f};
    v.m_uv3 = {0.4f, 0.3f, 0.1f, 0.f};
    const GFX_Vector4 params{1.5f, 0.2f, 1.f, 0.f};
    // The shared time is the sum of the first two parameters and the vertex's own phase, 1.8 here.
    // The X cosine is then taken at 1.8 * 2 + 0.25 = 3.85 and the Y sine at 1.8 * 3 + 0.5 = 5.9.
    const f32 g = 1.5f + 0.2f + 0.1f;
    const Vec2d d = Frise::getAnimSwayOffset(v, params);
    EXPECT_NEAR(d.m_x, 0.4f * std::cos(g * 2.f + 0.25f), kSwayEps);
    EXPECT_NEAR(d.m_y, 0.3f * std::sin(g * 3.f + 0.5f), kSwayEps);
    // A quarter turn maps an offset (x, y) to (-y, x), so the angle rotates the finished offset
    // and leaves its phases alone.
    v.m_uv3.w = 1.5707964f;
    const Vec2d turned = Frise::getAnimSwayOffset(v, params);
    EXPECT_NEAR(turned.m_x, -d.m_y, kSwayEps);
    EXPECT_NEAR(turned.m_y, d.m_x, kSwayEps);
    EXPECT_EQ(Frise::getAnimSwayOffset(VertexPNC3T(), params), Vec2d(0.f, 0.f));

    // The overlay's eight offsets, by amplitude and angle.
    struct Case
    {
        f32 ampX, ampY, angle;
    };
    // The three cases add one thing at a time: no movement, movement along the axes, then movement
    // turned by 0.7 radians.
    for (const Case& c : {Case{0.f, 0.f, 0.f}, Case{0.3f, 0.2f, 0.f}, Case{0.3f, 0.2f, 0.7f}})
    {
        FriseConfig config = swayConfig(9, 0.5f, 0.25f);
        config.m_vtxAnim.m_amplitudeX = c.ampX;
        config.m_vtxAnim.m_amplitudeY = c.ampY;
        config.m_vtxAnim.m_syncY = 0.125f;
        SwayFrieze f(&config);
        // Time and global phase are set by hand instead of by updates, which makes the expected
        // offsets plain formulas: 2 * 1 + 0.3 = 2.3 is the time of offset 0.
        f.m_time = 2.f;
        f.m_animGlobalSync = 0.3f;
        const Vec2d pos[4] = {Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 0), Vec2d(1, 1)};
        const ColorInteger colors[4];
        // The matrix belongs to the overlay mesh data, which does not exist until a quad has been
        // added and buildMesh_Overlay has run. setMeshOverlayDataMatrix therefore has to come
        // last.
        ASSERT_TRUE(f.buildVB_Overlay_Quad(pos, pos, colors, 1));
        f.buildMesh_Overlay(0);
        ASSERT_NE(f.m_pMeshOverlayData, nullptr);
        // The mesh data keeps the sine and cosine of the angle rather than the angle, so both must
        // be set together, from the same angle.
        f.m_pMeshOverlayData->m_cosAngle = std::cos(c.angle);
        f.m_pMeshOverlayData->m_sinAngle = std::sin(c.angle);
        f.setMeshOverlayDataMatrix(config.m_vtxAnim);
        const SIMDSoftware::simd::Matrix44& m = *f.m_pMeshOverlayData->m_mesh.m_pMatrixOverlay;
        // Aligned SIMD loads need an address that is a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&m) % 16u, 0u);
        for (u32 i = 0; i < 8; ++i)
        {
            // Each of the eight offsets runs 0.5 further in time than the one before, and its X
            // and Y phases also advance, by 0.25 and 0.125. Offset 7 has the time 2.3 + 3.5 = 5.8.
            const f32 g8 = 2.f * config.m_vtxAnim.m_globalSpeed + 0.3f + 0.5f * f32(i);
            const f32 cx = c.ampX * std::cos(g8 * config.m_vtxAnim.m_speedX + 0.25f * f32(i));
            const f32 sy = c.ampY * std::sin(g8 * config.m_vtxAnim.m_speedY + 0.125f * f32(i));
            const SIMDSoftware::simd::Float4& line = m.m_lines[i / 2];
            const f32 x = i % 2 ? line.m_z : line.m_x;
            const f32 y = i % 2 ? line.m_w : line.m_y;
            EXPECT_NEAR(x, cx * std::cos(c.angle) - sy * std::sin(c.angle), kSwayEps) << c.angle << " offset " << i;
            EXPECT_NEAR(y, cx * std::sin(c.angle) + sy * std::cos(c.angle), kSwayEps) << c.angle << " offset " << i;
        }
    }
}

// Quads are added one by one to the shared overlay lists, and the mesh is then made from the
// whole. Bottom vertices carry number 0 and so stay still; the top ones carry the quad's number.
TEST_F(FriezeSwayTest, OverlayQuadsAndTheirMesh)
{
    FriseConfig config = swayConfig(9, 0.5f, 0.25f);
    SwayFrieze f(&config);
    const Vec2d pos[4] = {Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 0), Vec2d(1, 1)};
    const Vec2d uv[4] = {Vec2d(0, 1), Vec2d(0, 0), Vec2d(1, 1), Vec2d(1, 0)};
    const ColorInteger colors[4];
    struct Case
    {
        u32 quadNumber, stored;
    };
    // The number is stored in a byte, so it wraps at 256: 257 is kept as 1.
    for (const Case& c : {Case{9, 9}, Case{257, 1}})
    {
        // Size before the call, hence the index of the new quad's first vertex: 0 for the first
        // quad, 4 for the second.
        const u32 n = f.overlay().size();
        ASSERT_TRUE(f.buildVB_Overlay_Quad(pos, uv, colors, c.quadNumber));
        // Bottom-start, top-start, bottom-end, top-end; tops carry the number.
        const u32 blend[4] = {0, c.stored, 0, c.stored};
        for (u32 k = 0; k < 4; ++k)
        {
            EXPECT_EQ(f.overlay()[n + k].m_blendindices, blend[k]) << c.quadNumber;
            EXPECT_EQ(f.overlay()[n + k].m_pos, pos[k].to3d(0.f)) << c.quadNumber;
            EXPECT_EQ(f.overlay()[n + k].m_uv, uv[k]) << c.quadNumber;
        }
    }
    // Copied before the mesh is built, so the comparison does not depend on what the build leaves
    // in the list. The second quad repeats the first one's pattern with 4 added to each index.
    const std::vector<u16> indices(f.overlayIndices().begin(), f.overlayIndices().end());
    EXPECT_EQ(indices, (std::vector<u16>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    f.buildMesh_Overlay(0);
    ASSERT_NE(f.m_pMeshOverlayData, nullptr);
    EXPECT_EQ(f.m_pMeshOverlayData->m_mesh.getMeshElement(0).m_count, 12u);
    // The box of the quads grown by the larger amplitude.
    EXPECT_NEAR(f.m_pMeshOverlayData->m_aabbLocal.getMin().m_x, -0.2f, kSwayEps);
    // The Y amplitude is 0.1, yet the box grows by 0.2 in Y as well, because the larger amplitude
    // serves both axes.
    EXPECT_NEAR(f.m_pMeshOverlayData->m_aabbLocal.getMin().m_y, -0.2f, kSwayEps);
    EXPECT_NEAR(f.m_pMeshOverlayData->m_aabbLocal.getMax().m_x, 1.2f, kSwayEps);
    EXPECT_NEAR(f.m_pMeshOverlayData->m_aabbLocal.getMax().m_y, 1.2f, kSwayEps);

    // Two vertices make no mesh and leave both lists empty.
    SwayFrieze few(&config);
    // Six indices are supplied along with the two vertices, so it is the lack of vertices that
    // prevents the mesh. The leftover indices must be cleared too, or the next build would start
    // with them.
    few.m_meshBuildData.m_overlayVertexList.resize(2);
    few.m_meshBuildData.m_overlayIndexList.m_list.resize(6);
    few.buildMesh_Overlay(0);
    EXPECT_EQ(few.m_pMeshOverlayData, nullptr);
    EXPECT_TRUE(few.overlay().empty());
    EXPECT_TRUE(few.overlayIndices().empty());
}

// Pins down the generator behind the overlay placement; a change to either function would move
// decorations already placed.
TEST_F(FriezeSwayTest, OverlayGeneratorNumbers)
{
    struct Case
    {
        u32 state;
        f32 value;
    };
    // The unit float comes from the upper 23 bits of the state: 0x1FF sets only the lower nine and
    // gives 0, and the largest state gives 1 - 1/2^23. The result therefore stays below 1.
    for (const Case& c : {Case{0u, 0.f}, Case{0x80000000u, 0.5f}, Case{0x40000000u, 0.25f}, Case{0x000001FFu, 0.f},
                          Case{0xFFFFFFFFu, 1.f - 1.f / 8388608.f}})
        EXPECT_EQ(Frise::overlayUnitFloat(c.state), c.value) << std::hex << c.state;
    // One step multiplies the state by 1664525 and adds 1013904223 in 32-bit arithmetic. State 0
    // yields the bare addend, and the largest state acts as -1, which yields the addend minus the
    // multiplier.
    EXPECT_EQ(Frise::nextOverlayState(0u), 1013904223u);
    EXPECT_EQ(Frise::nextOverlayState(1u), 1664525u + 1013904223u);
    // Wraps modulo 2^32.
    EXPECT_EQ(Frise::nextOverlayState(0xFFFFFFFFu), 1013904223u - 1664525u);
}

TEST_F(FriezeSwayTest, OverlayPlacementIsSeededByTheEdgeAndBounded)
{
    // Entries 0.25 wide and 0.5 high; scale 2 makes quads 0.5 by 1.
    const UVAtlas cells = atlasOf({{Vec2d(0, 0), Vec2d(0.25f, 0.5f)},
                                   {Vec2d(0.25f, 0), Vec2d(0.5f, 0.5f)},
                                   {Vec2d(0.5f, 0), Vec2d(0.75f, 0.5f)}});
    // With a single entry the choice of cell is no longer random, so the UVs of each quad can be
    // checked against known bounds.
    const UVAtlas one = atlasOf({{Vec2d(0.5f, 0.5f), Vec2d(0.75f, 1.f)}});
    struct Case
    {
        const char* name;
        const UVAtlas* atlas;
        f32 density, scale, edgeLength;
        u32 minQuads, maxQuads;
        bool halfStep; // every quad half the previous one's width after it
    };
    // Entries that give a quad no usable width: two points with the same U, and a single point. If
    // they were accepted, the step along the edge would be 0 and the placement could not advance.
    const UVAtlas narrow = atlasOf({{Vec2d(0.5f, 0.f), Vec2d(0.5f, 1.f)}, {Vec2d(0.5f, 0.f)}});
    const UVAtlas reversed = atlasOf({{Vec2d(0.5f, 0.f), Vec2d(0.25f, 1.f)}});
    // At density 1 a quad 0.5 wide steps by 0.25, so an edge of length 10 holds at most (10 - 0.5)
    // / 0.25 + 1 = 39 quads, within the bounds of 20 and 60. Density 4 keeps the same half step,
    // so quads never lie closer than that.
    for (const Case& c : {Case{"dense: half a quad apart", &cells, 1.f, 2.f, 10.f, 20, 60, true},
                          Case{"denser than dense", &cells, 4.f, 2.f, 10.f, 20, 60, true},
                          Case{"sparse", &cells, 0.f, 2.f, 10.f, 1, 60, false},
                          Case{"one-entry atlas", &one, 1.f, 2.f, 10.f, 20, 60, true},
                          Case{"edge shorter than its first quad", &cells, 1.f, 2.f, 0.4f, 0, 0, false},
                          Case{"entries of no width or one point", &narrow, 1.f, 2.f, 10.f, 0, 0, false},
                          Case{"entry of negative width", &reversed, 1.f, 2.f, 10.f, 0, 0, false},
                          Case{"scale 0", &cells, 1.f, 0.f, 10.f, 0, 0, false},
                          Case{"negative density", &cells, -3.f, 2.f, 10.f, 1, 60, false}})
    {
        FriseConfig config = swayConfig(9, 0.5f, 0.25f);
        config.m_density = c.density;
        config.m_scale = c.scale;
        // Makes the edges anew each time from the same points. Since the placement is seeded by
        // the edge, two friezes filled by this must match.
        auto place = [&](SwayFrieze& f) {
            f.setPoints({Vec2d(3.f, 1.f), Vec2d(3.f + c.edgeLength, 1.f)}, false);
            vector<Frise::edgeFrieze> e = f.edges();
            f.buildVB_InOverlayWith(&config, config.m_textureConfigs[0], *c.atlas, e);
        };
        SwayFrieze f(&config);
        place(f);
        const u32 quads = f.overlay().size() / 4;
        EXPECT_GE(quads, c.minQuads) << c.name;
        EXPECT_LE(quads, c.maxQuads) << c.name;
        for (u32 q = 0; q < quads; ++q)
        {
            const VertexPCBT* v = &f.overlay()[4 * q];
            // The numbers cycle from 1 to 8, so quad 8 carries 1 again. They never reach 0, the
            // number of the still bottom vertices.
            EXPECT_EQ(v[1].m_blendindices, q % 8 + 1) << c.name << " quad " << q;
            // Inside the edge, from its start.
            EXPECT_GE(v[0].m_pos.m_x, 3.f - kSwayEps) << c.name;
            EXPECT_LE(v[2].m_pos.m_x, 3.f + c.edgeLength + kSwayEps) << c.name;
            if (c.halfStep && q > 0)
            {
                // The distance between the starts of neighbouring quads is measured against the
                // width of the earlier one: a quad 0.5 wide is followed 0.25 further on.
                const VertexPCBT* p = &f.overlay()[4 * (q - 1)];
                EXPECT_NEAR(v[0].m_pos.m_x - p[0].m_pos.m_x, 0.5f * (p[2].m_pos.m_x - p[0].m_pos.m_x), kSwayEps)
                    << c.name << " quad " << q;
            }
            if (c.atlas == &one)
            {
                // Shifted by whole entry widths, mirrored or not, same rows.
                const f32 k = (std::min(v[0].m_uv.m_x, v[2].m_uv.m_x) - 0.5f) / 0.25f;
                // A whole k means that the shift keeps to cell borders: a smallest U of 0.75 gives
                // (0.75 - 0.5) / 0.25 = 1. Taking the smaller of the two U values beforehand lets
                // mirrored quads pass the same check.
                EXPECT_NEAR(k, std::round(k), kSwayEps) << c.name;
                EXPECT_EQ(v[0].m_uv.m_y, 1.f) << c.name;
                EXPECT_EQ(v[1].m_uv.m_y, 0.5f) << c.name;
            }
        }
        // A rebuild places exactly the same quads.
        SwayFrieze again(&config);
        place(again);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the size of the first.
        ASSERT_EQ(again.overlay().size(), f.overlay().size()) << c.name;
        for (u32 i = 0; i < f.overlay().size(); ++i)
        {
            EXPECT_EQ(again.overlay()[i].m_pos, f.overlay()[i].m_pos) << c.name << " " << i;
            EXPECT_EQ(again.overlay()[i].m_uv, f.overlay()[i].m_uv) << c.name << " " << i;
        }
    }
    // Snapped edges and visual holes get no decoration.
    FriseConfig config = swayConfig(9, 0.5f, 0.25f);
    // Each kind gets a frieze of its own, so that a quad placed for one could not be mistaken for
    // the other's.
    for (int kind = 0; kind < 2; ++kind)
    {
        SwayFrieze f(&config);
        f.setPoints({Vec2d(3.f, 1.f), Vec2d(13.f, 1.f)}, false);
        vector<Frise::edgeFrieze> e = f.edges();
        ASSERT_FALSE(e.empty());
        if (kind == 0)
            e[0].m_snap = true;
        else
            e[0].m_holeMode = Frise::Hole_Visual;
        f.buildVB_InOverlayWith(&config, config.m_textureConfigs[0], cells, e);
        EXPECT_TRUE(f.overlay().empty()) << (kind == 0 ? "snapped" : "hole");
    }
}

// The build method is called directly with a hand-made cell. With a fixed ratio it must work out
// the strip's height from the points' length, 14, rather than take the configured height of 1.
TEST_F(FriezeSwayTest, AtlasRectangleKeepsItsAspectAlongThePoints)
{
    // One cell, 0.25 wide and 0.5 high, over a polyline of length 10.
    UVdata cell;
    cell.init(Vec2d(0.25f, 0.f), Vec2d(0.5f, 0.5f));
    FriseConfig config = swayConfig(8, 0.f, 0.f);
    // Speed 0 turns the sway off, so the strip goes into the static list that is read below.
    config.m_vtxAnim.m_globalSpeed = 0.f;
    config.m_isRatioFixed = 1;
    SwayFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(6, 0), Vec2d(14, 0)}, false);
    f.prepareLists();
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    f.buildFrieze_InAtlasWith(&config, 0, cell, nullptr, edges, runs);
    // Height = L * |dv| * height / (width * ratio) = 14 * 0.5 * 1 / (2 * 0.25).
    EXPECT_NEAR(f.m_pRecomputeData->m_heightScale, 14.f, kSwayEps);
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    ASSERT_GE(v.size(), 4u);
    // The strip spans the cell once: U from 0.25 to 0.5 over its length,
    // V from the cell's top to its bottom.
    EXPECT_NEAR(v.front().m_uv.m_x, 0.25f, kSwayEps);
    // The tolerance at the far end is looser than at the start, where U is checked to 1e-4.
    EXPECT_NEAR(v.back().m_uv.m_x, 0.5f, 2e-3f);
    EXPECT_EQ(v[0].m_uv.m_y, 0.5f);
    EXPECT_EQ(v[1].m_uv.m_y, 0.f);
    EXPECT_NEAR(v[1].m_pos.m_y - v[0].m_pos.m_y, 14.f, kSwayEps) << "the strip's drawn height";
    EXPECT_NEAR(v.back().m_pos.m_x, 14.f, kSwayEps);

    // Built edges shorter than the target grow at both ends by half the
    // difference, and lose their snapping.
    vector<Frise::edgeFrieze> two;
    // Two edges of length 3 and 4 against a target of 10: the missing 3 is split into 1.5 at each
    // end. The first edge becomes 4.5 long and starts at -1.5, the second becomes 5.5 long and
    // ends at 7 + 1.5 = 8.5.
    two.resize(2);
    for (u32 i = 0; i < 2; ++i)
    {
        Frise::edgeFrieze& e = two[i];
        e.m_sightNormalized = Vec2d(1.f, 0.f);
        e.m_norm = i == 0 ? 3.f : 4.f;
        e.m_sight = Vec2d(e.m_norm, 0.f);
        e.m_pos = Vec2d(i == 0 ? 0.f : 3.f, 0.f);
        // Order of an edge's corners: start down, start up, end down, end up. The start corners of
        // edge 1 coincide with the end corners of edge 0, and growing the outer ends keeps that
        // joint in place.
        e.m_points[0] = e.m_pos, e.m_points[1] = e.m_pos + Vec2d(0.f, 1.f);
        e.m_points[2] = e.m_pos + e.m_sight, e.m_points[3] = e.m_points[2] + Vec2d(0.f, 1.f);
        e.m_snap = true;
    }
    // The count must agree with the hand-made list, since it still describes the edges of the
    // build above.
    f.m_pRecomputeData->m_edgeListCount = 2;
    f.MatchEdgesWithRatioFixed(two, 10.f);
    EXPECT_FLOAT_EQ(two[0].m_norm, 4.5f);
    EXPECT_FLOAT_EQ(two[1].m_norm, 5.5f);
    EXPECT_EQ(two[0].m_points[0], Vec2d(-1.5f, 0.f));
    EXPECT_EQ(two[0].m_interUp, Vec2d(-1.5f, 1.f));
    EXPECT_EQ(two[1].m_points[3], Vec2d(8.5f, 1.f));
    EXPECT_FALSE(two[0].m_snap || two[1].m_snap);
    // A target already reached changes nothing.
    f.MatchEdgesWithRatioFixed(two, 10.f);
    EXPECT_FLOAT_EQ(two[0].m_norm, 4.5f);
}

TEST_F(FriezeSwayTest, AtlasPolygonsAndMeshes)
{
    // A square of four points in UV.
    UVdata square;
    square.m_UV.clear();
    for (const Vec2d& p : {Vec2d(0, 0), Vec2d(1, 0), Vec2d(1, 1), Vec2d(0, 1)})
        square.m_UV.push_back(p);
    UVparameters params;
    params.m_Params.resize(4);
    // The weights rise with the point number, 0, 0.5, 1 and 1.5, so a weight taken from the wrong
    // point would show.
    for (u32 i = 0; i < 4; ++i)
    {
        params.m_Params[i].m_depth = 0.5f;
        params.m_Params[i].m_Weight = 0.5f * f32(i);
    }
    UVparameters mesh = params;
    mesh.m_triangles.resize(2);
    mesh.m_triangles[0].m_index[0] = 0, mesh.m_triangles[0].m_index[1] = 1, mesh.m_triangles[0].m_index[2] = 2;
    mesh.m_triangles[1].m_index[0] = 0, mesh.m_triangles[1].m_index[1] = 2, mesh.m_triangles[1].m_index[2] = 3;
    // Only the second triangle is bad, yet the whole mesh must be refused: no vertices and no
    // indices, not a half-drawn square.
    UVparameters badMesh = mesh;
    badMesh.m_triangles[1].m_index[2] = 40;
    // Two parameters for four points. The mesh is still built, but at depth 0: even point 0, which
    // has a parameter of depth 0.5, does not use it.
    UVparameters shortParams = mesh;
    shortParams.m_Params.resize(2);
    UVdata column; // every point at U 0.5: no width
    column.m_UV.clear();
    for (const Vec2d& p : {Vec2d(0.5f, 0), Vec2d(0.5f, 0.5f), Vec2d(0.5f, 1)})
        column.m_UV.push_back(p);
    UVparameters columnMesh;
    columnMesh.m_triangles.resize(1);
    columnMesh.m_triangles[0].m_index[1] = 1, columnMesh.m_triangles[0].m_index[2] = 2;

    struct Case
    {
        const char* name;
        const UVdata* data;
        const UVparameters* params;
        u32 tessellation;
        bool sway;
        u32 vertices, indices;
        Vec2d firstUv;
        f32 firstZ;
    };
    // Without parameters the points form a polygon, and the tessellation index picks the point it
    // starts from: 1 gives (1, 0), while 9 is held at the last point, 3, and gives (0, 1). Four
    // points make two triangles, hence six indices.
    for (const Case& c : {Case{"polygon from its second point", &square, nullptr, 1, false, 4, 6, Vec2d(1, 0), 0.f},
                          Case{"polygon start clamped to its last point", &square, nullptr, 9, false, 4, 6, Vec2d(0, 1),
                               0.f},
                          Case{"mesh with depths", &square, &mesh, 0, false, 4, 6, Vec2d(0, 0), 0.5f},
                          Case{"mesh naming point 40 of 4", &square, &badMesh, 0, false, 0, 0, Vec2d(0, 0), 0.f},
                          Case{"mesh with fewer parameters than points", &square, &shortParams, 0, false, 4, 6,
                               Vec2d(0, 0), 0.f},
                          Case{"swaying mesh weighted by point", &square, &mesh, 0, true, 4, 6, Vec2d(0, 0), 0.5f}})
    {
        FriseConfig config = swayConfig(8, 0.f, 0.f);
        if (!c.sway)
            config.m_vtxAnim.m_globalSpeed = 0.f;
        SwayFrieze f(&config);
        f.m_atlasTessellationIndex = c.tessellation;
        f.setPoints({Vec2d(0, 0), Vec2d(1, 0)}, false);
        f.prepareLists();
        vector<Frise::edgeFrieze> edges;
        vector<Frise::edgeRun> runs;
        f.buildFrieze_InAtlasWith(&config, 0, *c.data, c.params, edges, runs);
        // Swaying and still vertices are kept in different lists with separate index lists, so the
        // count and the indices have to be read from the same side.
        const u32 count = c.sway ? f.anim().size() : f.m_meshBuildData.m_staticVertexList.size();
        const vector<Frise::IndexList>& lists = c.sway ? f.m_meshBuildData.m_animIndexList : f.m_meshBuildData.m_staticIndexList;
        EXPECT_EQ(count, c.vertices) << c.name;
        EXPECT_EQ(lists[0].m_list.size(), c.indices) << c.name;
        for (u16 i : lists[0].m_list)
            EXPECT_LT(i, count) << c.name;
        // A refused mesh has no first vertex to look at.
        if (count == 0)
            continue;
        const Vec3d p0 = c.sway ? f.anim()[0].m_pos : f.m_meshBuildData.m_staticVertexList[0].m_pos;
        const Vec2d uv0 = c.sway ? f.anim()[0].m_uv : f.m_meshBuildData.m_staticVertexList[0].m_uv;
        EXPECT_EQ(uv0, c.firstUv) << c.name;
        EXPECT_NEAR(p0.m_z, c.firstZ, kSwayEps) << c.name;
        // Centred on the UV box's middle, sized by width and height.
        EXPECT_NEAR(std::fabs(p0.m_x), 1.f, kSwayEps) << c.name;
        // A corner of the square lies 0.5 from the middle in U and V, which becomes 0.5 * 2 = 1 in
        // X and 0.5 * 1 in Y. The absolute value leaves aside which corner comes first.
        EXPECT_NEAR(std::fabs(p0.m_y), 0.5f, kSwayEps) << c.name;
        if (c.sway)
        {
            // The weight scales the X amplitude of 0.2, so the four points get 0, 0.1, 0.2 and
            // 0.3: a point of weight 0 stays in place.
            for (u32 i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(f.anim()[i].m_uv3.x, 0.2f * 0.5f * f32(i)) << c.name << " weight " << i;
        }
    }

    // Points sharing one U: no width, so no Z slope along X.
    FriseConfig config = swayConfig(8, 0.f, 0.f);
    config.m_vtxAnim.m_globalSpeed = 0.f;
    // The two depths differ so that any slope would show. All three vertices must get the start
    // depth, 1.
    config.m_zVtxExtrudeStart = 1.f;
    config.m_zVtxExtrudeStop = 3.f;
    SwayFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(1, 0)}, false);
    f.prepareLists();
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    f.buildFrieze_InAtlasWith(&config, 0, column, &columnMesh, edges, runs);
    const vector<VertexPCT>& v = f.m_meshBuildData.m_staticVertexList;
    ASSERT_EQ(v.size(), 3u);
    for (const VertexPCT& p : v)
        EXPECT_FLOAT_EQ(p.m_pos.m_z, 1.f);
}
