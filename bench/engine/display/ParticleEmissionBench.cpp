// The particle random sequence against the standard library's generator of
// the same recurrence, and one 500-particle circle emission against a plain
// loop writing 500 particle records from the same number of draws.

#include "common/BenchTiming.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <cmath>
#include <random>
#include <vector>

using namespace QAN;

namespace
{

constexpr int DrawCount = 1000000;

void BM_ParkMillerDraws(benchmark::State& state)
{
    // The sum may wrap and its value is not used; it only gives the optimiser a reason to keep the
    // draws.
    u32 sink = 0;
    const double ours = qkbench::timed(state, [&] {
        // Set again in each round, so that each one makes the same million draws, from the same
        // seed as the reference below.
        QAN_ParticleGenerator::setRandomState(1);
        for (int i = 0; i < DrawCount; ++i)
            sink += QAN_ParticleGenerator::randomNext();
        benchmark::DoNotOptimize(sink);
    });
    std::minstd_rand0 reference(1);
    const double theirs = qkbench::secondsOf([&] {
        for (int i = 0; i < DrawCount; ++i)
            sink += u32(reference());
        benchmark::DoNotOptimize(sink);
    });
    // Seconds per round turned into nanoseconds per draw: a round of 2 ms over 1,000,000 draws is
    // 2 ns.
    state.counters["ns_per_draw"] = ours * 1e9 / DrawCount;
    state.counters["ratio_to_minstd_rand0"] = theirs > 0.0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_ParkMillerDraws)->Unit(benchmark::kMillisecond);

void BM_CircleEmission500(benchmark::State& state)
{
    DisplayTest::MeshGFXAdapter gfx;
    QAN_ParticleGenerator_Template tpl;
    tpl.m_params.setNumberPhase(2);
    // Equal to the burst requested in emit, so the cap leaves room for all 500 particles.
    tpl.m_params.m_maxParticles = 500;
    tpl.m_params.m_genGenType = PARGEN_GEN_CIRCLE;
    tpl.m_params.m_nSplit = 8;
    tpl.m_params.m_circleRadius = 2.0f;
    tpl.m_params.m_angleDelta = Angle(0.5f);
    tpl.m_params.m_phaseList[0].m_colorMin = Color(1.0f, 1.0f, 1.0f, 0.0f);
    QAN_ParticleGenerator gen;
    gen.init(&tpl);

    // One repeatable burst: the generator is reinitialised and the random state set to 7, so every
    // call consumes the same sequence. The draw count below relies on this.
    auto emit = [&] {
        gen.reInit();
        QAN_ParticleGenerator::setRandomState(7);
        gen.emitParticles(500);
        benchmark::ClobberMemory();
    };
    // The draws one emission takes, so the plain loop makes as many.
    emit();
    const s32 end = QAN_ParticleGenerator::getRandomState();
    QAN_ParticleGenerator::setRandomState(7);
    u32 draws = 0;
    // Replays the sequence from 7 until it reaches the state the emission ended in, counting the
    // steps. The limit of 100000 ends the search if that state does not turn up.
    while (QAN_ParticleGenerator::getRandomState() != end && draws < 100000)
    {
        QAN_ParticleGenerator::randomNext();
        ++draws;
    }

    const double emission = qkbench::timed(state, emit);
    std::vector<QAN_Particle> records(500);
    const double plain = qkbench::secondsOf([&] {
        for (int round = 0; round < 100; ++round)
        {
            QAN_ParticleGenerator::setRandomState(7);
            // Whole draws only: 3,250 draws would give 6 per particle and drop the remaining 250.
            // The array below also limits the count to 32.
            const u32 perParticle = draws / 500;
            for (QAN_Particle& p : records)
            {
                // Zeroed, so the fields computed from it are defined even when fewer than five
                // draws are made per particle.
                f32 values[32] = {};
                for (u32 d = 0; d < perParticle && d < 32; ++d)
                    values[d] = QAN_ParticleGenerator::randomUnit();
                const f32 a = values[1] * 6.2831853f;
                // Direction from the angle, distance from another draw: an angle of 0 and a draw
                // of 0.5 give (1, 0, 0).
                p.m_pos = Vec3d(std::cos(a), std::sin(a), 0.0f) * (2.0f * values[2]);
                p.m_vel = p.m_pos * values[0];
                p.m_angle = Angle(values[3]);
                // The factor is a little under 2^32, so a draw of 1.0 would still convert to a u32
                // without overflow.
                p.m_initColor = ColorInteger(u32(values[4] * 4294967000.0f));
                p.setAlive(true);
            }
            benchmark::ClobberMemory();
        }
    }) / 100.0;
    state.counters["draws_per_particle"] = f64(draws) / 500.0;
    state.counters["us_per_emission"] = emission * 1e6;
    state.counters["ratio_to_plain_loop"] = plain > 0.0 ? emission / plain : 0.0;
}
BENCHMARK(BM_CircleEmission500)->Unit(benchmark::kMicrosecond);

} // namespace
