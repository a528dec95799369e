// Water and string friezes: the fluid quads laid along the usable edges,
// their texture coordinates and layered colours, the stacked copies and
// their depth range, the collision lines of the quads, the swimming
// region's outline, the cooked form of the surface and its refusal of
// damaged data.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <cmath>
#include <vector>

using namespace QAN;

namespace
{

using QANSceneTest::FluidFrieze;

::testing::AssertionResult nearFluid(const Vec2d& a, const Vec2d& b, f32 eps = 1e-3f)
{
    // A NaN component makes both comparisons false, so a broken coordinate fails here instead of
    // passing as near.
    if (std::fabs(a.m_x - b.m_x) <= eps && std::fabs(a.m_y - b.m_y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_x << ", " << a.m_y << ") is not (" << b.m_x << ", " << b.m_y
                                         << ")";
}

// The alpha sits in the lowest byte. This colour's own alpha is 0xFF, and the two alphas below
// differ from it and from each other, so a colour check can tell a plain corner from an up corner
// or a border corner.
constexpr u32 kWater = 0x204080FFu;
constexpr u8 kAlphaUp = 0x80;
constexpr u8 kAlphaBorder = 0x10;

// Method 4 takes the water path and 7 the string path. The textures must be in place before
// finalizeData; a test that adds textures or a fill name afterwards has to call finalizeData
// again.
FriseConfig fluidConfig(u32 methode = 4)
{
    FriseConfig c;
    c.m_methode = methode;
    c.m_height = 1.f;
    // With height 1 this centres the strip on the points: an edge along y = 0 gets its down side
    // at y = -0.5 and its up side at y = 0.5.
    c.m_visualOffset = 0.5f;
    FriseTextureConfig tex;
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/cells.tga"));
    tex.m_color = ColorInteger(kWater);
    tex.m_alphaUp = kAlphaUp;
    tex.m_alphaBorder = kAlphaBorder;
    c.m_textureConfigs.push_back(tex);
    c.finalizeData();
    return c;
}

// Keeps red, green and blue and swaps the low byte: withAlpha(kWater, 0x10) gives 0x20408010.
ColorInteger withAlpha(u32 rgba, u8 alpha)
{
    return ColorInteger((rgba & 0xFFFFFF00u) | alpha);
}

// Counter-clockwise, so the up side faces the inside. Looped it gives four edges, open it gives
// three.
const std::vector<Vec2d> kSquare{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10), Vec2d(0, 10)};

class FriezeFluidTest : public QANSceneTest::SceneFixture
{
};

} // namespace

// Quad corners are ordered start down, start up, end down, end up. Neighbours must share their
// joint, so corners 2 and 3 of one quad are compared with corners 0 and 1 of the next.
TEST_F(FriezeFluidTest, EveryUsableEdgeIsOneQuadEndingWhereTheNextStarts)
{
    for (const bool loop : {true, false})
    {
        FriseConfig config = fluidConfig();
        FluidFrieze f(&config);
        f.setPoints(kSquare, loop);
        f.build();
        ASSERT_NE(f.m_pMeshFluidData, nullptr);
        const vector<EdgeFluid>& q = f.quads();
        ASSERT_EQ(q.size(), f.m_edges.size()) << loop;
        for (u32 i = 0; i < q.size(); ++i)
        {
            // The id is the index of the edge the quad came from. It equals the quad's index here
            // only because no edge is skipped; with a skipped middle edge the ids are 0 and 2.
            EXPECT_EQ(q[i].m_visualProcess.m_id, int(i));
            EXPECT_TRUE(nearFluid(q[i].m_pos[0], f.m_edges[i].m_interDown)) << i;
            EXPECT_TRUE(nearFluid(q[i].m_pos[1], f.m_edges[i].m_interUp)) << i;
            if (i + 1 < q.size())
            {
                EXPECT_TRUE(nearFluid(q[i].m_pos[2], q[i + 1].m_pos[0])) << i;
                EXPECT_TRUE(nearFluid(q[i].m_pos[3], q[i + 1].m_pos[1])) << i;
            }
            // Joined ends take the plain colours, the top the up alpha.
            if (loop)
            {
                // Checked for the loop only, where no quad has a free start. On the open frieze
                // the first quad starts at a free end and takes the border alpha instead.
                EXPECT_EQ(q[i].m_colors[0], ColorInteger(kWater)) << i;
                EXPECT_EQ(q[i].m_colors[1], withAlpha(kWater, kAlphaUp)) << i;
            }
        }
        const Frise::edgeFrieze& last = f.m_edges.back();
        if (loop)
        {
            // The last closes on edge 0.
            EXPECT_TRUE(nearFluid(q.back().m_pos[2], f.m_edges[0].m_interDown));
            EXPECT_TRUE(nearFluid(q.back().m_pos[3], f.m_edges[0].m_interUp));
        }
        else
        {
            // No edge follows an open end, so there is no inter point to borrow, and the quad
            // closes on the last edge's own stop points.
            EXPECT_TRUE(nearFluid(q.back().m_pos[2], last.m_points[2]));
            EXPECT_TRUE(nearFluid(q.back().m_pos[3], last.m_points[3]));
        }
    }
}

// A single edge makes one quad with both ends free, which shows the border colours without any
// joint, and the further layers can be read from that same quad.
TEST_F(FriezeFluidTest, OpenEndsBorderColoursAndLayers)
{
    struct Case
    {
        u32 layerCount;
        u32 layersKept;
        bool logged;
    };
    // Four layers: the quads hold colours for three, the rest is logged.
    const Case cases[] = {{1u, 1u, false}, {2u, 2u, false}, {4u, 3u, true}};
    for (const Case& c : cases)
    {
        FriseConfig config = fluidConfig();
        config.m_fluid.m_layers.resize(c.layerCount);
        // The count is kept equal to the size of the layer list. Layer 0 is left alone by the loop
        // below, as its corner colours are expected to come from the texture's colour and alphas.
        config.m_fluid.m_layerCount = c.layerCount;
        for (u32 k = 1; k < c.layerCount; ++k)
        {
            Color& layer = config.m_fluid.m_layers[k].m_color;
            layer.m_r = 1.f;
            layer.m_g = 0.5f;
            layer.m_b = 0.f;
            // The alphas 0.25, 0.5 and 0.75 differ by layer, so a colour stored in another layer's
            // slots would show up.
            layer.m_a = 0.25f * f32(k);
        }
        FluidFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0)}, false);
        // Must exist before build, because the message about the surplus layer is logged during it
        // and counted here.
        LogSilencer silence;
        f.build();
        EXPECT_EQ(silence.count() > 0, c.logged) << c.layerCount;
        ASSERT_EQ(f.quads().size(), 1u);
        const EdgeFluid& q = f.quads()[0];
        // Start: the border alpha, and the border between it and up on top;
        // end: plain and up.
        EXPECT_EQ(q.m_colors[0], withAlpha(kWater, kAlphaBorder));
        // Halfway between the two alphas: (128 + 16) / 2 = 72, or 0x48.
        EXPECT_EQ(q.m_colors[1], withAlpha(kWater, u8((u32(kAlphaUp) + kAlphaBorder) / 2)));
        EXPECT_EQ(q.m_colors[2], ColorInteger(kWater));
        EXPECT_EQ(q.m_colors[3], withAlpha(kWater, kAlphaUp));
        EXPECT_EQ(f.data().m_layerInfos.size(), std::min(c.layerCount, 3u));
        for (u32 k = 1; k < c.layersKept; ++k)
        {
            // Red clamps at 255, 0.5 is 128, alpha 0.25 k of 256.
            const ColorInteger packed(0xFF800000u | u32(64 * k));
            // Layer k owns colour slots 4k to 4k + 3, so layer 1 is expected to hold 0xFF800040 in
            // slots 4 to 7 and layer 2 holds 0xFF800080 in slots 8 to 11. These layers have no
            // border or up variation: one colour fills the four corners.
            for (u32 corner = 0; corner < 4; ++corner)
                EXPECT_EQ(q.m_colors[4 * k + corner], packed) << k << " " << corner;
        }
    }
}

