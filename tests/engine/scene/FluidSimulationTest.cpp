// The moving surface of water and string friezes: splashes by place and
// settings, actors entering, swimming and leaving with their effects, the
// blended copy, settling, exact heights against a reference written here,
// and the drawing records the surface fills.

#include "FriezeTestSupport.h"
#include "SceneTestSupport.h"
#include "engine/actors/ViewStateTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FluidToDraw.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/physics/PolyLine.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace QAN;
using QANSceneTest::FluidFrieze;

namespace
{

constexpr f32 kRest = 0.5f;

// Water of one layer, one sample per unit, a splash moving the surface by
// a tenth of its thickness per unit of speed.
FriseConfig waterConfig()
{
    FriseConfig c;
    c.m_methode = 4;
    c.m_height = 1.f;
    c.m_visualOffset = 0.5f;
    FriseTextureConfig tex;
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/cells.tga"));
    tex.m_color = ColorInteger(0x3060C0FFu);
    c.m_textureConfigs.push_back(tex);
    c.m_fluid.m_layers.resize(1);
    c.m_fluid.m_unityWidth = 1.f;
    c.m_fluid.m_targetHeight = kRest;
    c.m_fluid.m_targetAddHeight = 0.1f;
    c.m_fluid.m_maxDstInfluence = 1.f;
    c.finalizeData();
    return c;
}

const std::vector<Vec2d> kLine{Vec2d(0, 0), Vec2d(10, 0)};
const std::vector<Vec2d> kSquare{Vec2d(0, 0), Vec2d(10, 0), Vec2d(10, 10), Vec2d(0, 10)};

// Keeps the effects played on it and answers where it touches the water.
class FxRecorder : public Actor
{
public:
    void onPickableEvent(Event* event) override
    {
        if (auto* play = DynamicCast<EventPlayFX>(event))
        {
            m_played.push_back(play->m_FXName);
            m_at.push_back(play->m_pos);
        }
        Actor::onPickableEvent(event);
    }
    u32 count(const char* name) const
    {
        u32 n = 0;
        for (const StringID& id : m_played)
            n += id == StringID(name) ? 1u : 0u;
        return n;
    }
    std::vector<StringID> m_played;
    std::vector<Vec3d> m_at;
};

// The generator's state is shared by every fluid: each test starts it where
// the program does and leaves it as it found it.
class FluidSimulationTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_savedRandom = FluidRandom::getState();
        FluidRandom::setState(FluidRandom::StartState);
    }
    void TearDown() override
    {
        FluidRandom::setState(m_savedRandom);
        SceneFixture::TearDown();
    }
    u32 m_savedRandom = 0;
};

std::vector<f32> heights(const EdgeFluid& e)
{
    std::vector<f32> out;
    for (u32 k = 0; k <= e.m_lastIndex; ++k)
        out.push_back(e.m_heightLevelSet[0][k].m_y);
    return out;
}

// The samples of a quad that moved off the rest height.
std::vector<u32> moved(const EdgeFluid& e)
{
    std::vector<u32> out;
    for (u32 k = 0; k <= e.m_lastIndex; ++k)
        if (e.m_heightLevelSet[0][k].m_y != kRest)
            out.push_back(k);
    return out;
}

// A point halfway up the quad at a fraction along it.
Vec2d inside(const EdgeFluid& e, f32 along, f32 up = 0.5f)
{
    const Vec2d base = e.m_pos[0] + (e.m_pos[2] - e.m_pos[0]) * along;
    const Vec2d top = e.m_pos[1] + (e.m_pos[3] - e.m_pos[1]) * along;
    return base + (top - base) * up;
}

} // namespace

