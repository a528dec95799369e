/*
 * Tests the particle generator from its random numbers up to pre-warmed emission. Random draws
 * come from one state shared by all generators, so tests set it, or save it and replay the same
 * draws to work out the expected value. ParticleFixture supplies the device, the scheduler and a
 * template; a test edits the template, has init copy it into a generator, then emits by hand,
 * through update or through spawnAtTime. The pool tests use the static slots instead and end by
 * freeing them.
 */
#include "engine/display/particle/ParticuleGenerator.h"

#include "../MeshGFXAdapter.h"
#include "core/Log.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Misc/BezierBranchCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace QAN;

namespace ParticleGeneratorTestSupport
{

// 2^31 - 1, a prime. It is held in 64 bits so that the product of two residues, below 2^62, cannot
// overflow.
constexpr u64 Modulus = 2147483647u;

// The state that the next draw turns into `next`: multiplies by the inverse
// of 16807 modulo 2^31 - 1.
s32 stateBefore(u32 next)
{
    // For a prime modulus m, a^(m-2) is the inverse of a. The loop raises 16807 to that power by
    // squaring, multiplying in the current square wherever the exponent has a set bit.
    u64 inverse = 1;
    u64 base = 16807;
    for (u64 e = Modulus - 2; e; e >>= 1)
    {
        if (e & 1)
            inverse = inverse * base % Modulus;
        base = base * base % Modulus;
    }
    return s32(u64(next) * inverse % Modulus);
}

// Sets the shared state so that the next unit draw is about `u`.
void nextDrawIs(f32 u)
{
    // Scales u to the 31-bit range, so 0.5 asks for a next state of 1073741824. Keep u well inside
    // 0 to 1: a u of 0 would give state 0, which multiplication never leaves.
    QAN_ParticleGenerator::setRandomState(stateBefore(u32(f64(u) * 2147483648.0)));
}

// Inner control points at one and two thirds make the cubic run at constant speed, so the
// parameter is proportional to the distance along the edge.
BezierEdge4<Vec3d> straightEdge(const Vec3d& from, const Vec3d& to)
{
    BezierEdge4<Vec3d> edge;
    const Vec3d step = (to - from) * (1.0f / 3.0f);
    edge.m_bezier = Bezier4<Vec3d>(from, from + step, from + step * 2.0f, to);
    return edge;
}

// A generator with particle storage: the device, the scheduler its update
// jobs go through and the frame time the pre-warm reads.
class ParticleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scheduler::initSingleton();
        // Pre-warm tests overwrite this global frame time, so it is saved here and put back in
        // TearDown.
        savedLoopDT = Singletons::get()->m_loopDT;
        // A fixed start makes the random tests repeat exactly, whichever tests ran before.
        QAN_ParticleGenerator::setRandomState(12345);
        tpl.m_params.setNumberPhase(1);
    }
    void TearDown() override
    {
        // Generators local to a test body are already destroyed when this runs, so they do not
        // outlive the scheduler.
        Singletons::get()->m_loopDT = savedLoopDT;
        Scheduler::destroySingleton();
    }
    // A point emitter of `n` particles, one long phase, emitting at once.
    void setUpEmitter(QAN_ParticleGenerator& gen, u32 n)
    {
        // This writes into the fixture's template, whose other fields keep what the test set
        // earlier, even for a second generator in the same test. Template changes must come before
        // this call, because init copies them.
        tpl.m_params.m_maxParticles = n;
        tpl.m_params.m_phaseList[0].m_phaseTime = 10.0f;
        gen.init(&tpl);
    }
    // One emission computation `dt` after the previous one, then its particles.
    u32 emitAfter(QAN_ParticleGenerator& gen, f32 dt)
    {
        // The clock is moved by hand because update is not called; no particle ages or dies
        // between the two counts.
        gen.m_currentTime += dt;
        const u32 n = gen.computeParticleToEmitCount(dt, 0);
        const u32 before = gen.m_activeParticlesCount;
        gen.emitParticles(n);
        // The computed count must already respect the free slots and caps, so that emission
        // delivers exactly that many.
        EXPECT_EQ(gen.m_activeParticlesCount, before + n);
        return n;
    }

    DisplayTest::MeshGFXAdapter gfx;
    QAN_ParticleGenerator_Template tpl;
    f32 savedLoopDT = 0.0f;
};

} // namespace ParticleGeneratorTestSupport

