/*
 * Drives the particle generator through its update, its quad writing and its draw submission, and
 * checks the state each leaves behind. The ParticleUpdate fixture owns a shared template; tests
 * fill it, start() hands it to a generator, and direct edits of the generator come after that. The
 * quad tests place particles by hand and read the vertices written for them. ParticleDraw adds a
 * view with its lists, so that a test can see what was queued for rendering and what was drawn at
 * once.
 */
#include "engine/display/particle/ParticuleGenerator.h"

#include "../MeshGFXAdapter.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace QAN;

namespace ParticleUpdateTestSupport
{

// A generator whose texture is loaded, so that its update emits and moves.
class ParticleUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown destroys the scheduler last, so the texture made below is created and destroyed
        // while the scheduler exists.
        Scheduler::initSingleton();
        Texture::registerResourceClass();
        TextureDyn::TextureInfo info;
        info.m_width = 8;
        info.m_heigth = 8;
        texture = TextureDyn::createLoadedResource(info, Path("fx/spark"));
        ASSERT_NE(texture, nullptr);
        // A fixed random state makes each run emit the same particles.
        QAN_ParticleGenerator::setRandomState(99);
        // One phase of 10 s outlasts the second simulated by the friction test. With no velocity
        // variance and no random direction, a particle's path follows from the velocity the test
        // sets.
        tpl.m_params.setNumberPhase(1);
        tpl.m_params.m_phaseList[0].m_phaseTime = 10.0f;
        tpl.m_params.m_velocityVar = 0.0f;
        tpl.m_params.m_randomizeDirection = 0;
    }
    void TearDown() override
    {
        // The texture goes before the scheduler it was created under. The creators are registered
        // through static calls, so they are put back to null here instead of lasting beyond the
        // fixture.
        TextureDyn::DestroyLoadedResource(texture);
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        Scheduler::destroySingleton();
    }
    // Set the template before calling this and the generator's own m_params after it, because init
    // takes its values from the template. The particle limit is written into the shared template
    // and stays there for the next generator of the same test.
    void start(QAN_ParticleGenerator& gen, u32 n)
    {
        tpl.m_params.m_maxParticles = n;
        gen.init(&tpl);
        GFX_MATERIAL material;
        material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(texture));
        gen.setMaterial(material);
    }

    // Members are destroyed in reverse order, so the adapter outlives the resource manager and the
    // template.
    DisplayTest::MeshGFXAdapter gfx;
    ResourceManager resources;
    TextureDyn* texture = nullptr;
    // Shared by all generators of one test: a value set in one loop pass is still there in the
    // next. GoogleTest builds a new fixture for each test, so nothing carries over between tests.
    QAN_ParticleGenerator_Template tpl;
};

} // namespace ParticleUpdateTestSupport

using namespace ParticleUpdateTestSupport;

// A countdown of 2 takes three updates to clear the particles: 2 to 1, 1 to 0 with all four still
// alive, then the third removes them and leaves the counter at 0xFFFFFFFF. The second half passes
// 1 to update, which stops creation.
TEST_F(ParticleUpdate, DieCountdownAndStoppedCreation)
{
    QAN_ParticleGenerator gen;
    start(gen, 20);
    gen.emitParticles(4);
    gen.m_FrameDieCount = 2;
    gen.update(0.01f, 0);
    EXPECT_EQ(gen.m_FrameDieCount, 1u);
    gen.update(0.01f, 0);
    EXPECT_EQ(gen.m_FrameDieCount, 0u);
    EXPECT_EQ(gen.m_activeParticlesCount, 4u);
    gen.update(0.01f, 0);
    EXPECT_EQ(gen.m_activeParticlesCount, 0u);
    EXPECT_EQ(gen.m_FrameDieCount, 0xFFFFFFFFu);

    // Stopped creation still emits up to a finite count, never for an
    // unlimited one, and does nothing at all once nothing lives.
    struct Case
    {
        u32 count;
        bool alive;
        u32 emitted;
    };
    // The finite case emits two periods times a batch of 2, so 4 particles, which with the one
    // made by hand stays under the limit of 10.
    for (const Case& c : {Case{10, true, 4}, Case{0xFFFFFFFFu, true, 0}, Case{10, false, 0}})
    {
        QAN_ParticleGenerator g;
        tpl.m_params.m_emitParticlesCount = c.count;
        tpl.m_params.m_emitBatchCount = 2;
        // Binary fractions: two whole periods in the step.
        tpl.m_params.m_freq = 0.125f;
        start(g, 20);
        // Both clocks start equal, so the time elapsed since the last emission is exactly the 0.25
        // s step. If they differed, the number of whole periods would change.
        g.m_lastUpdateTime = g.m_currentTime = 0.5f;
        if (c.alive)
            g.emitParticles(1);
        // Read after the hand-made particle, so that only what update emits is counted.
        const u32 before = g.m_totalParticlesGenerated;
        g.update(0.25f, 1);
        EXPECT_EQ(g.m_totalParticlesGenerated - before, c.emitted) << c.count << " " << c.alive;
        // The clock tells an update that ran but emitted nothing (0.5 + 0.25 = 0.75) from one that
        // returned without doing anything (still 0.5).
        EXPECT_EQ(g.m_currentTime, c.alive ? 0.75f : 0.5f);
    }
}