TEST_F(FriezeFluidTest, SnappedEdgesAndHolesSplitTheSurfaceWithSquaredEnds)
{
    // Up, then a bend, then on: the corners' inter points lean, the split
    // ends stand square to their own edge.
    const std::vector<Vec2d> bent{Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 5), Vec2d(30, 5)};
    // Both ways of taking the middle edge out must give the same result, so the checks after the
    // build do not depend on which one was used.
    for (const bool snap : {true, false})
    {
        FriseConfig config = fluidConfig();
        FluidFrieze f(&config);
        f.setPoints(bent, false);
        // The callback marks the middle edge after the edge list exists and before the quads are
        // laid, so the corner points are still those of the unbroken bend.
        f.build([&](vector<Frise::edgeFrieze>& edges) {
            ASSERT_EQ(edges.size(), 3u);
            if (snap)
                edges[1].m_snap = true;
            else
                edges[1].m_holeMode = Frise::Hole_Visual;
        });
        const vector<EdgeFluid>& q = f.quads();
        // Three edges less the marked one. The survivors keep the ids of their edges, 0 and 2, so
        // an id must not be used as an index into the quads.
        ASSERT_EQ(q.size(), 2u) << snap;
        EXPECT_EQ(q[0].m_visualProcess.m_id, 0);
        EXPECT_EQ(q[1].m_visualProcess.m_id, 2);
        const Vec2d s0 = f.m_edges[0].m_sightNormalized;
        const Vec2d s2 = f.m_edges[2].m_sightNormalized;
        // The vector from the down to the up corner has no part along the edge's direction, which
        // is what makes the end square. Quad 0 is tested at its end and quad 1 at its start, the
        // two sides of the gap.
        EXPECT_NEAR((q[0].m_pos[3] - q[0].m_pos[2]).dot(s0), 0.f, 1e-4f);
        EXPECT_NEAR((q[1].m_pos[1] - q[1].m_pos[0]).dot(s2), 0.f, 1e-4f);
        // The tops stay on the inter points.
        EXPECT_TRUE(nearFluid(q[0].m_pos[3], f.m_edges[1].m_interUp));
        EXPECT_TRUE(nearFluid(q[1].m_pos[1], f.m_edges[2].m_interUp));
        // Apart: both split ends carry the border colours.
        EXPECT_EQ(q[1].m_colors[0], withAlpha(kWater, kAlphaBorder));
    }
}