using namespace ParticleGeneratorTestSupport;

// ---------------------------------------------------------------- random numbers

TEST(ParticleRandom, DrawsFollowTheMinimalStandardGenerator)
{
    // Valid states run from 1 to 2147483646, and both ends are tried.
    for (s32 start : {1, 42, 16807, 2147483646})
    {
        QAN_ParticleGenerator::setRandomState(start);
        // The standard fixes this engine as x * 16807 mod 2^31 - 1, which makes it an independent
        // reference.
        std::minstd_rand0 reference(static_cast<u32>(start));
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(QAN_ParticleGenerator::randomNext(), reference()) << "from " << start << " draw " << i;
    }
}

TEST(ParticleRandom, SeedIsFifteenBitsOfTheGlobalSeedAndNeverZero)
{
    struct Case
    {
        u32 seed;
        s32 state;
    };
    // The product wraps at 32 bits and the mask keeps 15 bits of the upper half. Seed 1 gives
    // 0x15A4E36 >> 16 = 0x15A, or 346. Seed 0xFFFFFFFF gives 0xFEA5 before the mask and 0x7EA5
    // after it.
    const Case cases[] = {
            {0, 0}, // (0 x 0x15A4E35 + 1) >> 16 is 0: a zero state would stick
            {1, s32(((0x15A4E35u + 1u) >> 16) & 0x7FFF)},
            {0xFFFFFFFFu, s32(((0xFFFFFFFFu * 0x15A4E35u + 1u) >> 16) & 0x7FFF)},
            {123456789u, s32(((123456789u * 0x15A4E35u + 1u) >> 16) & 0x7FFF)},
    };
    for (const Case& c : cases)
    {
        QAN_ParticleGenerator::seedRandom(c.seed);
        // A computed state of 0 is replaced by 1, as the first case requires.
        EXPECT_EQ(QAN_ParticleGenerator::getRandomState(), c.state != 0 ? c.state : 1) << c.seed;
    }
}

TEST(ParticleRandom, PolynomialAtanStaysCloseInEveryQuadrant)
{
    // The sweep stops short of pi at both ends, since the angle jumps between pi and -pi there and
    // a tiny error would look like a full turn.
    for (f32 a = -3.1f; a < 3.14f; a += 0.05f)
    {
        // Radius 2 rather than 1 shows that the result depends on the ratio of y to x and not on
        // their length.
        const f32 y = 2.0f * std::sin(a);
        const f32 x = 2.0f * std::cos(a);
        EXPECT_NEAR(QAN_ParticleGenerator::atan2Poly(y, x), std::atan2(y, x), 2e-4f) << a;
    }
    // With x at 0 the ratio y / x does not exist, so the vertical directions need an exact answer
    // of their own.
    EXPECT_FLOAT_EQ(QAN_ParticleGenerator::atan2Poly(1.0f, 0.0f), MTH_PIBY2);
    EXPECT_FLOAT_EQ(QAN_ParticleGenerator::atan2Poly(-1.0f, 0.0f), -MTH_PIBY2);
}

// ---------------------------------------------------------------- pool