// Simulates one second at 30 and at 60 updates. Speed is multiplied by 0.9 per update, so the
// distance is a geometric sum of roughly ten steps at most: about 0.3 with steps of 1/30 s, about
// 0.16 with steps of 1/60 s. Were friction scaled by time, the two ends would nearly meet, so the
// test pins the dependence on frame rate.
TEST_F(ParticleUpdate, FrictionIsAFactorPerUpdate)
{
    tpl.m_params.m_friction = 0.9f;
    // m_freq is a period in seconds: 100 s is far longer than the run, so the only particle is the
    // one emitted by hand.
    tpl.m_params.m_freq = 100.0f;
    tpl.m_params.m_emitParticlesCount = 1;
    f32 ends[2] = {};
    const u32 rates[2] = {30, 60};
    for (u32 r = 0; r < 2; ++r)
    {
        QAN_ParticleGenerator gen;
        start(gen, 1);
        // Set before emitParticles, so that the particle is born with this speed.
        gen.m_params.m_vel = Vec3d(1.0f, 0.0f, 0.0f);
        gen.emitParticles(1);
        for (u32 i = 0; i < rates[r]; ++i)
            gen.update(1.0f / f32(rates[r]), 0);
        ASSERT_EQ(gen.m_activeParticlesCount, 1u);
        ends[r] = gen.m_pParticleArrayIndex[0].m_pos.m_x;
    }
    EXPECT_GT(std::fabs(ends[0] - ends[1]), 0.01f);
}

// Two phases of 1 s run for 90 steps of 0.05 s, which is 4.5 s. Samples fall at frames 10, 30, 50,
// 70 and 90, mid-phase, so rounding in the summed steps cannot move one across a phase change.
// Looping gives 0, 1, 0, 1, 0; without it the particle dies after 2 s.
TEST_F(ParticleUpdate, PhasesLoopOrEndTheParticle)
{
    for (bool loop : {true, false})
    {
        QAN_ParticleGenerator gen;
        tpl.m_loop = loop ? 1 : 0;
        tpl.m_params.setNumberPhase(2);
        tpl.m_params.m_phaseList[0].m_phaseTime = 1.0f;
        tpl.m_params.m_phaseList[1].m_phaseTime = 1.0f;
        tpl.m_params.m_freq = 100.0f;
        tpl.m_params.m_emitParticlesCount = 1;
        start(gen, 1);
        gen.emitParticles(1);
        // The reference stays on the single slot of the pool, so it can still be asked whether the
        // particle lives after it has died. The 100 s period keeps a new particle from taking the
        // slot during the run.
        const QAN_Particle& p = gen.m_pParticleArrayIndex[0];
        std::vector<u32> phases;
        for (int frame = 1; frame <= 90; ++frame)
        {
            gen.update(0.05f, 0);
            // Half-way through each second: 0.5 s, 1.5 s, ...
            if (frame % 20 == 10)
                phases.push_back(p.isAlive() ? p.m_curPhase : 99u);
        }
        if (loop)
            EXPECT_EQ(phases, (std::vector<u32>{0, 1, 0, 1, 0}));
        else
            EXPECT_EQ(phases, (std::vector<u32>{0, 1, 99, 99, 99}));
    }
}