TEST_F(FriezeFluidTest, TextureRowsAndTheirFlip)
{
    for (const bool flip : {false, true})
    {
        FriseConfig config = fluidConfig();
        FluidFrieze f(&config);
        f.m_uvYoffSet = 0.25f;
        f.m_uvY_tile = 2.f;
        f.m_uvY_flip = flip;
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 0)}, false);
        f.build();
        // The up row sits at the offset, 0.25, and the down row one tile value further, 0.25 + 2 =
        // 2.25. The flip exchanges the two rows and leaves U alone.
        const f32 up = flip ? 2.25f : 0.25f;
        const f32 down = flip ? 0.25f : 2.25f;
        // Starts below the first quad's expected U, so the first comparison passes and each later
        // quad is held against the one before it.
        f32 u = -1.f;
        for (const EdgeFluid& q : f.quads())
        {
            EXPECT_FLOAT_EQ(q.m_uv[0].m_y, down);
            EXPECT_FLOAT_EQ(q.m_uv[2].m_y, down);
            EXPECT_FLOAT_EQ(q.m_uv[1].m_y, up);
            EXPECT_FLOAT_EQ(q.m_uv[3].m_y, up);
            // U runs on along the surface.
            EXPECT_GT(q.m_uv[2].m_x, q.m_uv[0].m_x);
            EXPECT_GT(q.m_uv[0].m_x, u);
            u = q.m_uv[0].m_x;
        }
    }
}

TEST_F(FriezeFluidTest, StackedCopiesAndThePerpendicularDepthRange)
{
    // Scales and positions are listed in the order the copies are stored: back copies, the surface
    // itself at position 0, then front copies. Their number also gives the expected copies per
    // quad.
    struct Case
    {
        u32 front;
        u32 back;
        bool perpendicularBack;
        std::vector<f32> scales;
        std::vector<f32> positions;
        f32 minZ;
    };
    // In the second case one back copy has half the height, and the two front copies fall by a
    // third at a time, 2/3 then 1/3. Positions go up in steps of 0.25 from back to front.
    const Case cases[] = {
        {0u, 0u, false, {1.f}, {0.f}, 0.f},
        {2u, 1u, false, {0.5f, 1.f, 2.f / 3.f, 1.f / 3.f}, {-0.25f, 0.f, 0.25f, 0.5f}, 0.f},
        // Only a back copy standing out: the total is its scale, the depth
        // range reaches its position less its scale.
        {0u, 0u, true, {1.f, 1.f}, {0.f, 0.3f}, 0.2f - 0.7f},
    };
    for (const Case& c : cases)
    {
        FriseConfig config = fluidConfig();
        config.m_fluid.m_levelsFront = c.front;
        config.m_fluid.m_levelsBack = c.back;
        config.m_fluid.m_perpendicularBack = c.perpendicularBack;
        // The perpendicular values are set in the three cases but must count only when the switch
        // is on: the first two cases still expect a lowest depth of 0.
        config.m_fluid.m_perpendicularBackScale = 0.7f;
        config.m_fluid.m_perpendicularBackPosZ = 0.2f;
        config.m_fluid.m_perpendicularBackZ = 0.3f;
        FluidFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, 0)}, false);
        f.build();
        const vector<EdgeFluidLevel>& levels = f.data().m_edgeFluidListLevels;
        const u32 per = c.scales.size();
        ASSERT_EQ(levels.size(), 2u * per) << c.front << " " << c.back;
        // Walks the flat copies of quad 0 only. With two front and one back that is entries 0 to
        // 3. A perpendicular copy is not among them, so the second scale and position of the last
        // case are not compared here.
        for (u32 k = 0; k < c.front + c.back + 1; ++k)
        {
            // Grouped by quad, copies inside.
            EXPECT_EQ(levels[k].m_idEdgeFluid, 0u);
            EXPECT_EQ(f.data().getLevelEdge(levels[k]), &f.quads()[0]);
            EXPECT_NEAR(levels[k].m_data.m_level, c.scales[k], 1e-6f) << k;
            EXPECT_NEAR(levels[k].m_data.m_pos, c.positions[k], 1e-6f) << k;
            EXPECT_EQ(levels[k].m_data.m_cutUV, c.perpendicularBack ? 1 : 0);
        }
        if (c.perpendicularBack)
        {
            // The standing copies come after the flat copies of the whole surface. Two quads with
            // one flat copy apiece fill entries 0 and 1, so entry 2 is the first standing one.
            const EdgeFluidLevel& side = levels[2];
            EXPECT_EQ(side.m_data.m_way, -1);
            EXPECT_FLOAT_EQ(side.m_data.m_heightScaleTotal, 0.7f);
            EXPECT_FLOAT_EQ(side.m_data.m_heightScale, 0.7f);
            EXPECT_FLOAT_EQ(side.m_data.m_posZ, 0.2f);
            EXPECT_FLOAT_EQ(side.m_data.m_pos, 0.3f);
        }
        // Flat copies leave the lowest depth at 0. The standing copy lowers it to 0.2 - 0.7 =
        // -0.5.
        EXPECT_FLOAT_EQ(f.m_aabbMinZ, c.minZ);
    }
}