TEST(ParticleGeneratorPool, SlotsAreTakenFromTheTopAndReleasedThreeFlushesLater)
{
    // The pool is static, so the test builds it here and must free it at the end.
    QAN_ParticleGenerator::initPool();
    int index = 0;
    QAN_ParticleGenerator* first = QAN_ParticleGenerator::getGenerator(index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 511);
    std::set<QAN_ParticleGenerator*> taken = {first};
    for (int i = 1; i < 512; ++i)
    {
        // Starts at -2, which is neither a slot nor the -1 of a failed request, so an index left
        // unwritten would show.
        int slot = -2;
        QAN_ParticleGenerator* gen = QAN_ParticleGenerator::getGenerator(slot);
        ASSERT_NE(gen, nullptr);
        // Slots are handed out downwards: 511 went first, so i = 1 gives 510 and i = 511 gives 0.
        EXPECT_EQ(slot, 511 - i);
        taken.insert(gen);
    }
    // A set drops duplicates, so 512 members prove that no generator was handed out twice.
    EXPECT_EQ(taken.size(), 512u);
    int none = 0;
    EXPECT_EQ(QAN_ParticleGenerator::getGenerator(none), nullptr);
    EXPECT_EQ(none, -1);

    // Released in frame N: waiting through two flushes, destroyed in the
    // third and only then handed out again.
    QAN_ParticleGenerator::freeGenerator(first, 511);
    // A second release, a wrong generator for the slot and a generator that
    // is not in the pool are all ignored.
    QAN_ParticleGenerator::freeGenerator(first, 511);
    QAN_ParticleGenerator::freeGenerator(first, -1);
    QAN_ParticleGenerator::freeGenerator(first, 0);
    QAN_ParticleGenerator stranger;
    QAN_ParticleGenerator::freeGenerator(&stranger, -1);
    // Still 3, so the repeated releases did not restart or shorten the wait.
    EXPECT_EQ(QAN_ParticleGenerator::getPoolEntry(511).m_unavailableCounter, 3u);
    for (u32 flush = 1; flush <= 2; ++flush)
    {
        QAN_ParticleGenerator::FlushGenerators();
        // The counter goes 3, 2, 1 while the generator stays in its slot. The pool is otherwise
        // full, so a request still fails during the wait.
        EXPECT_EQ(QAN_ParticleGenerator::getPoolEntry(511).m_unavailableCounter, 3u - flush);
        EXPECT_EQ(QAN_ParticleGenerator::getPoolEntry(511).m_gen, first);
        EXPECT_EQ(QAN_ParticleGenerator::getGenerator(none), nullptr);
    }
    QAN_ParticleGenerator::FlushGenerators();
    EXPECT_EQ(QAN_ParticleGenerator::getPoolEntry(511).m_gen, nullptr);
    EXPECT_EQ(QAN_ParticleGenerator::getPoolEntry(511).m_unavailableCounter, 0u);
    int again = 0;
    // Slot 511 is the one empty slot, so the request has to return that index.
    EXPECT_NE(QAN_ParticleGenerator::getGenerator(again), nullptr);
    EXPECT_EQ(again, 511);

    // Shutdown ends with released and unreleased generators alike.
    QAN_ParticleGenerator::freeGenerator(QAN_ParticleGenerator::getPoolEntry(7).m_gen, -1);
    QAN_ParticleGenerator::freePool();
    EXPECT_EQ(QAN_ParticleGenerator::getFreeGeneratorCount(), 0u);
}

// ---------------------------------------------------------------- life cycle

TEST_F(ParticleFixture, ParticleCountIsClampedAndSlotsComeBackFromZero)
{
    QAN_ParticleGenerator gen;
    struct Case
    {
        u32 asked;
        u32 allocated;
    };
    // Requests are held within 1 to 500, so asking for none still allocates one. The same
    // generator is resized each time, which also covers shrinking from 500 to 37.
    for (const Case& c : {Case{0, 1}, Case{1000, 500}, Case{37, 37}})
    {
        gen.setMaxParticles(c.asked);
        EXPECT_EQ(gen.m_maxParticlesNeed, c.allocated);
        EXPECT_EQ(gen.m_params.m_maxParticles, c.allocated);
        // Each particle takes four vertices, so 37 particles need 148.
        EXPECT_EQ(gen.m_particlesCountVtx, 4 * c.allocated);
        ASSERT_NE(gen.m_mesh.m_vtxBuffer, nullptr);
        EXPECT_EQ(gen.m_mesh.m_vtxBuffer->m_nVertex, 4 * c.allocated);
        ASSERT_EQ(gen.m_mesh.getNbMeshElement(), 1u);
        EXPECT_NE(gen.m_mesh.getMeshElement(0).m_indexBuffer, nullptr);
    }
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(gen.getParticleIndex(gen.allocateParticle()), i);
    // Without the free list being rebuilt, the next three allocations would continue at 3, 4 and
    // 5.
    gen.reInit();
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(gen.getParticleIndex(gen.allocateParticle()), i);
}

TEST(ParticleGenerator, WithoutADeviceTheGeneratorHasNoParticles)
{
    // This is a plain TEST without the fixture, and it holds only while no earlier test has left a
    // device behind.
    ASSERT_EQ(GFXAdapter::getptr(), nullptr);
    QAN_ParticleGenerator gen;
    gen.setMaxParticles(10);
    // Asking for 10 leaves the count at 0 along with the missing array, so loops bounded by the
    // count touch nothing.
    EXPECT_EQ(gen.m_maxParticlesNeed, 0u);
    EXPECT_EQ(gen.m_pParticleArrayIndex, nullptr);
}