// The range runs backwards, from 5 to 2. Cycling at 10 frames per second shows each for 0.1 s and
// wraps to 5 at 0.4 s. Stretching spreads the four frames over the phase's 0.4 s, again 0.1 s
// each, but with growing time the index climbs from 2 to 5.
TEST_F(ParticleUpdate, UVFramesCycleOrStretch)
{
    QAN_ParticleGenerator gen;
    tpl.m_startAnimIndex = 5;
    tpl.m_endAnimIndex = 2;
    tpl.m_AnimUVfreq = 10.0f;
    start(gen, 1);
    QAN_Particle p;
    p.m_startAnimIndex = 5;
    p.m_endAnimIndex = 2;
    p.m_phaselifeTime = 0.4f;
    const s32 cycled[] = {5, 4, 3, 2, 5};
    const s32 stretched[] = {2, 3, 4, 5};
    for (u32 i = 0; i < 5; ++i)
    {
        // The extra 1e-4 keeps the time just past each frame boundary, where rounding of 0.1 * i
        // could otherwise give the frame before.
        gen.updateParticleAnim(&p, 0.1f * f32(i) + 1e-4f, 0.0f);
        EXPECT_EQ(p.m_indexUV, cycled[i]) << i;
    }
    p.setFlag(PAR_F_ANIMSTRETCH, true);
    for (u32 i = 0; i < 4; ++i)
    {
        gen.updateParticleAnim(&p, 0.1f * f32(i) + 1e-4f, 0.0f);
        EXPECT_EQ(p.m_indexUV, stretched[i]) << i;
    }
    // A phase of no length neither divides by zero nor leaves the range.
    p.m_phaselifeTime = 0.0f;
    gen.updateParticleAnim(&p, 0.0f, 0.0f);
    EXPECT_EQ(p.m_indexUV, 2);
}

// setFlip sets a state and does not toggle: a second setFlip(1) changes nothing, and setFlip(0)
// brings the first values back. A box from -1 to 4 mirrors to -4 to 1, so its ends trade places as
// well as signs.
TEST_F(ParticleUpdate, FlipTwiceRestores)
{
    QAN_ParticleGenerator gen;
    ParticleGeneratorParameters& p = tpl.m_params;
    p.m_canFlipAccel = p.m_canFlipAngularSpeed = p.m_canFlipInitAngle = p.m_canFlipPivot = 1;
    p.m_canFlipPosOffset = p.m_canFlipAngleMin = p.m_canFlipAngleMax = 1;
    p.m_acc = Vec3d(2.0f, 1.0f, 0.0f);
    p.m_angularSpeed = Angle(0.5f);
    p.m_initAngle = Angle(0.25f);
    p.m_pivot = Vec2d(0.5f, 0.0f);
    p.m_posOffset = Vec3d(3.0f, 0.0f, 0.0f);
    p.m_genAngMin = Angle(-0.5f);
    p.m_genAngMax = Angle(1.0f);
    start(gen, 1);
    gen.m_params.m_genBox = AABB(Vec2d(-1.0f, -2.0f), Vec2d(4.0f, 2.0f));
    // This copy must come after the box is set and before the first flip, since the final checks
    // compare against it.
    const ParticleGeneratorParameters before = gen.m_params;
    gen.setFlip(1);
    EXPECT_EQ(gen.m_params.m_acc.m_x, -2.0f);
    EXPECT_EQ(gen.m_params.m_genBox.m_Min.m_x, -4.0f);
    EXPECT_EQ(gen.m_params.m_genBox.m_Max.m_x, 1.0f);
    EXPECT_EQ(gen.m_params.m_UVmodeFlag, u32(UVF_FlipX));
    // Mirroring an angle a across the vertical axis gives pi - a, so -0.5 becomes pi + 0.5. Going
    // through pi and back rounds, which is why angles are compared with a tolerance while negated
    // values must match exactly.
    EXPECT_NEAR(gen.m_params.m_genAngMin.m_value, MTH_PI + 0.5f, 1e-6f);
    const ParticleGeneratorParameters once = gen.m_params;
    gen.setFlip(1);
    EXPECT_EQ(gen.m_params.m_acc, once.m_acc);
    EXPECT_EQ(gen.m_params.m_UVmodeFlag, once.m_UVmodeFlag);
    gen.setFlip(0);
    EXPECT_EQ(gen.m_params.m_acc, before.m_acc);
    EXPECT_EQ(gen.m_params.m_angularSpeed.m_value, before.m_angularSpeed.m_value);
    EXPECT_NEAR(gen.m_params.m_initAngle.m_value, before.m_initAngle.m_value, 1e-5f);
    EXPECT_EQ(gen.m_params.m_pivot, before.m_pivot);
    EXPECT_EQ(gen.m_params.m_posOffset, before.m_posOffset);
    EXPECT_EQ(gen.m_params.m_genBox.m_Min, before.m_genBox.m_Min);
    EXPECT_EQ(gen.m_params.m_genBox.m_Max, before.m_genBox.m_Max);
    EXPECT_NEAR(gen.m_params.m_genAngMin.m_value, before.m_genAngMin.m_value, 1e-6f);
    EXPECT_NEAR(gen.m_params.m_genAngMax.m_value, before.m_genAngMax.m_value, 1e-6f);
    EXPECT_EQ(gen.m_params.m_UVmodeFlag, before.m_UVmodeFlag);
}