TEST_F(FluidSimulationTest, SplashesMoveTheNearestQuadAroundTheTouchedSample)
{
    struct Case
    {
        const char* name;
        bool loop;
        f32 along;    // on the first quad
        f32 up;       // 0.5 inside; 1 + the reach is at the influence distance
        f32 limit;
        std::vector<u32> first;  // moved samples of the first quad
        bool lastQuadEnd;        // the last quad's end sample moved
    } cases[] = {
        {"middle, radius 0 spreads two each way", false, 0.53f, 0.5f, 100.f, {4, 5, 6}, false},
        {"open start spreads forward only", false, 0.01f, 0.5f, 100.f, {0, 1}, false},
        {"at the influence distance nothing", false, 0.5f, 2.f, 100.f, {}, false},
        {"negative limit moves nothing", false, 0.5f, 0.5f, -1.f, {}, false},
        {"looped start lifts the last quad's end", true, 0.01f, 0.5f, 100.f, {0, 1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FriseConfig config = waterConfig();
        config.m_fluid.m_influenceLimit = c.limit;
        FluidFrieze f(&config);
        f.setPoints(c.loop ? kSquare : kLine, c.loop);
        f.build();
        ASSERT_NE(f.m_pMeshFluidData, nullptr);
        DataFluid& data = f.data();
        data.checkElevationMapInitialization();
        const EdgeFluid& first = data.m_edgeFluidList[0];
        if (!c.loop)
        {
            ASSERT_EQ(first.m_lastIndex, 10u);
        }
        // The quad is one unit thick: "up" 2 stands one unit above its top.
        f32 previous = 1.f;
        int edge = -1, sample = -1;
        data.applyInfluence(inside(first, c.along, c.up), 1.f, 0.f, previous, 1.f, false, 1.f, edge, sample);
        EXPECT_EQ(moved(first), c.first);
        const EdgeFluid& last = data.m_edgeFluidList.back();
        EXPECT_EQ(last.m_heightLevelSet[0][last.m_lastIndex].m_y != kRest, c.lastQuadEnd);
        // A clamped push still names where it landed.
        EXPECT_EQ(edge, c.up > 1.f ? -1 : 0);
        if (!c.first.empty() && c.first.size() == 3)
        {
            // Full force at the touched sample, 3/4 one step away.
            EXPECT_FLOAT_EQ(first.m_heightLevelSet[0][5].m_y, kRest + 0.1f);
            EXPECT_FLOAT_EQ(first.m_heightLevelSet[0][6].m_y, kRest + 0.075f);
        }
    }
}

TEST_F(FluidSimulationTest, TouchedHeightsStayWithinTheLimits)
{
    FriseConfig config = waterConfig();
    config.m_fluid.m_targetMinHeight = 0.2f;
    config.m_fluid.m_targetMaxHeight = 0.9f;
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    data.checkElevationMapInitialization();
    for (const f32 speed : {50.f, -50.f})
    {
        data.sendPerturbation(inside(data.m_edgeFluidList[0], 0.5f), speed, 4.f, false, 1.f);
        for (const f32 h : heights(data.m_edgeFluidList[0]))
        {
            EXPECT_GE(h, 0.2f);
            EXPECT_LE(h, 0.9f);
        }
    }
    EXPECT_EQ(heights(data.m_edgeFluidList[0])[5], 0.2f);
}

TEST_F(FluidSimulationTest, ActorsEnterSwimAndLeaveWithTheirEffects)
{
    FriseConfig config = waterConfig();
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    FxRecorder fx, swimmer;
    data.m_fxActor = fx.getRef();
    data.checkElevationMapInitialization();
    const Vec2d at = inside(data.m_edgeFluidList[0], 0.5f);
    swimmer.setPos(Vec3d(at.m_x, at.m_y, 0.f));

    // Entering still: one entry and one effect, however often it is told.
    data.addActor(swimmer.getRef(), Vec2d(0.f, 0.f), 0.5f, 1.f, 1.f, false, false);
    data.addActor(swimmer.getRef(), Vec2d(0.f, 0.f), 0.5f, 1.f, 1.f, false, false);
    EXPECT_EQ(data.m_contactActorsInfo.size(), 1u);
    EXPECT_EQ(fx.count("onEnter"), 1u);
    ASSERT_EQ(fx.m_at.size(), 1u);
    // At the touched sample, on the surface (rest height above the top line).
    EXPECT_NEAR(fx.m_at[0].m_x, at.m_x, 1e-4f);

    // A still actor moves nothing and does not swim.
    for (int i = 0; i < 5; ++i)
        data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
    EXPECT_EQ(fx.count("onSwim"), 0u);
    EXPECT_TRUE(moved(data.m_edgeFluidList[0]).empty());

    // Moving, it swims and stirs the surface.
    swimmer.setPos(Vec3d(at.m_x + 0.1f, at.m_y, 0.f));
    data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
    EXPECT_EQ(fx.count("onSwim"), 1u);
    EXPECT_FALSE(moved(data.m_edgeFluidList[0]).empty());

    // The effect actor's box takes in the whole surface when the frieze's
    // place is worked out.
    f.updateAABB(f.buildTransform());
    EXPECT_TRUE(fx.getAABB().contains(f.m_pMeshFluidData->m_aabbWorld.getMin()));
    EXPECT_TRUE(fx.getAABB().contains(f.m_pMeshFluidData->m_aabbWorld.getMax()));

    data.removeActor(swimmer.getRef(), Vec2d(0.f, 2.f), false);
    EXPECT_TRUE(data.m_contactActorsInfo.empty());
    EXPECT_EQ(fx.count("onLeave"), 1u);
    // A splash nowhere near plays nothing.
    data.sendPerturbation(Vec2d(5.f, 40.f), 1.f, 0.f, false, 1.f);
    EXPECT_EQ(fx.count("onPlouf"), 0u);
}

TEST_F(FluidSimulationTest, BlendingMovesTheDrawnSurfaceHalfWayEachFrame)
{
    FriseConfig config = waterConfig();
    config.m_fluid.m_blendFactor = 0.5f;
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    data.ProcessEdgeFluidList_InFluid(0.f);
    const EdgeFluid& e = data.m_edgeFluidList[0];
    ASSERT_TRUE(e.m_useBlend);
    data.sendPerturbation(inside(e, 0.5f), 3.f, 2.f, false, 1.f);
    for (int frame = 0; frame < 3; ++frame)
    {
        const vector<Vec2d> before = e.m_heightLevelBlended[0];
        data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
        for (u32 k = 0; k <= e.m_lastIndex; ++k)
            EXPECT_EQ(e.m_heightLevelBlended[0][k].m_y,
                      before[k].m_y * 0.5f + e.m_heightLevelSet[0][k].m_y * 0.5f) << k;
        EXPECT_EQ(&e.getUsedLevel(0), &e.m_heightLevelBlended[0]);
    }
}

TEST_F(FluidSimulationTest, ASplashSettlesBackToRest)
{
    for (const bool loop : {false, true})
    {
        SCOPED_TRACE(loop ? "looped" : "open");
        FriseConfig config = waterConfig();
        FluidFrieze f(&config);
        f.setPoints(loop ? kSquare : kLine, loop);
        f.build();
        DataFluid& data = f.data();
        data.ProcessEdgeFluidList_InFluid(0.f);
        data.sendPerturbation(inside(data.m_edgeFluidList[0], 0.5f), 3.f, 2.f, true, 1.f);
        auto energy = [&] {
            f32 sum = 0.f;
            for (const EdgeFluid& e : data.m_edgeFluidList)
                for (u32 k = 0; k <= e.m_lastIndex; ++k)
                    sum += std::fabs(e.m_heightLevelSet[0][k].m_y - kRest) + std::fabs(e.m_heightLevelSet[0][k].m_x);
            return sum;
        };
        const f32 start = energy();
        ASSERT_GT(start, 0.f);
        // The splash first spreads along the chain, then dies down.
        f32 spread = 0.f;
        for (int frame = 0; frame < 600; ++frame)
        {
            if (frame == 60)
                spread = energy();
            data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
            for (const EdgeFluid& e : data.m_edgeFluidList)
                for (u32 k = 0; k <= e.m_lastIndex; ++k)
                    ASSERT_LT(std::fabs(e.m_heightLevelSet[0][k].m_y - kRest), 1.f) << frame;
        }
        EXPECT_LT(energy(), 0.05f * spread);
    }
}

// Ten frames after a random splash, every sample of an open quad is exactly
// what a direct transcription of the spring chain gives.
TEST_F(FluidSimulationTest, TenFramesOfARandomSplashMatchAReference)
{
    FriseConfig config = waterConfig();
    config.m_fluid.m_elasticity = 0.97f;
    config.m_fluid.m_velocity = 0.05f;
    config.m_fluid.m_viscosity = 0.03f;
    config.m_fluid.m_amplification = 0.02f;
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    data.ProcessEdgeFluidList_InFluid(0.f);
    const EdgeFluid& e = data.m_edgeFluidList[0];
    const u32 n = e.m_lastIndex;
    ASSERT_EQ(n, 10u);
    // The first frame settled nothing: all at rest.
    EXPECT_TRUE(moved(e).empty());
    data.sendPerturbation(inside(e, 0.55f), 2.f, 3.f, true, 1.f);
    for (int frame = 0; frame < 10; ++frame)
        data.ProcessEdgeFluidList_InFluid(1.f / 60.f);

    std::vector<f32> h(n + 1, kRest), v(n + 1, 0.f);
    u32 state = 548;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        const u32 bits = 0x3F800000u | (state >> 9);
        f32 x;
        std::memcpy(&x, &bits, sizeof x);
        return x - 1.f;
    };
    // Touched sample 5, reach ceil(3 / 1) = 3: forward 5, 6, 7, back 4, 3.
    const f32 force = 0.1f * 2.f * 1.f;
    for (const int k : {5, 6, 7, 4, 3})
        h[u32(k)] = std::min(std::max(h[u32(k)] + force * uniform(), 0.f), 1.f);
    const f32 el = 0.97f, vel = 0.05f, visc = 0.03f, amp = 0.02f;
    auto step = [&](u32 p, u32 q, f32 sign) {
        v[p] = el * v[p] + (h[q] - h[p]) + visc * (kRest - h[p]);
        h[p] = h[p] + vel * v[p];
        v[q] = v[q] + sign * amp * v[p];
    };
    for (int frame = 0; frame < 10; ++frame)
    {
        for (u32 j = 0; j < n; ++j)
            step(j, j + 1, 1.f);
        step(n, n - 1, -1.f);
        for (u32 j = n - 1; j >= 1; --j)
            step(j, j - 1, 1.f);
        step(0, 1, -1.f);
    }
    for (u32 k = 0; k <= n; ++k)
    {
        EXPECT_EQ(e.m_heightLevelSet[0][k].m_y, h[k]) << k;
        EXPECT_EQ(e.m_heightLevelSet[0][k].m_x, v[k]) << k;
    }
    EXPECT_EQ(FluidRandom::getState(), state);
}

TEST_F(FluidSimulationTest, TheCollisionLineRidesTheSurface)
{
    FriseConfig config = waterConfig();
    config.m_collisionFrieze.m_build = 1;
    config.m_collisionFrieze.m_offset = 0.f;
    config.m_textureConfigs[0].m_collisionTex.m_build = 1;
    config.finalizeData();
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    vector<Frise::collisionRun> collisionRuns;
    f.buildCollision_InFluid(f.m_edges, f.m_runs, collisionRuns);
    ASSERT_NE(f.m_pCollisionData, nullptr);
    DataFluid& data = f.data();
    // A cushion takes weights, not splashes: collision makes this one.
    ASSERT_TRUE(data.m_isCushion);
    data.ProcessEdgeFluidList_InFluid(0.f);
    const EdgeFluid& e = data.m_edgeFluidList[0];
    const PolyLine* line = f.m_pCollisionData->m_worldCollisionList[u32(e.m_collisionProcesses[0].m_id)];
    ASSERT_NE(line, nullptr);
    ASSERT_GE(line->getPosCount(), 2u);
    // At rest every point stands at the rest height on its quad.
    const u32 last = line->getPosCount() - 1;
    for (u32 k = 0; k <= last; ++k)
    {
        const Vec2d expected = inside(e, f32(k) / f32(last), kRest);
        EXPECT_NEAR(line->m_edgeData.getPosAt(k).m_x, expected.m_x, 1e-4f) << k;
        EXPECT_NEAR(line->m_edgeData.getPosAt(k).m_y, expected.m_y, 1e-4f) << k;
    }
    // A weight presses the surface down under it.
    FxRecorder stone;
    const Vec2d at = inside(e, 0.5f, 1.f);
    stone.setPos(Vec3d(at.m_x, at.m_y, 0.f));
    data.addActor(stone.getRef(), Vec2d(0.f, 0.f), 0.5f, 1.f, 5.f, false, true);
    data.ProcessEdgeFluidList_InFluid(1.f / 60.f);
    EXPECT_LT(e.m_heightLevelSet[0][5].m_y, kRest);
    const Vec2d pressed = line->m_edgeData.getPosAt(5);
    EXPECT_LT((pressed - e.m_pos[0]).dot(e.m_pos[1] - e.m_pos[0]),
              (inside(e, 0.5f, kRest) - e.m_pos[0]).dot(e.m_pos[1] - e.m_pos[0]));
}

// ---- drawing records

TEST_F(FluidSimulationTest, RecordsPackTwoSamplesAVectorAndPlaceTheGridOnTheQuad)
{
    struct Case
    {
        f32 length;
        bool flatEnd;   // odd sample count: the last vector half empty
    } cases[] = {{10.f, true}, {9.f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        FriseConfig config = waterConfig();
        config.m_fluid.m_layers.resize(2);
        config.m_fluid.m_layerCount = 2;
        config.finalizeData();
        FluidFrieze f(&config);
        f.setAngle(0.5f);
        f.setPos(Vec3d(3.f, 4.f, 0.f));
        f.setPoints({Vec2d(0, 0), Vec2d(c.length, 0)}, false);
        f.build();
        DataFluid& data = f.data();
        data.ProcessEdgeFluidList_InFluid(0.f);
        EdgeFluid& e = data.m_edgeFluidList[0];
        const u32 n = e.m_lastIndex;
        for (u32 k = 0; k <= n; ++k)
            e.m_heightLevelSet[1][k].m_y = 0.01f * f32(k);
        e.m_fluidColorMap[3] = 1;
        const EdgeFluidLevel& level = data.m_edgeFluidListLevels[0];
        FluidToDraw record;
        ASSERT_TRUE(e.FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record));
        EXPECT_EQ(record.m_heightTabSize, n + 1);
        EXPECT_EQ(record.m_hdivCount, (n + 2) / 2);
        EXPECT_EQ(record.m_stepCount, f32(n));
        const GFX_Vector4& lastVector = record.m_bufferVect[record.m_hdivCount - 1];
        EXPECT_EQ(lastVector.z == 0.f && lastVector.w == 0.f, c.flatEnd);
        // Sample 3: layer 1 colours it; both layers' heights summed.
        EXPECT_EQ(record.m_bufferVect[1].z, 1.f);
        EXPECT_FLOAT_EQ(record.m_bufferVect[1].w, kRest + 0.03f);
        // Square ends: no slant beyond the surface's own height.
        EXPECT_NEAR(record.m_delta1, 0.f, 1e-6f);
        // The grid's corners land on the quad in the world: x 1 on the base,
        // x 0 on the top line, y across the samples.
        auto place = [&](f32 x, f32 y) {
            const auto& m = record.m_matrix.m_lines;
            return Vec2d(x * m[0].m_x + y * m[1].m_x + m[3].m_x, x * m[0].m_y + y * m[1].m_y + m[3].m_y);
        };
        const Transform2d& xf = level.m_xf;
        const f32 yEnd = f32(n) / 64.f;
        const Vec2d corners[4][2] = {{place(1.f, 0.f), xf.transformPos(e.m_pos[0])},
                                     {place(0.f, 0.f), xf.transformPos(e.m_pos[1])},
                                     {place(1.f, yEnd), xf.transformPos(e.m_pos[2])},
                                     {place(0.f, yEnd), xf.transformPos(e.m_pos[3])}};
        for (const auto& pair : corners)
        {
            EXPECT_NEAR(pair[0].m_x, pair[1].m_x, 1e-4f);
            EXPECT_NEAR(pair[0].m_y, pair[1].m_y, 1e-4f);
        }
        // Colours unpacked from the packed corners, red first.
        const u32 packed = e.m_colors[0].getAsU32();
        EXPECT_FLOAT_EQ(record.m_colorVect[0].x, f32(packed >> 24) / 255.f);
        EXPECT_FLOAT_EQ(record.m_colorVect[0].w, f32(packed & 0xFF) / 255.f);
    }
}

TEST_F(FluidSimulationTest, RecordsRefuseEmptyAndDegenerateQuads)
{
    FriseConfig config = waterConfig();
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    EdgeFluid& e = data.m_edgeFluidList[0];
    const EdgeFluidLevel& level = data.m_edgeFluidListLevels[0];
    FluidToDraw record;
    // Before the first update there are no samples.
    EXPECT_FALSE(e.FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record));
    data.ProcessEdgeFluidList_InFluid(0.f);
    EXPECT_TRUE(e.FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record));
    for (const bool world : {false, true})
    {
        EdgeFluid flat = e;
        (world ? flat.m_worldNorm : flat.m_localNorm) = 0.f;
        FluidToDraw untouched;
        EXPECT_FALSE(flat.FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, untouched));
        EXPECT_EQ(untouched.m_heightTabSize, 0u);
        EXPECT_EQ(untouched.m_delta1, 1.f);
    }
}