TEST_F(FriezeFluidTest, QuadSamplingProcessesAndTheirPoints)
{
    FriseConfig config = fluidConfig(7);
    // The offset runs from the down side at 0 to the up side at 1. The visual line keeps 0.5, so
    // the two lines lie at different heights, y = 0.5 and y = 1, and cannot be mistaken for one
    // another.
    config.m_collisionFrieze.m_offset = 1.f;
    struct Case
    {
        f32 length;
        u32 lastIndex;
        u32 meshLevel;
    };
    // One width is 0.1: a quad shorter than it still has one segment, one
    // longer than 128 widths has 128.
    const Case cases[] = {{0.05f, 1u, 8u}, {0.8f, 8u, 8u}, {0.85f, 9u, 16u}, {12.7f, 127u, 128u}, {100.f, 128u, 128u}};
    // The mesh level is a power of two that holds the segments, with 8 as the smallest: 8 segments
    // still fit level 8, 9 need 16, and 127 need 128.
    for (const Case& c : cases)
    {
        EdgeFluid q;
        q.m_pos[0] = Vec2d(0, 0);
        q.m_pos[1] = Vec2d(0, 1);
        q.m_pos[2] = Vec2d(c.length, 0);
        q.m_pos[3] = Vec2d(c.length, 1);
        // The quad is updated on its own, with no frieze behind it; the corners and the config are
        // enough for these three parts.
        q.updateData(&config, EdgeFluid::Update_Sampling | EdgeFluid::Update_Visual | EdgeFluid::Update_Collision);
        EXPECT_EQ(q.m_lastIndex, c.lastIndex) << c.length;
        EXPECT_EQ(q.m_meshLevel, c.meshLevel) << c.length;
        // Visual along the middle, collision along the top, the string's
        // second side backwards.
        EXPECT_TRUE(nearFluid(q.m_visualProcess.m_posStart, Vec2d(0, 0.5f)));
        EXPECT_TRUE(nearFluid(q.m_collisionProcesses[0].m_posEnd, Vec2d(c.length, 1)));
        EXPECT_TRUE(nearFluid(q.m_collisionProcesses[1].m_posStart, Vec2d(c.length, 1)));
        EXPECT_TRUE(nearFluid(q.m_collisionProcesses[0].m_normal, Vec2d(0, 1)));
        EXPECT_TRUE(nearFluid(q.m_collisionProcesses[1].m_normal, Vec2d(0, -1)));
        PolyPointList line;
        q.fillPolyline(line, EdgeFluid::Update_Collision, 0);
        // One point fewer than the segment index suggests, but at least the two ends: 1 segment
        // gives 2 points, 8 give 8, 128 give 128.
        EXPECT_EQ(line.getPosCount(), std::max<u32>(c.lastIndex - 1, 1u) + 1u) << c.length;
        EXPECT_TRUE(nearFluid(line.getPosAt(line.getPosCount() - 1), Vec2d(c.length, 1)));
    }
    // A quad of no length: one segment, no normal.
    EdgeFluid flat;
    // Relies on a new quad having its corners at one place. The expected normal is zero and not
    // NaN, which nearFluid would reject.
    flat.updateData(&config, EdgeFluid::Update_Sampling | EdgeFluid::Update_Collision);
    EXPECT_EQ(flat.m_lastIndex, 1u);
    EXPECT_TRUE(nearFluid(flat.m_collisionProcesses[0].m_normal, Vec2d(0, 0)));
    PolyPointList two;
    flat.fillPolyline(two, EdgeFluid::Update_Collision, 0);
    EXPECT_EQ(two.getPosCount(), 2u);
}