// Looping through three phases of zero length must still end, because moving on to the next phase
// uses up no time. A zero x scale together with m_useMatrix must not turn the transformed gravity
// or the positions into NaN or infinity.
TEST_F(ParticleUpdate, ZeroPhasesAndZeroScaleNeitherHangNorGiveNaN)
{
    QAN_ParticleGenerator gen;
    tpl.m_loop = 1;
    tpl.m_params.setNumberPhase(3);
    for (ParPhase& phase : tpl.m_params.m_phaseList)
    {
        phase.m_phaseTime = 0.0f;
        phase.m_animstretchtime = 1;
    }
    tpl.m_startAnimIndex = 0;
    tpl.m_endAnimIndex = 3;
    tpl.m_params.m_useMatrix = BOOL_true;
    tpl.m_params.m_grav = Vec3d(0.0f, -10.0f, 0.0f);
    // The period of 0.01 s is shorter than a frame of 1/60 s, so emission falls due in every
    // frame.
    tpl.m_params.m_freq = 0.01f;
    start(gen, 50);
    gen.m_LocalScale = Vec2d(0.0f, 1.0f);
    for (int frame = 0; frame < 30; ++frame)
        gen.update(1.0f / 60.0f, 0);
    // Without a live particle the loop below would check nothing and still pass.
    ASSERT_GT(gen.m_activeParticlesCount, 0u);
    EXPECT_TRUE(gen.m_transformGravity.isValid());
    for (u32 i = 0; i < gen.m_maxParticlesNeed; ++i)
    {
        const QAN_Particle& p = gen.m_pParticleArrayIndex[i];
        if (!p.isAlive())
            continue;
        EXPECT_TRUE(p.m_pos.isValid()) << i;
        EXPECT_GE(p.m_indexUV, 0);
        EXPECT_LE(p.m_indexUV, 3);
    }
}

// ---------------------------------------------------------------- quads

namespace ParticleUpdateTestSupport
{

// One vertex reduced to what the quad tests compare, used both for the expected tables and for the
// result. Depth is left out, and colour is checked while the quad is read.
struct Corner
{
    f32 x;
    f32 y;
    f32 u;
    f32 v;
};

// One live particle of size `size` at the origin, written as one quad.
std::vector<Corner> quadOf(QAN_ParticleGenerator& gen, const Vec2d& size, u32 flags, const Vec3d& vel)
{
    QAN_Particle* p = gen.allocateParticle();
    p->m_curSize = size;
    p->m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    p->m_vel = vel;
    p->m_curColor = ColorInteger(0x11223344u);
    p->setFlag(flags, true);
    // No update runs here, so both counts are set by hand; fillParticuleArray then reports one
    // quad and fills its four vertices.
    gen.m_activeParticlesCount = 1;
    gen.m_particlesCountVtxToDisplay = 1;
    VertexPCT vertices[4];
    // This has to be EXPECT: a GoogleTest ASSERT returns without a value, which does not compile
    // in a function that returns a vector.
    EXPECT_EQ(gen.fillParticuleArray(vertices), 1u);
    std::vector<Corner> corners;
    for (const VertexPCT& v : vertices)
    {
        EXPECT_EQ(v.m_color, 0x11223344u);
        corners.push_back({v.m_pos.m_x, v.m_pos.m_y, v.m_uv.m_x, v.m_uv.m_y});
    }
    return corners;
}

} // namespace ParticleUpdateTestSupport