TEST_F(ParticleFixture, StopEmptiesAtTheNextUpdateStopGenerationLetsParticlesLive)
{
    for (bool hardStop : {true, false})
    {
        QAN_ParticleGenerator gen;
        setUpEmitter(gen, 20);
        gen.emitParticles(5);
        ASSERT_EQ(gen.m_activeParticlesCount, 5u);
        // A fade time of -1 means that no countdown starts, which is why the frame counter is
        // still 0xFFFFFFFF below.
        ASSERT_EQ(gen.m_params.m_dieFadeTime, -1.0f);
        if (hardStop)
            gen.stop();
        else
            gen.stopGeneration();
        // Both calls end generation at once; what happens to the living particles shows after the
        // next update.
        EXPECT_EQ(gen.m_generationStarted, 0);
        // One frame is far shorter than the 10 second phase, so particles that vanish here were
        // removed by stop and did not die of age.
        gen.update(1.0f / 60.0f, 0);
        EXPECT_EQ(gen.m_activeParticlesCount, hardStop ? 0u : 5u) << hardStop;
        EXPECT_EQ(gen.m_FrameDieCount, 0xFFFFFFFFu);
    }
    // With a fade time the countdown is 60 frames a second.
    QAN_ParticleGenerator gen;
    setUpEmitter(gen, 4);
    gen.m_params.m_dieFadeTime = 0.5f;
    gen.stopGeneration();
    // 0.5 s * 60 frames = 30.
    EXPECT_EQ(gen.m_FrameDieCount, 30u);
}