TEST_F(FluidSimulationTest, RecordTexturesShiftAndCutByCopy)
{
    FriseConfig config = waterConfig();
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    data.ProcessEdgeFluidList_InFluid(0.f);
    EdgeFluid& e = data.m_edgeFluidList[0];
    e.m_uv[0] = Vec2d(0.f, 1.f);
    e.m_uv[1] = Vec2d(0.f, 0.f);
    e.m_uv[2] = Vec2d(2.f, 1.f);
    e.m_uv[3] = Vec2d(2.f, 0.f);
    e.m_deltaUV = Vec2d(0.5f, 0.f);
    struct Case
    {
        int way;
        int cut;
        f32 pos, scale, total;
        f32 uv[8];  // corners 0 to 3, u then v
    } cases[] = {
        {0, 0, 0.5f, 1.f, 1.f, {0.25f, 1.f, 0.25f, 0.f, 2.25f, 1.f, 2.25f, 0.f}},
        {0, 1, 0.f, 1.f, 1.f, {0.f, 1.f, 0.f, 0.75f, 2.f, 1.f, 2.f, 0.75f}},
        // Back copy of a quarter of the total: g = 0.25 + 0.75 x 3/4.
        {-1, 1, 0.5f, 0.25f, 1.f, {0.f, 0.f, 0.f, 0.1875f, 2.f, 0.f, 2.f, 0.1875f}},
        // Front copy: g = 0.25 + 0.75 x 1/4.
        {1, 1, 0.5f, 0.25f, 1.f, {0.f, 0.75f, 0.f, 0.5625f, 2.f, 0.75f, 2.f, 0.5625f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.way * 10 + c.cut);
        EdgeData d;
        d.m_way = c.way;
        d.m_cutUV = c.cut;
        d.m_pos = c.pos;
        d.m_heightScale = c.scale;
        d.m_heightScaleTotal = c.total;
        FluidToDraw record;
        ASSERT_TRUE(e.FillFluidToDraw(d, data.m_layerInfos, data.m_edgeFluidListLevels[0].m_xf, 1.f, record));
        const f32 got[8] = {record.m_uv1.x, record.m_uv1.y, record.m_uv1.z, record.m_uv1.w,
                            record.m_uv2.x, record.m_uv2.y, record.m_uv2.z, record.m_uv2.w};
        for (u32 i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(got[i], c.uv[i]) << i;
    }
}

// ---- drawing: copies batched into fluid primitives by way and depth

namespace
{
using FluidDrawTest = QANTest::ViewStateFixture;
} // namespace

TEST_F(FluidDrawTest, CopiesShareAPrimitiveByDepthAndSkipWhatNoViewSees)
{
    struct Case
    {
        const char* name;
        f32 deltaZ;       // depth step between the three in-plane copies
        bool hideInFirst; // the first view's left plane cuts every quad
        bool hideInBoth;
        u32 primitives;
    } cases[] = {
        {"0.000004 apart share one", 0.000012f, false, false, 1},
        {"0.0001 apart get one each", 0.0003f, false, false, 3},
        {"seen by one view is drawn", 0.f, true, false, 1},
        {"seen by none is not", 0.f, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FriseConfig config = waterConfig();
        config.m_fluid.m_levelsFront = 2;
        config.m_fluid.m_levelDelta = Vec3d(0.f, 0.f, c.deltaZ);
        FluidFrieze f(&config);
        f.setPoints(kLine, false);
        f.build();
        DataFluid& data = f.data();
        data.ProcessEdgeFluidList_InFluid(0.f);
        for (u32 v = 0; v < m_views.size(); ++v)
        {
            FrustumDesc& frustum = m_views[v]->getCamera()->m_viewFrustum;
            frustum = FrustumDesc();
            if ((v == 0 && c.hideInFirst) || c.hideInBoth)
                frustum.m_frustumPlanes[FrustumDesc::Plane_Left] = Plane(Vec3d(1.f, 0.f, 0.f), -100.f);
        }
        f.batchPrimitives(viewList());
        ASSERT_EQ(data.m_drawDataList.size(), c.primitives);
        u32 records = 0;
        for (const FullFluidToDraw& primitive : data.m_drawDataList)
        {
            records += primitive.m_fluidList.size();
            EXPECT_EQ(primitive.m_mode, 0);
            EXPECT_EQ(primitive.m_fluidList[0].m_pMaterial, &data.m_edgeFluidList[0].m_material);
        }
        EXPECT_EQ(records, c.primitives == 0 ? 0u : 3u);
    }
}

// ---- strings

namespace
{
// Sets layer 1 to a height over a stretch of the frieze, colouring it and
// giving it the layer's material.
class StretchShaper : public FluidShaper
{
public:
    StretchShaper(f32 from, f32 to, f32 height) : m_from(from), m_to(to), m_height(height) {}
    f32 getHeight(f32 pos, bool& touched, f32& weight, bool& colored, bool& hasGameMaterial) override
    {
        touched = pos >= m_from && pos <= m_to;
        weight = touched ? 1.f : 0.f;
        colored = hasGameMaterial = touched;
        return touched ? m_height : 0.f;
    }
    f32 m_from, m_to, m_height;
};

FriseConfig stringConfig(u32 erosion)
{
    FriseConfig c = waterConfig();
    c.m_methode = 7;
    c.m_collisionFrieze.m_build = 1;
    c.m_collisionFrieze.m_offset = 0.5f;
    c.m_textureConfigs[0].m_collisionTex.m_build = 1;
    c.m_fluid.m_unityWidth = 0.25f;
    c.m_fluid.m_sideCount = 2;
    c.m_fluid.m_absorptionAtEdgeStart = 1.f;
    c.m_fluid.m_absorptionAtEdgeEnd = 1.f;
    c.m_fluid.m_absorptionAtEdge_Length = 2.5f;
    FluidFriseLayer band;
    band.m_threshold = 0.f;
    band.m_erosion = erosion;
    band.m_gameMaterialIds[0] = StringID("front");
    band.m_gameMaterialIds[1] = StringID("back");
    c.m_fluid.m_layers[0].m_threshold = 0.f;
    c.m_fluid.m_layers.push_back(band);
    c.m_fluid.m_layerCount = 2;
    c.finalizeData();
    return c;
}
} // namespace

TEST_F(FluidSimulationTest, StringEndsAreHeldTowardRest)
{
    FriseConfig config = stringConfig(0);
    FluidFrieze f(&config);
    f.setPoints(kLine, false);
    f.build();
    DataFluid& data = f.data();
    data.checkElevationMapInitialization();
    EdgeFluid& e = data.m_edgeFluidList[0];
    ASSERT_EQ(e.m_lastIndex, 40u);
    for (Vec2d& s : e.m_heightLevelSet[0])
        s.m_y = 1.f;
    data.handleAbsorptionAtEdgeStartEnd_String();
    // Ten samples of 2.5 units at each end, fully held at the start, more
    // and more toward the end.
    EXPECT_FLOAT_EQ(e.m_heightLevelSet[0][0].m_y, kRest);
    EXPECT_FLOAT_EQ(e.m_heightLevelSet[0][1].m_y, 1.f - (1.f - 1.f / 11.f) * 0.5f);
    EXPECT_EQ(e.m_heightLevelSet[0][11].m_y, 1.f);
    EXPECT_EQ(e.m_heightLevelSet[0][29].m_y, 1.f);
    EXPECT_EQ(e.m_heightLevelSet[0][30].m_y, 1.f);
    EXPECT_FLOAT_EQ(e.m_heightLevelSet[0][40].m_y, 1.f - (10.f / 11.f) * 0.5f);
}

TEST_F(FluidSimulationTest, ShapedStretchGivesItsMaterialToBothSidesButItsErodedBorders)
{
    struct Case
    {
        u32 erosion;
        u32 firstWithMaterial;  // of the front line's points
    } cases[] = {{0, 10}, {2, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.erosion);
        FriseConfig config = stringConfig(c.erosion);
        FluidFrieze f(&config);
        f.setPoints(kLine, false);
        f.build();
        vector<Frise::collisionRun> collisionRuns;
        f.buildCollision_InString(f.m_edges, f.m_runs, collisionRuns);
        DataFluid& data = f.data();
        data.addFluidShaper(1, new StretchShaper(2.49f, 7.51f, 0.8f));
        // Shaping runs before the samples exist on the first frame.
        data.ProcessEdgeFluidList_InString(1.f / 60.f);
        data.ProcessEdgeFluidList_InString(1.f / 60.f);
        const EdgeFluid& e = data.m_edgeFluidList[0];
        for (u32 k = 0; k <= e.m_lastIndex; ++k)
            EXPECT_EQ(e.m_fluidColorMap[k], k >= 10 && k <= 30 ? 1 : 0) << k;
        EXPECT_EQ(data.getGameMaterialIndexAt_InString(0, 20), 1);
        EXPECT_EQ(data.getGameMaterialIndexAt_InString(0, -1), 0);
        EXPECT_EQ(data.getGameMaterialIndexAt_InString(0, 41), 0);

        ASSERT_EQ(e.m_collisionProcesses.size(), 2u);
        const vector<PolyLine*>& lines = f.m_pCollisionData->m_worldCollisionList;
        const PolyLine* front = lines[u32(e.m_collisionProcesses[0].m_id)];
        const PolyLine* back = lines[u32(e.m_collisionProcesses[1].m_id)];
        ASSERT_GE(front->getPosCount(), 31u);
        const StringID base = config.m_gameMaterial.getStringID();
        const u32 last = 30 - (c.firstWithMaterial - 10);
        for (u32 k = 5; k <= 35; ++k)
        {
            const bool inside = k >= c.firstWithMaterial && k <= last;
            EXPECT_EQ(front->m_edgeData.m_edgeData[k].m_gameMaterial, inside ? StringID("front") : base) << k;
            // The back side runs from the end: the same stretch, mirrored.
            EXPECT_EQ(back->m_edgeData.m_edgeData[40 - k].m_gameMaterial, inside ? StringID("back") : base) << k;
        }
        // The shaped stretch lifts the front line off the string's middle.
        const Vec2d lifted = front->m_edgeData.getPosAt(20) - front->m_edgeData.getPosAt(5);
        EXPECT_GT(std::fabs(lifted.m_y), 0.1f);
    }
}

// ---- the frieze's events

TEST_F(FluidSimulationTest, TheFriezeTurnsSwimStickAndSplashEventsIntoContacts)
{
    for (const u32 methode : {4u, 1u})
    {
        SCOPED_TRACE(methode);
        FriseConfig config = waterConfig();
        FluidFrieze f(&config);
        f.setPoints(kLine, false);
        f.build();
        DataFluid& data = f.data();
        data.ProcessEdgeFluidList_InFluid(0.f);
        // Events reach the surface only while the configuration is water
        // or a string.
        config.m_methode = methode;
        const bool listens = methode == 4;
        FxRecorder diver, stone;
        const Vec2d at = inside(data.m_edgeFluidList[0], 0.3f);
        diver.setPos(Vec3d(at.m_x, at.m_y, 0.f));
        stone.setPos(Vec3d(at.m_x + 4.f, at.m_y, 0.f));

        EventSwiming swim;
        swim.m_actor = diver.getRef();
        swim.m_swiming = 1;
        swim.m_speed = Vec2d(0.f, -3.f);
        swim.m_radius = 0.5f;
        f.onPickableEvent(&swim);
        EventStickOnPolyline stick;
        stick.m_actor = stone.getRef();
        stick.m_sticked = 1;
        stick.m_weight = 2.f;
        f.onPickableEvent(&stick);
        EXPECT_EQ(data.m_contactActorsInfo.size(), listens ? 2u : 0u);
        // The diver came in fast: the surface around it moved.
        EXPECT_EQ(data.m_edgeFluidList[0].m_heightLevelSet[0][3].m_y != kRest, listens);
        if (listens)
        {
            EXPECT_EQ(data.m_contactActorsInfo[1].m_mass, 2.f);
            EXPECT_EQ(data.m_contactActorsInfo[1].m_radius, stone.getRadius());
        }

        EventSwimingPlouf plouf;
        plouf.m_pos = inside(data.m_edgeFluidList[0], 0.8f);
        plouf.m_alteration = 2.f;
        f.onPickableEvent(&plouf);
        EXPECT_EQ(data.m_edgeFluidList[0].m_heightLevelSet[0][8].m_y != kRest, listens);

        swim.m_swiming = 0;
        f.onPickableEvent(&swim);
        stick.m_sticked = 0;
        f.onPickableEvent(&stick);
        EXPECT_TRUE(data.m_contactActorsInfo.empty());

        // Wave generators are listed once each.
        EventStringWaveGenerator generator;
        generator.m_actor = stone.getRef();
        generator.m_add = 1;
        f.onPickableEvent(&generator);
        f.onPickableEvent(&generator);
        EXPECT_EQ(data.m_stringWaveGenerators.size(), listens ? 1u : 0u);
        generator.m_add = 0;
        f.onPickableEvent(&generator);
        EXPECT_TRUE(data.m_stringWaveGenerators.empty());
    }
}