// Corners come as top left, bottom left, bottom right, top right, with v growing downwards. Flips
// leave the positions alone and swap the 0 and 1 of u or v. In the oriented case, the upright
// corner (-2, 0.5) turns to (0.5, 2); u then runs from 1 at the tail to 0 at the head and v across
// the path.
TEST_F(ParticleUpdate, QuadCornersUVsPivotAndOrientation)
{
    struct Case
    {
        const char* name;
        u32 flags;
        Vec2d pivot;
        u32 orientDir;
        Vec2d size;
        Vec3d vel;
        Corner corners[4];
    };
    const Case cases[] = {
            {"plain", 0, Vec2d(0.0f, 0.0f), 0, Vec2d(2.0f, 2.0f), Vec3d(0.0f, 0.0f, 0.0f),
             {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}}},
            {"flip x", PAR_F_FLIPX, Vec2d(0.0f, 0.0f), 0, Vec2d(2.0f, 2.0f), Vec3d(0.0f, 0.0f, 0.0f),
             {{-1, 1, 1, 0}, {-1, -1, 1, 1}, {1, -1, 0, 1}, {1, 1, 0, 0}}},
            {"flip both", PAR_F_FLIPX | PAR_F_FLIPY, Vec2d(0.0f, 0.0f), 0, Vec2d(2.0f, 2.0f), Vec3d(0.0f, 0.0f, 0.0f),
             {{-1, 1, 1, 1}, {-1, -1, 1, 0}, {1, -1, 0, 0}, {1, 1, 0, 1}}},
            // Half the width of 2: one unit along x.
            {"pivot", 0, Vec2d(0.5f, 0.0f), 0, Vec2d(2.0f, 2.0f), Vec3d(0.0f, 0.0f, 0.0f),
             {{0, 1, 0, 0}, {0, -1, 0, 1}, {2, -1, 1, 1}, {2, 1, 1, 0}}},
            // Along +x: the height of 1 lies along the path, the width of 4 across.
            {"oriented", 0, Vec2d(0.0f, 0.0f), 2, Vec2d(4.0f, 1.0f), Vec3d(3.0f, 0.0f, 0.0f),
             {{0.5f, 2, 0, 0}, {-0.5f, 2, 1, 0}, {-0.5f, -2, 1, 1}, {0.5f, -2, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        QAN_ParticleGenerator gen;
        tpl.m_params.m_pivot = c.pivot;
        tpl.m_params.m_orientDir = c.orientDir;
        start(gen, 1);
        const std::vector<Corner> got = quadOf(gen, c.size, c.flags, c.vel);
        for (u32 i = 0; i < 4; ++i)
        {
            // Positions come out of float arithmetic and get a tolerance, while the texture
            // coordinates in these cases are plain 0 or 1 and must match exactly.
            EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-5f) << c.name << " corner " << i;
            EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-5f) << c.name << " corner " << i;
            EXPECT_EQ(got[i].u, c.corners[i].u) << c.name << " corner " << i;
            EXPECT_EQ(got[i].v, c.corners[i].v) << c.name << " corner " << i;
        }
    }
}