TEST_F(ParticleFixture, InitCopiesCookedFieldsAndKeepsRunTimeOnes)
{
    tpl.m_params.m_velNorm = 7.0f;
    // The stored count disagrees on purpose with the two-entry list below; init must take the size
    // of the list.
    tpl.m_params.m_nbPhase = 3;
    tpl.m_params.m_phaseList.resize(2);
    // The position and the lifetime multiplier belong to the running generator: the template's 100
    // must not replace (1, 2, 3), and the 9 must not arrive.
    tpl.m_params.m_pos = Vec3d(100.0f, 0.0f, 0.0f);
    tpl.m_params.m_lifeTimeMultiplier = 9.0f;
    QAN_ParticleGenerator gen;
    gen.m_params.m_pos = Vec3d(1.0f, 2.0f, 3.0f);
    gen.m_params.m_is2d = 1;
    gen.init(&tpl);
    EXPECT_EQ(gen.m_params.m_velNorm, 7.0f);
    EXPECT_EQ(gen.m_params.m_nbPhase, 2u);
    EXPECT_EQ(gen.m_params.m_pos, Vec3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(gen.m_params.m_is2d, 1);
    EXPECT_EQ(gen.m_params.m_lifeTimeMultiplier, 1.0f);
    // Two phases of the default 1 second each.
    EXPECT_EQ(gen.m_maxParLiveTimeFromPhases, 2.0f);

    struct Case
    {
        UVMODE mode;
        u32 flags;
    };
    const Case cases[] = {{UV_Default, 0},
                          {UV_FlipX, UVF_FlipX},
                          {UV_FlipY, UVF_FlipY},
                          {UV_FlipXY, UVF_FlipX | UVF_FlipY},
                          {UV_FlipXtoDirX, UVF_FlipXtoDirX},
                          {UV_FlipYtoDirY, UVF_FlipYtoDirY},
                          {UV_FlipXYtoDirXY, UVF_FlipXtoDirX | UVF_FlipYtoDirY}};
    for (const Case& c : cases)
    {
        tpl.m_params.m_UVmodeDeprecated = c.mode;
        gen.initTemplate(&tpl);
        EXPECT_EQ(gen.m_params.m_UVmodeFlag, c.flags) << c.mode;
    }
    // Flags given in the data win over the old mode.
    tpl.m_params.m_UVmodeFlag = UVF_FlipYRandom;
    // The loop left UV_FlipXYtoDirXY in the template, so the old mode and the new flags are both
    // present here.
    gen.initTemplate(&tpl);
    EXPECT_EQ(gen.m_params.m_UVmodeFlag, u32(UVF_FlipYRandom));
}

// ---------------------------------------------------------------- emission count

TEST_F(ParticleFixture, EmissionCountFollowsThePeriodAndKeepsTheFraction)
{
    QAN_ParticleGenerator gen;
    tpl.m_params.m_emitBatchCount = 3;
    setUpEmitter(gen, 100);
    // Equal non-zero times stand for an emitter that is already running, so the elapsed time is
    // just the dt passed below.
    gen.m_lastUpdateTime = gen.m_currentTime = 1.0f;
    // The period is 0.05 s: 0.1 s holds two periods, and two batches of 3 make 6.
    EXPECT_EQ(emitAfter(gen, 0.1f), 6u);
    // 0.07 / 0.05 is 1.4 periods: one batch goes out and 0.4 is carried over.
    EXPECT_EQ(emitAfter(gen, 0.07f), 3u);
    EXPECT_NEAR(gen.m_particlesToEmitExact, 0.4f, 1e-4f);
    // The kept fraction counts: 0.4 + 0.6 is one more period.
    EXPECT_EQ(emitAfter(gen, 0.03f), 3u);
}

TEST_F(ParticleFixture, AllAtOnceAndForcedStartEmitOnTheFirstUpdate)
{
    for (bool allAtOnce : {true, false})
    {
        QAN_ParticleGenerator gen;
        // m_freq is the time between batches. Ten seconds is far longer than a frame, so whatever
        // appears comes from the start rule.
        tpl.m_params.m_freq = 10.0f;
        tpl.m_params.m_emitBatchCountAAO = 4;
        tpl.m_params.m_emitBatchCount = 2;
        tpl.m_params.m_genEmitMode = allAtOnce ? PARGEN_EMITMODE_ALLATONCE : PARGEN_EMITMODE_OVERTIME;
        tpl.m_params.m_ForceEmitAtStart = allAtOnce ? 0 : 1;
        setUpEmitter(gen, 50);
        // The two modes read different batch fields, 4 and 2, so using the wrong one would show.
        EXPECT_EQ(emitAfter(gen, 1.0f / 60.0f), allAtOnce ? 4u : 2u);
        // The start rule applies once; the second frame waits for the period like any other.
        EXPECT_EQ(emitAfter(gen, 1.0f / 60.0f), 0u);
    }
}

TEST_F(ParticleFixture, CountAndClampCapEmission)
{
    {
        QAN_ParticleGenerator gen;
        tpl.m_params.m_emitParticlesCount = 10;
        tpl.m_params.m_emitBatchCount = 3;
        setUpEmitter(gen, 100);
        gen.m_lastUpdateTime = gen.m_currentTime = 1.0f;
        // One period passes per frame, so 20 frames would give 60 particles uncapped. Batches of
        // 3, 3, 3 and 1 reach the limit of 10, the last one cut short.
        for (int frame = 0; frame < 20; ++frame)
            emitAfter(gen, 0.05f);
        EXPECT_EQ(gen.m_totalParticlesGenerated, 10u);
        // The count lowered below what is out already stops emission and
        // does not lift the caps.
        gen.m_params.m_emitParticlesCount = 4;
        gen.m_maxParticulesClamp = 0;
        // Ten periods have passed, but 10 particles are out against a limit of 4. Unsigned, 4 - 10
        // would wrap to a huge allowance, so this case must come out as 0.
        EXPECT_EQ(emitAfter(gen, 0.5f), 0u);
    }
    QAN_ParticleGenerator gen;
    // All bits set means no limit on the total. The template still holds the 10 from above, so it
    // has to be overwritten for the clamp to act alone.
    tpl.m_params.m_emitParticlesCount = 0xFFFFFFFFu;
    setUpEmitter(gen, 100);
    gen.m_maxParticulesClamp = 3;
    gen.m_lastUpdateTime = gen.m_currentTime = 1.0f;
    for (int frame = 0; frame < 10; ++frame)
    {
        // Half a second asks for 10 batches, far more than the clamp of 3 lets through.
        emitAfter(gen, 0.5f);
        EXPECT_LE(gen.m_activeParticlesCount, 3u);
        // A death every other frame makes room for exactly one more.
        if (frame % 2 == 0)
            for (u32 i = 0; i < gen.m_maxParticlesNeed; ++i)
                if (gen.m_pParticleArrayIndex[i].isAlive())
                {
                    gen.deallocateParticle(gen.m_pParticleArrayIndex + i);
                    // Freeing the slot is paired with lowering the count here, since the clamp is
                    // checked against the number of living particles.
                    --gen.m_activeParticlesCount;
                    break;
                }
    }
    // Frame 9 is odd, so nothing dies after its refill and the clamp is met exactly.
    EXPECT_EQ(gen.m_activeParticlesCount, 3u);
}

TEST_F(ParticleFixture, RandomAllAtOnceBatchStaysWithinItsBounds)
{
    struct Case
    {
        // A span of max - batch + 1 is 0 for {4, 3} and wraps when unsigned for {4, 0}; neither
        // may reach a modulo. For {2, 9} it is 8, giving 2 to 9.
        u32 batch;
        u32 max;
        u32 lo;
        u32 hi;
    };
    // A maximum one below the batch (or lower) adds nothing.
    for (const Case& c : {Case{4, 3, 4, 4}, Case{4, 0, 4, 4}, Case{4, 4, 4, 4}, Case{2, 9, 2, 9}})
        for (int run = 0; run < 20; ++run)
        {
            QAN_ParticleGenerator gen;
            tpl.m_params.m_genEmitMode = PARGEN_EMITMODE_ALLATONCE;
            tpl.m_params.m_emitBatchCountAAO = c.batch;
            tpl.m_params.m_emitBatchCountAAOMax = c.max;
            // A long period and a short step leave the opening batch as the sole source of
            // particles. The random state carries on between runs, so the draws differ.
            tpl.m_params.m_freq = 10.0f;
            setUpEmitter(gen, 100);
            const u32 n = emitAfter(gen, 0.01f);
            EXPECT_GE(n, c.lo);
            EXPECT_LE(n, c.hi);
        }
}

// ---------------------------------------------------------------- new particles

TEST_F(ParticleFixture, CircleSplitsTurnThroughTheirDirections)
{
    struct Case
    {
        // With 4 the directions are stepped through in order; 1 and 90 both fall back to a random
        // angle.
        u32 split;
        bool useSplits;
    };
    for (const Case& c : {Case{4, true}, Case{1, false}, Case{90, false}})
    {
        QAN_ParticleGenerator gen;
        tpl.m_params.m_genGenType = PARGEN_GEN_CIRCLE;
        tpl.m_params.m_nSplit = c.split;
        tpl.m_params.m_velocityVar = 0.0f;
        setUpEmitter(gen, 50);
        for (int i = 0; i < 6; ++i)
        {
            // Saved so that the emission's draws can be repeated below.
            const s32 before = QAN_ParticleGenerator::getRandomState();
            gen.emitParticles(1);
            const QAN_Particle& p = gen.m_pParticleArrayIndex[i];
            // The emitter sits at the origin, so the angle of the position is the direction
            // chosen.
            const f32 angle = std::atan2(p.m_pos.m_y, p.m_pos.m_x);
            if (c.useSplits)
            {
                // pi, pi/2, 0, -pi/2, then round again.
                const f32 expected = MTH_PI - f32(i % 4) * MTH_PIBY2;
                // remainder folds the difference into -pi to pi, so an angle read as -pi still
                // matches an expected pi.
                EXPECT_NEAR(std::remainder(angle - expected, 2.0f * MTH_PI), 0.0f, 1e-4f) << i;
            }
            else
            {
                // The speed's draw, then the angle between the range's ends.
                QAN_ParticleGenerator::setRandomState(before);
                // The speed takes a draw even though its variation is 0. Adding, dropping or
                // reordering draws in emission would break this replay.
                QAN_ParticleGenerator::randomNext();
                const f32 expected = QAN_ParticleGenerator::randomRange(-MTH_PI, MTH_PI);
                EXPECT_NEAR(std::remainder(angle - expected, 2.0f * MTH_PI), 0.0f, 1e-4f) << c.split << " " << i;
            }
        }
    }
}

TEST_F(ParticleFixture, PhaseColourDrawKeepsItsEnds)
{
    QAN_ParticleGenerator gen;
    setUpEmitter(gen, 4);
    ParPhase phase;
    phase.m_colorMin = Color(1.0f, 0.0f, 0.0f, 0.0f);
    phase.m_colorMax = Color(1.0f, 1.0f, 0.5f, 0.25f);
    struct Case
    {
        f32 draw;
        // Color's first component ends up in the lowest byte and the other three follow from the
        // top. The maximum (1, 1, 0.5, 0.25) packs to FF 80 40 FF. Halfway, 0.5, 0.25 and 0.125
        // become 80, 40 and 20, each rounded to the nearest.
        u32 colour;
    };
    const Case cases[] = {
            {0.985f, 0xFF8040FFu}, // at or above 0.98: the maximum
            {0.015f, 0x000000FFu}, // at or below 0.02: the minimum
            {0.5f, 0x804020FFu},
    };
    for (const Case& c : cases)
    {
        // The draw uses up the state, so it is set again for each case.
        nextDrawIs(c.draw);
        EXPECT_EQ(gen.m_params.phaseColor(phase, &gen), c.colour) << c.draw;
    }
}

TEST_F(ParticleFixture, RandomUVFrameIsDrawnWithinEitherOrder)
{
    struct Case
    {
        s32 start;
        s32 end;
    };
    // A reversed pair must work like an ordered one. For {5, 4}, end - start + 1 is 0, so a span
    // taken without sorting the ends would be empty.
    for (const Case& c : {Case{2, 5}, Case{5, 2}, Case{5, 4}, Case{3, 3}})
    {
        QAN_ParticleGenerator gen;
        tpl.m_useUVRandom = 1;
        tpl.m_startAnimIndex = c.start;
        tpl.m_endAnimIndex = c.end;
        setUpEmitter(gen, 40);
        gen.emitParticles(40);
        std::set<s32> seen;
        for (u32 i = 0; i < 40; ++i)
        {
            const s32 frame = gen.m_pParticleArrayIndex[i].m_indexUV;
            EXPECT_GE(frame, std::min(c.start, c.end));
            EXPECT_LE(frame, std::max(c.start, c.end));
            seen.insert(frame);
        }
        // Both ends are included: {2, 5} must show 4 different frames. Forty draws are enough to
        // meet each one from the fixed seed.
        EXPECT_EQ(seen.size(), size_t(std::abs(c.end - c.start) + 1)) << c.start << " " << c.end;
    }
}

TEST_F(ParticleFixture, OrientedRectangleParticleFacesItsEmissionAngle)
{
    QAN_ParticleGenerator gen;
    tpl.m_params.m_genGenType = PARGEN_GEN_RECTANGLE;
    tpl.m_params.m_orientDir = 1;
    tpl.m_params.m_initAngle = Angle(0.25f);
    tpl.m_params.m_genAngMin = Angle(-1.0f);
    tpl.m_params.m_genAngMax = Angle(1.0f);
    setUpEmitter(gen, 4);
    const s32 before = QAN_ParticleGenerator::getRandomState();
    gen.emitParticles(1);
    // Rewinds to the state before the emission to find the angle it drew.
    QAN_ParticleGenerator::setRandomState(before);
    QAN_ParticleGenerator::randomNext(); // the speed's spread
    const f32 emission = QAN_ParticleGenerator::randomRange(-1.0f, 1.0f);
    // The starting angle and the emission angle add up, so a draw of 0.5 would give 0.75.
    EXPECT_NEAR(gen.m_pParticleArrayIndex[0].m_angle.m_value, 0.25f + emission, 2e-4f);
    EXPECT_TRUE(gen.m_pParticleArrayIndex[0].hasFlag(PAR_F_ORIENTDIR));
}

TEST_F(ParticleFixture, BezierShapeWithoutEdgesActsAsAPoint)
{
    BezierBranchCore core;
    QAN_ParticleGenerator gen;
    tpl.m_params.m_genGenType = PARGEN_GEN_BEZIER;
    tpl.m_params.m_randomizeDirection = 0;
    setUpEmitter(gen, 4);
    // Set on the generator because init does not take the position from the template.
    gen.m_params.m_pos = Vec3d(3.0f, 4.0f, 0.0f);
    gen.setBezierBranchCore(&core);
    // The core is set, yet with no edges it counts as unusable, and emission falls back to the
    // emitter's position.
    EXPECT_EQ(gen.getUsableBezierCore(), nullptr);
    gen.emitParticles(1);
    EXPECT_EQ(gen.m_pParticleArrayIndex[0].m_pos, Vec3d(3.0f, 4.0f, 0.0f));
}

// ---------------------------------------------------------------- pre-warm

TEST_F(ParticleFixture, PrewarmSpreadsBatchesOverTheWarmTime)
{
    QAN_ParticleGenerator gen;
    // The frame time equals the emission period, so each simulated step is worth one batch.
    Singletons::get()->m_loopDT = 1.0f / 30.0f;
    tpl.m_params.m_freq = 1.0f / 30.0f;
    tpl.m_params.m_emitBatchCount = 2;
    setUpEmitter(gen, 10);
    gen.spawnAtTime(1.0f);
    ASSERT_EQ(gen.m_activeParticlesCount, 10u);
    EXPECT_NEAR(gen.m_currentTime, 1.0f, 1e-6f);
    for (u32 i = 0; i < 10; ++i)
    {
        const QAN_Particle& p = gen.m_pParticleArrayIndex[i];
        // Ten particles in batches of 2 make 5 batches over 1 second, 0.2 s apart. The integer
        // division i / 2 gives both members of a batch the same age: 1.0, 1.0, 0.8, 0.8 and so on
        // down to 0.2.
        EXPECT_NEAR(gen.m_currentTime - p.m_birthTime, 1.0f - 0.2f * f32(i / 2), 1e-5f) << i;
        EXPECT_NEAR(p.m_initTime, p.m_birthTime, 1e-6f);
        EXPECT_NEAR(p.m_phaselifeTime, 10.0f, 1e-6f);
    }
}

TEST_F(ParticleFixture, PrewarmAlongACurve)
{
    BezierBranchCore core;
    core.m_curve.m_edges.push_back(straightEdge(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(1.0f, 0.0f, 0.0f)));
    // The edges have to be built before the total length or positions along the curve can be read.
    core.m_curve.buildEdges(8);
    ASSERT_NEAR(core.m_curve.getTotalLength(), 1.0f, 1e-4f);
    Singletons::get()->m_loopDT = 1.0f / 30.0f;
    tpl.m_params.m_freq = 1.0f / 30.0f;
    tpl.m_params.m_randomizeDirection = 0;
    tpl.m_params.m_velNorm = 2.0f;
    tpl.m_params.m_velocityVar = 0.0f;
    {
        // A curve shorter than the density gets no particle.
        QAN_ParticleGenerator gen;
        // The curve is 1 long, and 1 / 5 of a particle rounds down to none.
        tpl.m_params.m_genBezierDensity = 5.0f;
        setUpEmitter(gen, 10);
        gen.setBezierBranchCore(&core);
        gen.spawnAtTime(1.0f);
        EXPECT_EQ(gen.m_activeParticlesCount, 0u);
    }
    // Carried beyond the curve's end, a particle goes straight on along the
    // end tangent at its speed.
    QAN_ParticleGenerator gen;
    // A negative density turns the spacing rule off, so the batch count decides again. The
    // template still holds the 5 from the block above.
    tpl.m_params.m_genBezierDensity = -1.0f;
    tpl.m_params.m_emitBatchCount = 1;
    setUpEmitter(gen, 1);
    gen.m_params.m_vel = Vec3d(1.0f, 0.0f, 0.0f);
    gen.setBezierBranchCore(&core);
    gen.spawnAtTime(1.0f);
    ASSERT_EQ(gen.m_activeParticlesCount, 1u);
    const QAN_Particle& p = gen.m_pParticleArrayIndex[0];
    // One second at speed 2 covers 2 units. The curve uses up the first, and the second continues
    // from its end at x = 1 to x = 2.
    EXPECT_NEAR(p.m_pos.m_x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.m_pos.m_y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.m_vel.m_x, 2.0f, 1e-4f);
    // The stored distance keeps the full 2 and is not cut to the curve's length of 1.
    EXPECT_NEAR(p.m_bezierDist, 2.0f, 1e-4f);
}

TEST_F(ParticleFixture, PrewarmWithAllAtOnceMaximumBelowTheBatch)
{
    QAN_ParticleGenerator gen;
    tpl.m_params.m_genEmitMode = PARGEN_EMITMODE_ALLATONCE;
    tpl.m_params.m_emitBatchCountAAO = 3;
    // One below the batch makes max - batch + 1 equal 0, the same edge as in the live emission
    // test, here on the pre-warm path.
    tpl.m_params.m_emitBatchCountAAOMax = 2;
    tpl.m_params.m_initLifeTime = 0.5f;
    setUpEmitter(gen, 6);
    gen.spawnAtTime(0.5f);
    // Two full batches of 3 fill the 6 slots.
    EXPECT_EQ(gen.m_activeParticlesCount, 6u);
}
