// The per-frame particle path: a COMPLEX update of 50 generators of 200
// particles with size, alpha and colour curves against a plain Euler loop over
// as many particles and against the 16.67 ms frame; the quad fill of 500
// particles against a memcpy of its 500 x 96 bytes; the z-sort of 500 records
// against std::sort of their keys alone.

#include "common/BenchTiming.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scheduler/Scheduler.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace QAN;

namespace
{

constexpr f64 FrameSeconds = 1.0 / 60.0;

// Appends the given (time, value) points to the curve. The value goes into x, y and z alike, so
// the same helper serves the single-valued curves and the colour curve, which then comes out grey.
void addCurve(ParCurve& curve, std::initializer_list<std::pair<f32, f32>> points)
{
    for (const auto& [t, v] : points)
    {
        Spline::SplinePoint p;
        p.m_time = t;
        p.m_vp = Vec3d(v, v, v);
        curve.m_curve.m_points.push_back(p);
    }
}

// A loaded texture, a scheduler for the update jobs and a template that keeps
// `count` particles alive with curves on size, alpha and colour.
struct ParticleWorld
{
    // The scheduler and the texture class are set up before the texture is created, and the
    // material receives the texture last. The gfx and resources members already exist when this
    // body runs.
    explicit ParticleWorld(u32 count)
    {
        Scheduler::initSingleton();
        Texture::registerResourceClass();
        TextureDyn::TextureInfo info;
        info.m_width = 8;
        info.m_heigth = 8;
        texture = TextureDyn::createLoadedResource(info, Path("bench/spark"));
        ParticleGeneratorParameters& p = tpl.m_params;
        p.m_maxParticles = count;
        p.m_freq = 0.001f;
        p.m_emitBatchCount = 50;
        p.m_genGenType = PARGEN_GEN_CIRCLE;
        p.m_nSplit = 8;
        p.m_grav = Vec3d(0.0f, -4.0f, 0.0f);
        p.m_friction = 0.99f;
        p.setNumberPhase(2);
        p.m_phaseList[0].m_phaseTime = 50.0f;
        p.m_phaseList[1].m_phaseTime = 50.0f;
        // Minimum and maximum are the same colour, so this phase has no spread between them.
        p.m_phaseList[1].m_colorMin = p.m_phaseList[1].m_colorMax = Color(1.0f, 1.0f, 0.1f, 0.0f);
        addCurve(p.m_parSize, {{0.0f, 0.2f}, {0.5f, 1.0f}, {1.0f, 0.1f}});
        addCurve(p.m_parAlpha, {{0.0f, 1.0f}, {1.0f, 0.0f}});
        addCurve(p.m_parRGB, {{0.0f, 1.0f}, {1.0f, 0.3f}});
        material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(texture));
    }
    // Undoes the constructor: the material lets go of the texture before it is destroyed, the
    // creators are replaced by null, and the scheduler goes last. Generators made by full() were
    // given the address of tpl, so they must be gone by then; the benchmarks declare them after
    // the world for that reason.
    ~ParticleWorld()
    {
        material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID());
        TextureDyn::DestroyLoadedResource(texture);
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        Scheduler::destroySingleton();
    }
    // A generator filled to its cap.
    std::unique_ptr<QAN_ParticleGenerator> full()
    {
        auto gen = std::make_unique<QAN_ParticleGenerator>();
        gen->init(&tpl);
        gen->setMaterial(material);
        // Stops as soon as the cap is reached and gives up after 20 updates, so a template that
        // emits too slowly cannot hang the benchmark. The generator may then hold fewer than the
        // cap, so callers read its actual count.
        for (int i = 0; i < 20 && gen->m_activeParticlesCount < tpl.m_params.m_maxParticles; ++i)
            gen->update(FrameSeconds, 0);
        return gen;
    }

    // Declared first and so destroyed last, after the resources, the template and the material.
    DisplayTest::MeshGFXAdapter gfx;
    ResourceManager resources;
    TextureDyn* texture = nullptr;
    QAN_ParticleGenerator_Template tpl;
    GFX_MATERIAL material;
};