// Two atlas entries are filled and the particle asks for frame 7, so entry 1 is used. Vertices 0
// and 2 are opposite corners, which is enough to show the whole rectangle.
TEST_F(ParticleUpdate, FrameBeyondTheAtlasShowsItsLastEntry)
{
    UVAtlas atlas;
    atlas.m_uvMap[0].init(Vec2d(0.0f, 0.0f), Vec2d(0.5f, 0.5f));
    atlas.m_uvMap[1].init(Vec2d(0.5f, 0.5f), Vec2d(1.0f, 1.0f));
    texture->m_uvAtlas = &atlas;
    QAN_ParticleGenerator gen;
    start(gen, 1);
    QAN_Particle* p = gen.allocateParticle();
    p->m_curSize = Vec2d(1.0f, 1.0f);
    p->m_indexUV = 7;
    gen.m_particlesCountVtxToDisplay = 1;
    VertexPCT vertices[4];
    EXPECT_EQ(gen.fillParticuleArray(vertices), 1u);
    EXPECT_EQ(vertices[0].m_uv, Vec2d(0.5f, 0.5f));
    EXPECT_EQ(vertices[2].m_uv, Vec2d(1.0f, 1.0f));
    // The atlas is a local and the texture lives until TearDown, so the pointer is cleared before
    // the atlas goes out of scope.
    texture->m_uvAtlas = nullptr;
}