TEST_F(FriezeFluidTest, StringSidesRunBothWaysAndWaterHasOne)
{
    for (const u32 methode : {4u, 7u})
    {
        FriseConfig config = fluidConfig(methode);
        config.m_collisionFrieze.m_build = 1;
        // Two sides are asked for in both passes. Water is still expected to make one, so the
        // method decides and not this count alone.
        config.m_fluid.m_sideCount = 2;
        FluidFrieze f(&config);
        f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, -2)}, false);
        f.build();
        vector<Frise::collisionRun> collisions;
        // The collision step is called directly, after build, because it works from the edges,
        // runs and quads that build leaves behind.
        if (methode == 7)
            f.buildCollision_InString(f.m_edges, f.m_runs, collisions);
        else
            f.buildCollision_InFluid(f.m_edges, f.m_runs, collisions);
        ASSERT_NE(f.m_pCollisionData, nullptr);
        const vector<EdgeFluid>& q = f.quads();
        ASSERT_EQ(q.size(), 2u);
        const vector<PolyPointList>& lines = f.m_pCollisionData->m_localCollisionList;
        // Side 0 in quad order, side 1 (strings only) in reverse.
        const int first = q[0].m_collisionProcesses[0].m_id;
        // The id is an index into the local collision lines. The other ids are checked relative to
        // it, so lines stored before the quads' own do not disturb the test.
        ASSERT_GE(first, 0);
        EXPECT_EQ(q[1].m_collisionProcesses[0].m_id, first + 1);
        if (methode == 7)
        {
            // The string's lines make a round trip: quad 0 then quad 1 on side 0, and quad 1 then
            // quad 0 on side 1. With two quads that is four lines, first to first + 3.
            EXPECT_EQ(q[1].m_collisionProcesses[1].m_id, first + 2);
            EXPECT_EQ(q[0].m_collisionProcesses[1].m_id, first + 3);
            ASSERT_EQ(lines.size(), u32(first) + 4u);
            const PolyPointList& back = lines[u32(first) + 2];
            // The returning line begins where quad 1's front line ended and stops where that one
            // began, so its points run the opposite way as well as its ids.
            EXPECT_TRUE(nearFluid(back.getPosAt(0), q[1].m_collisionProcesses[0].m_posEnd));
            EXPECT_TRUE(nearFluid(back.getPosAt(back.getPosCount() - 1), q[1].m_collisionProcesses[0].m_posStart));
        }
        else
        {
            EXPECT_EQ(lines.size(), u32(first) + 2u);
            // Water leaves the second process's id at 0, so an id of 0 there does not mean that a
            // second side exists.
            EXPECT_EQ(q[0].m_collisionProcesses[1].m_id, 0);
        }
        const PolyPointList& front = lines[u32(first)];
        EXPECT_TRUE(nearFluid(front.getPosAt(0), q[0].m_collisionProcesses[0].m_posStart));
        EXPECT_TRUE(nearFluid(front.getPosAt(front.getPosCount() - 1), q[0].m_collisionProcesses[0].m_posEnd));
    }
}

TEST_F(FriezeFluidTest, SwimmingRegionOutlineFollowsTheSurface)
{
    FriseConfig config = fluidConfig();
    // This region id is what makes build lay the outline; the second frieze at the end of the test
    // has no such id and gets an empty one.
    config.m_regionId = StringID(0x4B05AAA2u);
    FluidFrieze f(&config);
    // A pool: down the left wall, along the floor, up the right wall; the
    // walls are holes, only the floor is water.
    f.setPoints({Vec2d(0, 10), Vec2d(0, 0), Vec2d(20, 0), Vec2d(20, 10)}, false);
    // The marks go on the points, since the edges are made from them, and so they have to be set
    // before begin and build. The index is that of the edge's start point: 0 for the left wall, 2
    // for the right.
    f.m_pointsList.m_edgeData[0].m_holeMode = PolyLineEdge::Hole_Visual;
    f.m_pointsList.m_edgeData[2].m_holeMode = PolyLineEdge::Hole_Visual;
    f.begin();
    f.build();
    ASSERT_EQ(f.quads().size(), 1u);
    const EdgeFluid& q = f.quads()[0];
    const PolyPointList& out = f.m_visualPolyPointLocal;
    EXPECT_TRUE(out.isLooping());
    // Edge 0's start, the surface's points, edge 2's start and end, then
    // the first point again.
    EXPECT_TRUE(nearFluid(out.getPosAt(0), f.m_edges[0].m_pos));
    // Index 0 is taken by the top of the left wall, so the surface starts at 1. The quad records
    // where its points lie in the outline, and start and end must agree with what was really
    // added.
    EXPECT_EQ(q.m_visualProcess.m_indexStart, 1);
    EXPECT_TRUE(nearFluid(out.getPosAt(1), q.m_visualProcess.m_posStart));
    const u32 end = u32(q.m_visualProcess.m_indexEnd);
    EXPECT_EQ(end, u32(std::max(q.m_visualProcess.m_count - 1, 1)));
    // The two points after the surface are the foot of the right wall, (20, 0), and its top, (20,
    // 10). The closing point then repeats (0, 10).
    EXPECT_TRUE(nearFluid(out.getPosAt(end + 1), f.m_edges[2].m_pos));
    EXPECT_TRUE(nearFluid(out.getPosAt(end + 2), f.m_edges[2].m_pos + f.m_edges[2].m_sight));
    EXPECT_TRUE(nearFluid(out.getPosAt(out.getPosCount() - 1), out.getPosAt(0)));
    // Other regions keep the frieze's own points.
    FriseConfig plain = fluidConfig();
    FluidFrieze g(&plain);
    g.setPoints(kSquare, true);
    g.build();
    EXPECT_EQ(g.m_visualPolyPointLocal.getPosCount(), 0u);
}