void BM_ComplexUpdate50x200(benchmark::State& state)
{
    ParticleWorld world(200);
    std::vector<std::unique_ptr<QAN_ParticleGenerator>> gens;
    // Counted from the generators, not assumed to be 50 * 200, so that the plain loop below
    // handles exactly as many particles.
    u32 live = 0;
    for (int i = 0; i < 50; ++i)
    {
        gens.push_back(world.full());
        live += gens.back()->m_activeParticlesCount;
    }
    const double update = qkbench::timed(state, [&] {
        for (auto& gen : gens)
            gen->update(f32(FrameSeconds), 0);
        benchmark::ClobberMemory();
    });
    // The least a particle update can be: position and velocity of as many
    // particles, one Euler step each.
    std::vector<QAN_Particle> plain(live);
    // Varied starting velocities, so the particles do not all follow one path.
    for (u32 i = 0; i < live; ++i)
        plain[i].m_vel = Vec3d(f32(i % 7), f32(i % 5), 0.0f);
    const Vec3d g(0.0f, -4.0f, 0.0f);
    const double euler = qkbench::secondsOf([&] {
                             for (int round = 0; round < 100; ++round)
                             {
                                 for (QAN_Particle& p : plain)
                                 {
                                     // Velocity is advanced first and the position uses the new
                                     // value. From rest, one step gives a vertical speed of -4 /
                                     // 60, about -0.067, and a move of about -0.0011.
                                     p.m_vel += g * f32(FrameSeconds);
                                     p.m_pos += p.m_vel * f32(FrameSeconds);
                                 }
                                 benchmark::ClobberMemory();
                             }
                         }) /
                         100.0;
    state.counters["live_particles"] = live;
    state.counters["ms_per_update"] = update * 1e3;
    state.counters["ratio_to_euler_loop"] = euler > 0.0 ? update / euler : 0.0;
    // Both values are in seconds, so an update of 1.667 ms reads as 0.1 of the frame.
    state.counters["share_of_frame"] = update / FrameSeconds;
}
BENCHMARK(BM_ComplexUpdate50x200)->Unit(benchmark::kMillisecond);

void BM_QuadFill500(benchmark::State& state)
{
    ParticleWorld world(500);
    auto gen = world.full();
    // Set by hand from the live count, since the benchmark calls the fill directly.
    gen->m_particlesCountVtxToDisplay = gen->m_activeParticlesCount;
    // Four vertices for each of at most 500 particles. This size has to grow with the count given
    // to the world above, or the fill could write past the end.
    std::vector<VertexPCT> vertices(4 * 500);
    u32 written = 0;
    const double fill = qkbench::timed(state, [&] {
        written = gen->fillParticuleArray(vertices.data());
        benchmark::ClobberMemory();
    });
    // 500 quads of 4 vertices at 24 bytes make 48,000 bytes. The size is fixed, so the ratio
    // compares equal amounts only when the quads counter reads 500.
    const std::vector<unsigned char> bytes(500 * 96, 1);
    const double copy = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    state.counters["quads"] = written;
    state.counters["us_per_fill"] = fill * 1e6;
    state.counters["ratio_to_memcpy"] = copy > 0.0 ? fill / copy : 0.0;
}
BENCHMARK(BM_QuadFill500)->Unit(benchmark::kMicrosecond);

void BM_ZSort500(benchmark::State& state)
{
    ParticleWorld world(500);
    // Set before full(), because that is where the generator is initialised from the template.
    world.tpl.m_zSortMode = PARGEN_ZSORT_NEWER_FIRST;
    auto gen = world.full();
    // Takes m_maxParticlesNeed records, not just the live ones, and the same number is copied back
    // each round. The keys given below run 0, 103, 206 and so on to 927, then 53; as 977 is prime,
    // they do not repeat within the first 977 records.
    std::vector<QAN_Particle> shuffled(gen->m_pParticleArrayIndex, gen->m_pParticleArrayIndex + gen->m_maxParticlesNeed);
    // Birth times in a fixed scrambled order, so every round sorts the same work.
    for (size_t i = 0; i < shuffled.size(); ++i)
        shuffled[i].m_birthTime = f32((i * 7919u) % 977u);
    const double sort = qkbench::timed(state, [&] {
        // The sort leaves the array in order, so the scrambled records are put back before each
        // round. This copy is part of the measured time.
        std::copy(shuffled.begin(), shuffled.end(), gen->m_pParticleArrayIndex);
        gen->updateZSort();
        benchmark::ClobberMemory();
    });
    std::vector<f32> keys(shuffled.size());
    const double reference = qkbench::secondsOf([&] {
                                 for (int round = 0; round < 100; ++round)
                                 {
                                     // Refilling the keys is timed too, as the counterpart of
                                     // copying the records back, though it moves one f32 per
                                     // record.
                                     for (size_t i = 0; i < keys.size(); ++i)
                                         keys[i] = shuffled[i].m_birthTime;
                                     // Descending, so the largest birth time comes first, as in
                                     // the newer-first mode chosen above.
                                     std::sort(keys.begin(), keys.end(), std::greater<f32>());
                                     benchmark::ClobberMemory();
                                 }
                             }) /
                             100.0;
    state.counters["records"] = f64(shuffled.size());
    state.counters["us_per_sort"] = sort * 1e6;
    state.counters["ratio_to_key_sort"] = reference > 0.0 ? sort / reference : 0.0;
}
BENCHMARK(BM_ZSort500)->Unit(benchmark::kMicrosecond);

} // namespace