// The countdown is in frames at 60 per second: 30 frames are 0.5 s, half of a 1 s fade, and 0.8 *
// 0.5 gives 0.4. With a fade time of -1 and the counter at 0xFFFFFFFF nothing fades, so alpha
// stays 0.8.
TEST_F(ParticleUpdate, DrawColourFadesWhileDying)
{
    struct Case
    {
        f32 fadeTime;
        u32 framesLeft;
        f32 alpha;
    };
    // A fade of 1 s with 30 frames left is half way; no fade time gives 0,
    // never 0 / 0.
    for (const Case& c : {Case{1.0f, 30, 0.4f}, Case{0.0f, 0, 0.0f}, Case{-1.0f, 0xFFFFFFFFu, 0.8f}})
    {
        QAN_ParticleGenerator gen;
        start(gen, 1);
        gen.m_params.m_dieFadeTime = c.fadeTime;
        gen.m_FrameDieCount = c.framesLeft;
        gen.m_ambColor = Color(0.25f, 0.5f, 1.0f, 1.0f);
        gen.m_factorColor = Color(1.0f, 1.0f, 0.5f, 1.0f);
        gen.m_alpha = 0.8f;
        const Color colour = gen.computeDrawColor();
        EXPECT_FLOAT_EQ(colour.m_a, c.alpha) << c.fadeTime;
        // This 0.5 is the product of the third colour arguments, 1.0 * 0.5; the first ones would
        // give 0.25. The uneven inputs make the channel order visible.
        EXPECT_FLOAT_EQ(colour.m_r, 0.5f);
        EXPECT_FLOAT_EQ(colour.m_g, 0.5f);
    }
    QAN_ParticleGenerator gen;
    start(gen, 1);
    // With light disabled the ambient colour has no effect, its alpha of 0.5 included, so the
    // result is plain white.
    gen.m_params.m_disableLight = 1;
    gen.m_ambColor = Color(0.25f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(gen.computeDrawColor(), Color::white());
}

// ---------------------------------------------------------------- drawing

namespace ParticleUpdateTestSupport
{

// A generator with three live particles and one view with its lists.
class ParticleDraw : public ParticleUpdate
{
protected:
    void SetUp() override
    {
        // The base part runs first, because the tests start their generators with the texture it
        // creates.
        ParticleUpdate::SetUp();
        view = View::createView("main", 0, 1);
        view->m_isActive = 1;
        // Ties the view to a list set of the adapter's manager; lists() finds the same set again
        // through this id.
        view->setZlistID(gfx.m_ZlistManager.createZListView());
        views.push_back(view);
    }
    void TearDown() override
    {
        // The view and the vector still hold the old pointers after this, so nothing may use them
        // from here on.
        View::deleteAll();
        ParticleUpdate::TearDown();
    }
    // Places the particles one unit apart along x without running an update, so the two counts are
    // set by hand. The pool holds four, so ask for no more than that. It calls start(), so the
    // same order applies: template before, generator after.
    void live(QAN_ParticleGenerator& gen, u32 alive)
    {
        start(gen, 4);
        for (u32 i = 0; i < alive; ++i)
        {
            QAN_Particle* p = gen.allocateParticle();
            p->m_curSize = Vec2d(1.0f, 1.0f);
            p->m_pos = Vec3d(f32(i), 0.0f, 0.0f);
            p->m_curColor = ColorInteger(0xFFFFFFFFu);
        }
        gen.m_activeParticlesCount = alive;
        gen.m_particlesCountVtxToDisplay = alive;
    }
    ZListViewNode& lists() { return *gfx.m_ZlistManager.getNodeAt(view->m_ZlistID); }

    View* view = nullptr;
    vector<View*> views;
};

} // namespace ParticleUpdateTestSupport

// Each case but one breaks a single condition for drawing. 1/255 is about 0.0039, so alphas of
// 0.003 and 0.004 lie just either side of the limit.
TEST_F(ParticleDraw, NothingIsSubmittedWithoutSomethingToShow)
{
    struct Case
    {
        const char* name;
        f32 alpha;
        bbool render;
        u32 alive;
        bool texture;
        const char* amvPath;
        int drawn;
    };
    // 1/255 is the least alpha that shows.
    const Case cases[] = {
            {"alpha 0.003", 0.003f, 1, 3, true, "", 0},
            {"alpha 0.004", 0.004f, 1, 3, true, "", 1},
            {"not rendered", 1.0f, 0, 3, true, "", 0},
            {"none alive", 1.0f, 1, 0, true, "", 0},
            {"no texture", 1.0f, 1, 3, false, "", 0},
            {"baked meshes", 1.0f, 1, 3, true, "fx/spark.amv", 0},
    };
    for (const Case& c : cases)
    {
        // Entries pile up between passes, so the lists are emptied before each count.
        lists().reset();
        tpl.m_amvPath = Path(c.amvPath);
        QAN_ParticleGenerator gen;
        live(gen, c.alive);
        // live() has just installed a textured material, so the empty one has to replace it
        // afterwards.
        if (!c.texture)
            gen.setMaterial(GFX_MATERIAL());
        gen.m_alpha = c.alpha;
        gen.m_isRender = c.render;
        EXPECT_EQ(gen.drawParticles(nullptr, views, 0), c.drawn) << c.name;
        EXPECT_EQ(lists().m_renderZlist.getNumberEntry(), u32(c.drawn)) << c.name;
        // render answers 1 whatever was drawn.
        EXPECT_EQ(gen.render(nullptr, views), 1) << c.name;
    }
    tpl.m_amvPath = Path();
}

// The priority of 0.5 is added to the chosen depth: z of 3 gives 3.5, the own depth of 7 gives
// 7.5. In 2D the depth also picks the layer list, and the 3D list must stay empty.
TEST_F(ParticleDraw, OneMeshOfTheLiveQuadsAtItsDepthIn2DOr3D)
{
    struct Case
    {
        const char* name;
        bbool is2d;
        bbool zAsDepth;
        f32 depth;
    };
    // Depth is the emitter's z (or its own depth) moved by the priority.
    const Case cases[] = {{"3D, z as depth", 0, 1, 3.5f}, {"3D, own depth", 0, 0, 7.5f}, {"2D", 1, 1, 3.5f}};
    for (const Case& c : cases)
    {
        lists().reset();
        QAN_ParticleGenerator gen;
        live(gen, 3);
        gen.m_params.m_is2d = c.is2d;
        gen.m_params.m_useZAsDepth = c.zAsDepth;
        gen.m_params.m_pos = Vec3d(1.0f, 2.0f, 3.0f);
        gen.m_params.m_depth = 7.0f;
        gen.m_params.m_renderPrio = 0.5f;
        // Five to show, three alive: the three are written.
        gen.m_particlesCountVtxToDisplay = 5;
        // Caps the five asked for at three quads, hence 3 * 4 = 12 vertices and 3 * 6 = 18
        // indices, two triangles per quad.
        gen.m_maxParticlesNeed = 3;
        ASSERT_EQ(gen.drawParticles(nullptr, views, 0), 1) << c.name;
        EXPECT_EQ(gen.m_mesh.m_vtxBuffer->m_nVertex, 12u) << c.name;
        EXPECT_EQ(gen.m_mesh.getMeshElement(0).m_count, 18u) << c.name;
        GFX_Zlist<GFXPrimitive>& list =
                c.is2d ? lists().m_render2D[GFX_ZlistManager::layerFromDepth(c.depth)] : lists().m_renderZlist;
        ASSERT_EQ(list.getNumberEntry(), 1u) << c.name;
        // The entry points at the mesh inside the generator, so it is valid only while that
        // generator lives.
        EXPECT_EQ(list.getNodeAt(0).m_primitive, &gen.m_mesh) << c.name;
        EXPECT_FLOAT_EQ(list.getNodeAt(0).m_depth, c.depth) << c.name;
        if (c.is2d)
        {
            EXPECT_EQ(lists().m_renderZlist.getNumberEntry(), 0u) << c.name;
        }
    }
}

TEST_F(ParticleDraw, MeshCarriesTheFadedColourAndTheEmitterBox)
{
    QAN_ParticleGenerator gen;
    live(gen, 1);
    gen.m_params.m_dieFadeTime = 1.0f;
    gen.m_FrameDieCount = 30;
    gen.m_alpha = 0.8f;
    gen.m_params.m_bounding = AABB(Vec2d(-1.0f, -2.0f), Vec2d(3.0f, 4.0f));
    ASSERT_EQ(gen.drawParticles(nullptr, views, 0), 1);
    EXPECT_FLOAT_EQ(gen.m_mesh.getCommonParam().m_colorFactor.m_a, 0.4f);
    // The single particle of size 1 at the origin reaches nowhere near (3, 4), so the box comes
    // from the emitter's bounds and not from the particles.
    EXPECT_EQ(gen.m_mesh.getCommonParam().m_BV.getMax(), Vec2d(3.0f, 4.0f));
    // Into a target: drawn at once, nothing listed.
    lists().reset();
    // Ends the countdown, so the second draw is not a dying one. The log is cleared next, so that
    // only this draw is counted.
    gen.m_FrameDieCount = 0xFFFFFFFFu;
    gfx.m_log.clear();
    EXPECT_EQ(gen.drawParticles(nullptr, views, 1), 1);
    EXPECT_EQ(lists().m_renderZlist.getNumberEntry(), 0u);
    EXPECT_EQ(std::count(gfx.m_log.begin(), gfx.m_log.end(), "drawMesh"), 1);
}

// Capturing happens whether or not the impostor is shown: both passes draw the mesh twice into the
// target, and only the second also lists the quad. The two flags go into the template, so they are
// set before live().
TEST_F(ParticleDraw, ImpostorCapturesIntoItsTargetAndShowsOnlyWhenAsked)
{
    for (bbool show : {bbool(0), bbool(1)})
    {
        lists().reset();
        QAN_ParticleGenerator gen;
        tpl.m_params.m_useImpostor = 1;
        tpl.m_params.m_showImpostorRender = show;
        live(gen, 2);
        // A box 4 wide and 2 high, which is the size the quad must take; with the emitter at x =
        // 10 its position is 10 + 4 / 2 = 12.
        gen.m_params.m_bounding = AABB(Vec2d(-1.0f, -1.0f), Vec2d(3.0f, 1.0f));
        gen.m_params.m_pos = Vec3d(10.0f, 0.0f, 2.0f);
        gfx.m_log.clear();
        EXPECT_EQ(gen.render(nullptr, views), 1);
        ASSERT_NE(gen.m_renderTargetImpostor, nullptr);
        EXPECT_EQ(gen.m_renderTargetImpostor->getWidth(), 128u);
        EXPECT_EQ(gen.m_impostorMaterial.getTexture(TEXSET_ID_DIFFUSE), gen.m_renderTargetImpostor->m_Texture);
        // The colour pass and the alpha pass.
        EXPECT_EQ(std::count(gfx.m_log.begin(), gfx.m_log.end(), "drawMesh"), 2);
        ASSERT_EQ(lists().m_renderZlist.getNumberEntry(), u32(show));
        if (show)
        {
            EXPECT_EQ(lists().m_renderZlist.getNodeAt(0).m_primitive, &gen.m_3dQuad);
            // Half the captured width to the right of the emitter.
            EXPECT_FLOAT_EQ(gen.m_3dQuad.m_pos.m_x, 12.0f);
            EXPECT_EQ(gen.m_3dQuad.m_size, Vec2d(4.0f, 2.0f));
        }
    }
    tpl.m_params.m_useImpostor = 0;
    tpl.m_params.m_showImpostorRender = 0;
}