// ---- cooked

namespace
{
// The surface is not const because the same Serialize call both writes and reads. The bytes are
// copied out, as the archive ends with this function.
std::vector<u8> writeSurface(DataFluid& data)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    data.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads bytes into a fresh surface; true when the reader took them.
bool readSurface(const std::vector<u8>& bytes, DataFluid& out)
{
    // The reader's error state is the only sign of refusal returned; what is left in the surface
    // after a failed read is not examined by the tests.
    ArchiveMemory in(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    out.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// Writes the high byte first, matching the stream: the value 5 becomes 00 00 00 05. There is no
// range check, so four bytes must exist from the given offset.
void putWord(std::vector<u8>& bytes, u32 at, u32 value)
{
    for (u32 i = 0; i < 4; ++i)
        bytes[at + i] = u8(value >> (24 - 8 * i));
}

// The inverse of putWord, used to confirm that an offset points at the expected word before it is
// damaged.
u32 getWord(const std::vector<u8>& bytes, u32 at)
{
    u32 value = 0;
    for (u32 i = 0; i < 4; ++i)
        value = (value << 8) | bytes[at + i];
    return value;
}
} // namespace

TEST_F(FriezeFluidTest, CookedSurfaceReadsBackAndRefusesDamage)
{
    FriseConfig config = fluidConfig();
    // Gives two entries per quad in the copy list, so the order and the quad ids of the copies are
    // tested by the round trip too.
    config.m_fluid.m_levelsFront = 1;
    FluidFrieze f(&config);
    f.setPoints({Vec2d(0, 0), Vec2d(10, 0), Vec2d(20, -3), Vec2d(30, 0)}, false);
    f.build();
    DataFluid& data = f.data();
    ASSERT_EQ(data.m_edgeFluidList.size(), 3u);
    const std::vector<u8> bytes = writeSurface(data);
    {
        DataFluid back;
        ASSERT_TRUE(readSurface(bytes, back));
        ASSERT_EQ(back.m_edgeFluidList.size(), 3u);
        ASSERT_EQ(back.m_edgeFluidListLevels.size(), data.m_edgeFluidListLevels.size());
        for (u32 i = 0; i < 3; ++i)
        {
            const EdgeFluid& a = data.m_edgeFluidList[i];
            const EdgeFluid& b = back.m_edgeFluidList[i];
            for (u32 k = 0; k < 4; ++k)
            {
                // Compared exactly: writing and reading must return the same values, with no
                // tolerance for conversion.
                EXPECT_EQ(a.m_pos[k], b.m_pos[k]);
                EXPECT_EQ(a.m_uv[k], b.m_uv[k]);
            }
            for (u32 k = 0; k < EdgeFluid::ColorCount; ++k)
                EXPECT_EQ(a.m_colors[k], b.m_colors[k]);
            EXPECT_EQ(a.m_lastIndex, b.m_lastIndex);
            EXPECT_EQ(a.m_visualProcess.m_count, b.m_visualProcess.m_count);
            EXPECT_EQ(a.m_visualProcess.m_posOffset, b.m_visualProcess.m_posOffset);
        }
        for (u32 l = 0; l < back.m_edgeFluidListLevels.size(); ++l)
        {
            const EdgeFluidLevel& level = back.m_edgeFluidListLevels[l];
            // The address is compared, so a copy must lead to the quads of the surface just read
            // and not to those of the one that was written.
            EXPECT_EQ(back.getLevelEdge(level), &back.m_edgeFluidList[level.m_idEdgeFluid]);
            EXPECT_EQ(level.m_data.m_level, data.m_edgeFluidListLevels[l].m_data.m_level);
        }
        EXPECT_EQ(back.m_layerInfos.size(), data.m_layerInfos.size());
    }
    // Cut anywhere: refused, never read past the end.
    {
        LogSilencer silence;
        // Starts with an empty stream and stops one byte short of the full length, which is the
        // one size that must be accepted.
        for (u32 cut = 0; cut < bytes.size(); ++cut)
        {
            DataFluid part;
            EXPECT_FALSE(readSurface(std::vector<u8>(bytes.begin(), bytes.begin() + cut), part)) << cut;
        }
    }
    struct Damage
    {
        // A byte offset from the start of the stream, version word included; the value overwrites
        // the four bytes there.
        u32 at;
        u32 value;
        const char* what;
    };
    // After the stream's version word: the quad count, then the first
    // quad's corner count.
    const Damage damages[] = {
        {4u, 0x7FFFFFFFu, "more quads than bytes"},
        {4u, 4u, "one quad more than written"},
        {8u, 5u, "five corners"},
        {8u, 0x10000000u, "corners beyond the bytes"},
        // Past the four corners: the texture corners' count, past those the
        // colours' count, past the scroll, mesh level and depth the
        // segment count.
        {44u, 5u, "five texture corners"},
        {80u, 13u, "thirteen colours"},
        {148u, 0u, "no segment"},
        {148u, 129u, "129 segments"},
    };
    // The words damaged below hold what they are said to hold.
    EXPECT_EQ(getWord(bytes, 44u), 4u);
    // The offsets add up from the layout. Four corners of 8 bytes follow the count at 8, so the
    // next count is at 44, and four texture corners later comes 80. Twelve colours of 4 bytes end
    // at 132, and 16 more bytes lead to the segment count at 148. A change to the stored fields
    // moves these numbers.
    EXPECT_EQ(getWord(bytes, 80u), 12u);
    EXPECT_EQ(getWord(bytes, 148u), data.m_edgeFluidList[0].m_lastIndex);
    for (const Damage& d : damages)
    {
        // A fresh copy for each entry, so a refusal comes from that one damaged word and not from
        // an earlier one.
        std::vector<u8> bad = bytes;
        putWord(bad, d.at, d.value);
        DataFluid out;
        LogSilencer silence;
        EXPECT_FALSE(readSurface(bad, out)) << d.what;
    }
    // A copy naming quad 99 of 3.
    data.m_edgeFluidListLevels[0].m_idEdgeFluid = 99;
    // The writer takes the stray id without an error, so the refusal has to come from the reader.
    // This alters the shared surface, which is why it stands last.
    const std::vector<u8> stray = writeSurface(data);
    DataFluid out;
    LogSilencer silence;
    EXPECT_FALSE(readSurface(stray, out));
}

namespace
{
class PlacedFluid : public QANSceneTest::PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;
    // Writes the position member directly; the caller then has to run the build or the transform
    // update for the world values to follow.
    void place(const Vec3d& pos) { m_pos = pos; }
};
} // namespace

TEST_F(FriezeFluidTest, CookedFriezeLoadsAsTheRunTimeBuild)
{
    // Built by the cooker where the scene puts it, written, read and
    // finished as a map load does: the same quads, boxes and world values
    // as a build at load.
    FriseConfig config = fluidConfig();
    config.m_collisionFrieze.m_build = 1;
    config.m_collisionFrieze.m_offset = 0.8f;
    config.m_fluid.m_levelsFront = 1;
    config.m_textureConfigs.push_back(config.m_textureConfigs[0]);
    config.m_textureConfigs[1].m_friendly = StringID("deep");
    config.m_fill.m_friendly = StringID("deep");
    config.m_fill.m_offSet = 1.f;
    // Run again because the names were set after the first call: it resolves the fill's name
    // "deep" to the texture carrying it, index 1.
    config.finalizeData();
    ASSERT_EQ(config.m_fill.m_idTex, 1);
    // Edges of length 0.9, 1 and 0.9 in a straight line, giving the three quads expected below.
    const std::vector<Vec2d> points{Vec2d(-1.4f, 0), Vec2d(-0.5f, 0), Vec2d(0.5f, 0), Vec2d(1.4f, 0)};
    const Vec3d place(2.5f, -1.2f, 0.f);
    // Both build paths get the same points and the same initial position, so a difference in the
    // results comes from the path taken.
    auto fill = [&](Frise& f) {
        for (const Vec2d& p : points)
            f.m_pointsList.addPoint(p, -1);
        f.setLocalInitialPos(place);
    };
    PlacedFluid atLoad(&config);
    fill(atLoad);
    // The position must be set before the build, as the world boxes and the quads' world values
    // depend on it.
    atLoad.place(place);
    atLoad.forceRecomputeData(0);
    ASSERT_NE(atLoad.m_pMeshFluidData, nullptr);

    // Has no config of its own and is not placed: the cooking build is handed the config and knows
    // the position only from the initial one set in fill.
    Frise cooked;
    fill(cooked);
    cooked.buildForCook(&config);
    ASSERT_NE(cooked.m_pMeshFluidData, nullptr);
    PlacedFluid loaded(&config);
    // The loaded frieze is not given any points here, so its quads and lines can only come from
    // the cooked form.
    ASSERT_TRUE(QANSceneTest::copyCooked(cooked, loaded));
    loaded.place(place);
    // The order matters: the position is in place first, then the cooked data is finished, then
    // the transform update brings it to the world.
    loaded.executeRecomputeDataCooked();
    loaded.checkUpdateTransformForDataCooked();
    ASSERT_NE(loaded.m_pMeshFluidData, nullptr);
    const Frise::MeshFluidData& a = *atLoad.m_pMeshFluidData;
    const Frise::MeshFluidData& b = *loaded.m_pMeshFluidData;
    EXPECT_EQ(b.m_aabbLocal.getMin(), a.m_aabbLocal.getMin());
    EXPECT_EQ(b.m_aabbLocal.getMax(), a.m_aabbLocal.getMax());
    EXPECT_EQ(b.m_aabbWorld.getMin(), a.m_aabbWorld.getMin());
    EXPECT_EQ(b.m_aabbWorld.getMax(), a.m_aabbWorld.getMax());
    EXPECT_EQ(loaded.getAABB().getMin(), atLoad.getAABB().getMin());
    EXPECT_EQ(loaded.getAABB().getMax(), atLoad.getAABB().getMax());
    ASSERT_EQ(b.m_data.m_edgeFluidList.size(), 3u);
    ASSERT_EQ(b.m_data.m_edgeFluidList.size(), a.m_data.m_edgeFluidList.size());
    for (u32 i = 0; i < a.m_data.m_edgeFluidList.size(); ++i)
    {
        const EdgeFluid& x = a.m_data.m_edgeFluidList[i];
        const EdgeFluid& y = b.m_data.m_edgeFluidList[i];
        for (u32 k = 0; k < 4; ++k)
            EXPECT_EQ(y.m_pos[k], x.m_pos[k]) << i << " " << k;
        // The world values may differ by a few units in the last place, which is what
        // EXPECT_FLOAT_EQ allows, while corners and boxes must match exactly.
        EXPECT_FLOAT_EQ(y.m_worldNorm, x.m_worldNorm);
        EXPECT_FLOAT_EQ(y.m_worldAngle, x.m_worldAngle);
        EXPECT_FLOAT_EQ(y.m_worldHeight, x.m_worldHeight);
    }
    EXPECT_EQ(b.m_data.m_edgeFluidListLevels.size(), a.m_data.m_edgeFluidListLevels.size());
    // The owner must be the frieze that was loaded, not the one the data was cooked from.
    EXPECT_EQ(loaded.m_pMeshFluidData->m_data.getFrieze(), &loaded);
    // The edges' line and the quads' lines, point for point.
    ASSERT_NE(atLoad.m_pCollisionData, nullptr);
    ASSERT_NE(loaded.m_pCollisionData, nullptr);
    const vector<PolyLine*>& la = atLoad.m_pCollisionData->m_worldCollisionList;
    const vector<PolyLine*>& lb = loaded.m_pCollisionData->m_worldCollisionList;
    // The sizes are asserted first because the loops index both lists by the first one's counts.
    ASSERT_EQ(lb.size(), la.size());
    for (u32 i = 0; i < la.size(); ++i)
    {
        ASSERT_EQ(lb[i]->getPosCount(), la[i]->getPosCount()) << i;
        for (u32 k = 0; k < la[i]->getPosCount(); ++k)
            EXPECT_EQ(lb[i]->m_edgeData.getPosAt(k), la[i]->m_edgeData.getPosAt(k)) << i << " " << k;
    }
    // The fill gradient under the water line.
    ASSERT_NE(atLoad.m_pMeshStaticData, nullptr);
    // Comes from the fill set up above, which makes a static mesh beside the fluid one. Its world
    // box stands for the whole mesh here; the vertices are not compared.
    ASSERT_NE(loaded.m_pMeshStaticData, nullptr);
    EXPECT_EQ(loaded.m_pMeshStaticData->m_aabbWorld.getMin(), atLoad.m_pMeshStaticData->m_aabbWorld.getMin());
    EXPECT_EQ(loaded.m_pMeshStaticData->m_aabbWorld.getMax(), atLoad.m_pMeshStaticData->m_aabbWorld.getMax());
}
