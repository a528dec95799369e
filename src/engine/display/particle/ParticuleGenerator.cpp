/*
 * Manages particle generators and creates their particles. Generators come from a shared pool of
 * fixed size and, once released, wait out a countdown before FlushGenerators deletes them. A
 * generator copies its template's parameters, then allocates one particle array with a stack of
 * free slot numbers. Emission turns elapsed time into a whole number of particles, takes slots
 * from that stack and fills in position, speed, angle, life and UV frame before applying the first
 * phase. spawnAtTime does the same for an effect that should look as if it had already been
 * running, then moves the particles to their ages.
 */
#include "engine/display/particle/ParticuleGenerator.h"

#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/VertexFormats.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/particle/JobUpdateParticle.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Misc/BezierBranchCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace QAN
{

// Shared by all generators, so the order in which they draw decides what each one gets. It has to
// stay non-zero, as seedRandom explains.
s32 QAN_ParticleGenerator::randomLCG = 1;
SafeArray<ParticleGeneratorPoolEntry, 8, MemoryId::mId_Particle> QAN_ParticleGenerator::m_pool;
// A stack of slots ready for getGenerator. A slot in use is in neither this list nor
// m_indexesToFree; a released one sits in m_indexesToFree until its countdown ends and then moves
// here.
SafeArray<u32, 8, MemoryId::mId_Particle> QAN_ParticleGenerator::m_freeIndexes;
SafeArray<u32, 8, MemoryId::mId_Particle> QAN_ParticleGenerator::m_indexesToFree;

// ---------------------------------------------------------------- random numbers

void QAN_ParticleGenerator::seedRandom(u32 globalSeed)
{
    // Keeps 15 bits of one multiplicative step, so the state starts between 0 and 32767. Seed 1
    // gives 346; seed 0 gives (0 + 1) >> 16 = 0, which the next line turns into 1.
    const u32 state = ((globalSeed * 0x15A4E35u + 1u) >> 16) & 0x7FFFu;
    // A zero state would give zeros for ever.
    randomLCG = state != 0 ? s32(state) : 1;
}

u32 QAN_ParticleGenerator::randomNext()
{
    // Schrage's method keeps 16807 x mod (2^31 - 1) within 32 bits.
    const s32 hi = randomLCG / 127773;
    const s32 lo = randomLCG % 127773;
    // This works because 2147483647 = 127773 * 16807 + 2836. State 1 gives 16807. State 127773 has
    // hi = 1 and lo = 0, so next is -2836, and adding the modulus yields 2147480811, the true
    // product.
    s32 next = 16807 * lo - 2836 * hi;
    if (next <= 0)
        next += 2147483647;
    randomLCG = next;
    return u32(next);
}

// Approximates the angle of (x, y) with a polynomial for the arctangent of y / x, then corrects it
// for the half plane. For y = 1, x = -1 the ratio -1 gives about -0.7854, and adding pi yields
// 2.3562, three quarters of pi. When both are zero the result is 0.
f32 QAN_ParticleGenerator::atan2Poly(f32 y, f32 x)
{
    auto atanUnit = [](f32 z) {
        const f32 z2 = z * z;
        return z * (0.9998660f + z2 * (-0.3302995f + z2 * (0.1801410f + z2 * (-0.0851330f + z2 * 0.0208351f))));
    };
    // The polynomial is fitted to ratios from -1 to 1. Steeper ratios go through atan(z) = pi/2 -
    // atan(1/z), with -pi/2 for negative z, which brings the argument back into that range.
    auto atanPoly = [&](f32 z) {
        if (z > 1.0f)
            return MTH_PIBY2 - atanUnit(1.0f / z);
        if (z < -1.0f)
            return -MTH_PIBY2 - atanUnit(1.0f / z);
        return atanUnit(z);
    };
    // Handled before the division below, which a zero x would break.
    if (x == 0.0f)
        return y > 0.0f ? MTH_PIBY2 : (y < 0.0f ? -MTH_PIBY2 : 0.0f);
    const f32 a = atanPoly(y / x);
    if (x > 0.0f)
        return a;
    return y >= 0.0f ? a + MTH_PI : a - MTH_PI;
}

Vec3d QAN_ParticleGenerator::getRandomVector()
{
    // Drawn in separate statements to fix their order. As constructor arguments they could be
    // evaluated in any order, and the same seed could give another vector.
    const f32 x = randomRange(-1.0f, 1.0f);
    const f32 y = randomRange(-1.0f, 1.0f);
    const f32 z = randomRange(-1.0f, 1.0f);
    Vec3d v(x, y, z);
    return v.normalize();
}

// ---------------------------------------------------------------- pool

void QAN_ParticleGenerator::destroyAllGenerators()
{
    // Leaves the counters and the index lists alone, so a caller has to clear them afterwards, as
    // initPool and freePool do.
    for (u32 i = 0; i < m_pool.size(); ++i)
    {
        deleteCategory(m_pool[i].m_gen);
        m_pool[i].m_gen = nullptr;
    }
}

void QAN_ParticleGenerator::initPool()
{
    // Makes a repeated call possible: generators left from an earlier pool are deleted before
    // their entries are cleared.
    destroyAllGenerators();
    m_pool.clear();
    m_freeIndexes.clear();
    m_indexesToFree.clear();
    for (u32 i = 0; i < PoolSize; ++i)
    {
        m_pool.push_back(ParticleGeneratorPoolEntry());
        m_freeIndexes.push_back(i);
    }
    // One particle sequence for the whole run, from the engine's shared seed,
    // so a fixed-step run repeats its effects.
    seedRandom(Seeder::getSharedSeeder().m_seed);
}

// Hands out the slot on top of the free stack and creates its generator on demand. An exhausted
// pool gives null and index -1. The caller should keep the index, because freeGenerator can then
// check one slot instead of searching the pool.
QAN_ParticleGenerator* QAN_ParticleGenerator::getGenerator(int& index)
{
    if (m_freeIndexes.empty())
    {
        index = -1;
        return nullptr;
    }
    const u32 slot = m_freeIndexes.back();
    m_freeIndexes.pop_back();
    ParticleGeneratorPoolEntry& entry = m_pool[slot];
    entry.m_unavailableCounter = InUse;
    index = int(slot);
    if (!entry.m_gen)
        entry.m_gen = new (MemoryId::mId_Particle) QAN_ParticleGenerator();
    return entry.m_gen;
}

// Starts the release of a generator without deleting it: the object stays valid until
// FlushGenerators has counted ReleaseDelay down. A negative index means that the slot is unknown
// and is searched for. An index that does not belong to this generator makes the call do nothing.
void QAN_ParticleGenerator::freeGenerator(QAN_ParticleGenerator* gen, int index)
{
    if (!gen)
        return;
    // Stands for "not found"; the size test further down rejects it.
    u32 slot = PoolSize;
    if (index >= 0)
    {
        if (u32(index) < m_pool.size() && m_pool[u32(index)].m_gen == gen)
            slot = u32(index);
    }
    else
    {
        for (u32 i = 0; i < m_pool.size(); ++i)
            if (m_pool[i].m_gen == gen)
            {
                slot = i;
                break;
            }
    }
    // Only a slot in use may be released: a second release would list the
    // slot twice and restart its countdown.
    if (slot >= m_pool.size() || m_pool[slot].m_unavailableCounter != InUse)
        return;
    m_pool[slot].m_unavailableCounter = ReleaseDelay;
    m_indexesToFree.push_back(slot);
}

void QAN_ParticleGenerator::FlushGenerators()
{
    // Walks backwards so that erasing an entry affects only positions already visited.
    for (u32 i = m_indexesToFree.size(); i-- > 0;)
    {
        const u32 slot = m_indexesToFree[i];
        ParticleGeneratorPoolEntry& entry = m_pool[slot];
        // A listed slot that is not waiting has nothing to count: dropping
        // it lets freePool end.
        if (entry.m_unavailableCounter == 0 || entry.m_unavailableCounter == InUse)
        {
            m_indexesToFree.eraseNoOrder(i);
            continue;
        }
        // One step per call: a counter of 2 survives this call and reaches 0 in the next, where
        // the generator is deleted and its slot becomes free.
        if (--entry.m_unavailableCounter != 0)
            continue;
        deleteCategory(entry.m_gen);
        entry.m_gen = nullptr;
        m_indexesToFree.eraseNoOrder(i);
        m_freeIndexes.push_back(slot);
    }
}

void QAN_ParticleGenerator::freePool()
{
    // Runs the remaining countdowns at once instead of one step per frame. It ends because each
    // pass lowers a counter or drops its entry.
    while (!m_indexesToFree.empty())
        FlushGenerators();
    // Effects still playing at shutdown were never released: their
    // generators go with the pool.
    destroyAllGenerators();
    m_pool.clear();
    m_freeIndexes.clear();
}

// ---------------------------------------------------------------- life cycle

QAN_ParticleGenerator::QAN_ParticleGenerator()
{
    construct();
}

QAN_ParticleGenerator::~QAN_ParticleGenerator()
{
    destruct();
}

void QAN_ParticleGenerator::construct()
{
    m_activeParticlesCount = 0;
    m_lastUpdateTime = 0.0f;
    m_particlesToEmitExact = 0.0f;
    m_generationStarted = 1;
    m_FrameDieCount = 0xFFFFFFFFu;
    m_totalParticlesGenerated = 0;
    // All ones means the owner has set no cap; spawnAtTime tests for exactly this value.
    m_maxParticulesClamp = 0xFFFFFFFFu;
    m_maxParticlesNeed = 0;
    m_params.m_genMode = PARGEN_MODE_COMPLEX;
    m_params.m_genGenType = PARGEN_GEN_POINTS;
    m_params.m_genBox = AABB(Vec2d(-10.0f, -10.0f), Vec2d(10.0f, 10.0f));
    m_primitiveParam.m_colorFactor = Color::white();
    m_primitiveParam.m_colorFog = Color();
    m_transformMatrix44.setIdentity();
    m_params.setNumberPhase(1);
    m_jobParticle = new (MemoryId::mId_Particle) JobUpdateParticle();
    if (m_jobParticle)
    {
        // Managed, because the job belongs to this generator and is released in destruct.
        m_jobParticle->m_bmanaged = 1;
        m_jobParticle->m_isSynchronizable = 1;
    }
}

void QAN_ParticleGenerator::destruct()
{
    clear();
    Job::destroy(m_jobParticle);
    m_jobParticle = nullptr;
}

// Returns the generator to a state without storage: no slot is free, so allocateParticle gives
// null until setMaxParticles builds a new array. Safe to repeat, since released pointers are
// reset.
void QAN_ParticleGenerator::clear()
{
    if (m_pParticleArrayIndex)
    {
        // The block is freed without running particle destructors, here and in setMaxParticles, so
        // QAN_Particle must not own anything that needs releasing.
        Memory::free(m_pParticleArrayIndex);
        m_pParticleArrayIndex = nullptr;
    }
    m_maxParticlesNeed = 0;
    m_activeParticlesCount = 0;
    m_pFreeParticleIndex.clear();
    m_mesh.removeVertexBuffer(0);
    if (m_renderTargetImpostor)
    {
        if (GFXAdapter* adapter = GFXAdapter::getptr())
            adapter->deleteRenderTarget(m_renderTargetImpostor);
        m_renderTargetImpostor = nullptr;
    }
    if (m_spliterAngle)
    {
        Memory::free(m_spliterAngle);
        m_spliterAngle = nullptr;
    }
    m_spliterCount = 0;
    m_checkValidity = 0;
}

// The template is kept by pointer and read again whenever particles are created, so it has to
// outlive its use here. A null template changes nothing.
void QAN_ParticleGenerator::init(const QAN_ParticleGenerator_Template* tpl)
{
    if (!tpl)
        return;
    m_template = tpl;
    // Comes before setMaxParticles, which writes the clamped particle count into m_params; copying
    // the template afterwards could replace that count with the unclamped one.
    initTemplate(tpl);
    setMaxParticles(tpl->m_params.m_maxParticles);
}

void QAN_ParticleGenerator::initTemplate(const QAN_ParticleGenerator_Template* tpl)
{
    m_useAnim = tpl->m_useAnim;
    m_computeAABB = tpl->m_computeAABB;
    // The copy goes through the serializer, so only cooked fields change and
    // the generator keeps its own position, direction and material.
    if (!ParticleGeneratorParameters::BinaryClone(const_cast<ParticleGeneratorParameters&>(tpl->m_params), m_params))
        QAN_LOG_ERROR("Particle generator: the template's parameters could not be copied");
    // Keeps the phase count within the list, so loops over m_nbPhase cannot run past its end: a
    // count of 4 with two phases becomes 2.
    m_params.m_nbPhase = std::min(m_params.m_nbPhase, m_params.m_phaseList.size());
    m_maxParLiveTimeFromPhases = tpl->computeMaxSumPhaseTime();
    m_primitiveParam.m_useStaticFog = m_params.m_ForceNoDynamicFog ? 0 : 1;
    m_primitiveParam.m_renderInReflection = m_params.m_renderInReflection;
    refreshAtlasMaxIndex();
    // The older single mode is used only when no flags are set. Its value indexes the table, so
    // mode 3 becomes a flip on both axes; a value outside the table leaves the flags at 0.
    if (m_params.m_UVmodeFlag == 0)
    {
        static constexpr u32 s_fromDeprecated[UV_COUNT] = {
                0, UVF_FlipX, UVF_FlipY, UVF_FlipX | UVF_FlipY, UVF_FlipXtoDirX, UVF_FlipYtoDirY,
                UVF_FlipXtoDirX | UVF_FlipYtoDirY};
        if (u32(m_params.m_UVmodeDeprecated) < UV_COUNT)
            m_params.m_UVmodeFlag = s_fromDeprecated[m_params.m_UVmodeDeprecated];
    }
}

void QAN_ParticleGenerator::refreshAtlasMaxIndex()
{
    // Run after the template or the material changes, because initParticleUV limits drawn frames
    // with this count.
    const Texture* texture = m_params.m_material.getTexture(TEXSET_ID_DIFFUSE);
    if (texture && texture->getUVAtlas())
        m_atlasMaxIndex = texture->getUVAtlas()->getNumberUV();
}

// Replaces the storage and restarts the generator with n empty slots, which drops the particles
// that were alive. Without a graphics adapter nothing changes.
void QAN_ParticleGenerator::setMaxParticles(u32 n)
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return;
    if (m_pParticleArrayIndex)
    {
        Memory::free(m_pParticleArrayIndex);
        m_pParticleArrayIndex = nullptr;
    }
    m_pFreeParticleIndex.clear();
    // At least one slot, so a count of 0 still allocates a particle; the clamped value is also
    // what spawnAtTime compares against.
    n = std::clamp(n, 1u, maxAllowedParticles);
    m_params.m_maxParticles = n;
    m_maxParticlesNeed = n;
    void* block = Memory::mallocCategory(sizeof(QAN_Particle) * n, MemoryId::mId_Particle);
    if (!block)
    {
        // With no need and an empty free list, the emission code creates nothing after a failed
        // allocation.
        m_maxParticlesNeed = 0;
        return;
    }
    m_pParticleArrayIndex = static_cast<QAN_Particle*>(block);
    for (u32 i = 0; i < n; ++i)
        new (m_pParticleArrayIndex + i) QAN_Particle();
    m_animListRuntime.clear();
    m_animListRuntime.reserve(n);
    m_mesh.removeVertexBuffer(0);
    // A particle is a quad of four vertices, drawn as two triangles with six indices: 100
    // particles need 400 vertices and 600 indices.
    m_particlesCountVtx = 4 * n;
    m_mesh.createVertexBuffer(m_particlesCountVtx, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_dynDiscard,
                              VB_T_PARTICLE);
    // The mesh element is created once. Later resizes keep it with its material and change only
    // its index buffer.
    if (m_mesh.getNbMeshElement() == 0)
        m_mesh.addElementAndMaterial(m_params.m_material);
    m_mesh.getMeshElement(0).m_indexBuffer = adapter->needSpriteIndexBuffer(6 * n);
    // Has to be last, since it walks the new array using m_maxParticlesNeed.
    reInit();
}

void QAN_ParticleGenerator::reInit()
{
    m_pFreeParticleIndex.clear();
    // Pushed from the highest slot down, so that slot 0 ends on top: with three slots the stack is
    // 2, 1, 0 and particles fill the array from its start.
    for (u32 i = m_maxParticlesNeed; i-- > 0;)
    {
        m_pFreeParticleIndex.push_back(i);
        m_pParticleArrayIndex[i].setAlive(false);
    }
    m_activeParticlesCount = 0;
    m_FrameDieCount = 0xFFFFFFFFu;
    m_primitiveParam.m_colorFactor = m_params.m_defaultColor;
}

void QAN_ParticleGenerator::stopGeneration()
{
    m_generationStarted = 0;
    // Converts the fade time to frames at 60 per second, so 0.5 s gives 30. A negative time leaves
    // the countdown as it is, whereas stop sets it to 0.
    if (m_params.m_dieFadeTime >= 0.0f)
        m_FrameDieCount = Criteria::toUnsigned(60.0f * m_params.m_dieFadeTime);
}

void QAN_ParticleGenerator::stop()
{
    m_generationStarted = 0;
    m_FrameDieCount = m_params.m_dieFadeTime <= 0.0f ? 0u : Criteria::toUnsigned(60.0f * m_params.m_dieFadeTime);
}

void QAN_ParticleGenerator::setMaterial(const GFX_MATERIAL& material)
{
    // Kept in the parameters too, so that a material set before the mesh element exists is picked
    // up by setMaxParticles.
    m_params.m_material = material;
    if (m_mesh.getNbMeshElement() != 0)
    {
        // The pass flags depend on the material: the old ones are cleared first and new ones added
        // once the replacement is in place.
        m_mesh.cleanPassFilterFlag();
        m_mesh.getMaterial(m_mesh.getMeshElement(0).m_materialIdx) = material;
        m_mesh.addPassFilterFlag(material, m_primitiveParam.m_gfxOccludeInfo);
    }
    refreshAtlasMaxIndex();
}

// Takes a slot from the stack, or gives null when none is left. Apart from the alive mark, the
// slot still holds its previous particle's values, so the caller has to initialise it and raise
// m_activeParticlesCount.
QAN_Particle* QAN_ParticleGenerator::allocateParticle()
{
    if (m_pFreeParticleIndex.empty())
        return nullptr;
    const u32 slot = m_pFreeParticleIndex.back();
    m_pFreeParticleIndex.pop_back();
    QAN_Particle* p = m_pParticleArrayIndex + slot;
    p->setAlive(true);
    return p;
}

// Must run once per living particle: a second call would put the slot on the stack twice and let
// two particles share it. The active count is left to the caller.
void QAN_ParticleGenerator::deallocateParticle(QAN_Particle* p)
{
    p->setAlive(false);
    m_pFreeParticleIndex.push_back(getParticleIndex(p));
}

const BezierBranchCore* QAN_ParticleGenerator::getUsableBezierCore() const
{
    return (m_BezierBranchCore && m_BezierBranchCore->hasCurve()) ? m_BezierBranchCore : nullptr;
}

// ---------------------------------------------------------------- emission count

u32 QAN_ParticleGenerator::computeParticleToEmitCount(f32, int disableCreation)
{
    const f32 t = m_currentTime;
    ParticleGeneratorParameters& params = m_params;
    if (params.m_emitterMaxLifeTime > 0.0f && t >= params.m_emitterMaxLifeTime)
    {
        m_generationStarted = 0;
        if (params.m_dieFadeTime >= 0.0f)
            m_FrameDieCount = Criteria::toUnsigned(60.0f * params.m_dieFadeTime);
        return 0;
    }
    const bool allAtOnce = params.m_genEmitMode == PARGEN_EMITMODE_ALLATONCE;
    // Despite its name, m_freq is the time between two batches. The m_genFreq curve holds batches
    // per unit of time instead, so its draw is inverted: 20 becomes a period of 0.05.
    f32 period = params.m_freq + randomRange(0.0f, params.m_freqDelta);
    if (!allAtOnce && params.m_genFreq.isActive())
    {
        Vec2d range(0.0f, 0.0f);
        params.m_genFreq.getValue(range, t);
        const f32 f = randomRange(range.m_x, range.m_y);
        if (f > 0.0f)
            period = 1.0f / f;
    }
    if (period <= 0.0f)
        return 0;
    f32 e = (t - m_lastUpdateTime) / period;
    const BezierBranchCore* core = getUsableBezierCore();
    // A curve shorter than the density length lowers the rate in proportion, so length 5 with
    // density 10 halves it. A longer curve does not raise it.
    if (params.m_genBezierDensity > 0.0f && core)
        e *= std::min(core->m_curve.getTotalLength() / params.m_genBezierDensity, 1.0f);
    // A last update time of 0 marks the first emission. One full batch is forced there, so the
    // effect does not stay empty for a whole period.
    if (m_lastUpdateTime == 0.0f && (params.m_ForceEmitAtStart || allAtOnce) && e < 1.0f)
    {
        m_particlesToEmitExact = 0.0f;
        e = 1.0f;
    }
    // Collects fractions of a batch between calls. With a period of 0.1 and calls 0.04 apart, the
    // sum goes 0.4, 0.8, 1.2: the third call emits one batch and carries 0.2 on.
    m_particlesToEmitExact += e;
    // Counts in 64 bits: a long pause times a large batch must not wrap.
    const u64 batches = Criteria::toUnsigned(m_particlesToEmitExact);
    const u64 batch = allAtOnce ? params.m_emitBatchCountAAO : params.m_emitBatchCount;
    u64 wide = batches * batch;
    // A random extra only when the cooked maximum exceeds the batch: a lower
    // maximum would divide by zero or wrap to a huge batch.
    if (allAtOnce && params.m_emitBatchCountAAOMax != 0xFFFFFFFFu &&
        params.m_emitBatchCountAAOMax > params.m_emitBatchCountAAO)
    {
        const u64 hi = batches * params.m_emitBatchCountAAOMax;
        // Draws evenly between the smallest and largest total. Two batches of 3 to 5 particles
        // give wide = 6 and hi = 10, so 0 to 4 is added.
        wide += randomNext() % (hi - wide + 1);
    }
    u32 n = u32(std::min<u64>(wide, 0xFFFFFFFFu));
    if (disableCreation || !m_generationStarted)
    {
        n = 0;
        // Dropping the carried part while the clock below still moves on means that time spent
        // disabled is lost, not emitted as one burst later.
        m_particlesToEmitExact = 0.0f;
    }
    m_lastUpdateTime = t;
    // Keeps only the fraction, since whole batches have been counted. A sum that is infinite or
    // NaN would never recover, so it restarts at 0.
    m_particlesToEmitExact = std::isfinite(m_particlesToEmitExact)
                                     ? std::max(m_particlesToEmitExact - std::floor(m_particlesToEmitExact), 0.0f)
                                     : 0.0f;
    // Once the count is reached nothing more is emitted, even when the count
    // was lowered below what is out already; the caps always hold.
    if (m_totalParticlesGenerated >= params.m_emitParticlesCount)
        return 0;
    n = std::min(n, params.m_emitParticlesCount - m_totalParticlesGenerated);
    n = m_activeParticlesCount < m_maxParticlesNeed ? std::min(n, m_maxParticlesNeed - m_activeParticlesCount) : 0;
    if (m_activeParticlesCount >= m_maxParticulesClamp)
        return 0;
    return std::min(n, m_maxParticulesClamp - m_activeParticlesCount);
}

void QAN_ParticleGenerator::addOneNewComplexParticle()
{
    if (m_activeParticlesCount >= m_maxParticlesNeed)
        return;
    QAN_Particle* p = allocateParticle();
    if (!p)
        return;
    initNewParticleComplex(p);
    ++m_activeParticlesCount;
    ++m_totalParticlesGenerated;
}

void QAN_ParticleGenerator::addOneNewFollowParticle()
{
    if (m_activeParticlesCount >= m_maxParticlesNeed)
        return;
    QAN_Particle* p = allocateParticle();
    if (!p)
        return;
    initNewParticleFollow(p);
    ++m_activeParticlesCount;
    ++m_totalParticlesGenerated;
}

// Creates particles according to the generator's mode; modes other than these two create nothing.
// Slots may run out part-way, in which case the remaining calls return without effect.
void QAN_ParticleGenerator::emitParticles(u32 count)
{
    switch (m_params.m_genMode)
    {
    case PARGEN_MODE_COMPLEX:
        for (u32 i = 0; i < count; ++i)
            addOneNewComplexParticle();
        break;
    case PARGEN_MODE_FOLLOW:
        for (u32 i = 0; i < count; ++i)
            addOneNewFollowParticle();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- new particles

void QAN_ParticleGenerator::SetUVFromUVmode(QAN_Particle* p) const
{
    // Depends on the particle's velocity, so the callers set that first.
    if ((m_params.m_UVmodeFlag & UVF_FlipXtoDirX) && p->m_vel.m_x < 0.0f)
        p->setFlag(PAR_F_FLIPX, true);
    if ((m_params.m_UVmodeFlag & UVF_FlipYtoDirY) && p->m_vel.m_y < 0.0f)
        p->setFlag(PAR_F_FLIPY, true);
}

// Returns an absolute time, not a duration. At t = 2 a curve range of 1 to 3 gives an end between
// 3 and 5; without a curve the life is the sum of the phases' longest times.
f32 QAN_ParticleGenerator::drawLifeEnd(f32 t) const
{
    if (m_params.m_parLifeTime.isActive())
    {
        Vec2d range(0.0f, 0.0f);
        m_params.m_parLifeTime.getValue(range, t);
        return t + randomRange(range.m_x, range.m_y);
    }
    return t + m_maxParLiveTimeFromPhases;
}

void QAN_ParticleGenerator::drawRandomUVFrame(QAN_Particle* p) const
{
    // Reversed ranges are legal: the frame is drawn between the smaller and
    // the larger end.
    const s64 lo = std::min(m_template->m_startAnimIndex, m_template->m_endAnimIndex);
    const s64 hi = std::max(m_template->m_startAnimIndex, m_template->m_endAnimIndex);
    // Reads the random state without advancing it. For frames 4 to 7 and state 16807, 16807 % 4 =
    // 3 gives frame 7. Both callers check m_template first.
    p->m_indexUV = s32(lo + s64(u64(u32(randomLCG)) % u64(hi - lo + 1)));
}

void QAN_ParticleGenerator::initParticleUV(QAN_Particle* p, bool followMode)
{
    const f32 t = m_currentTime;
    p->m_curPhase = 0;
    p->m_indexUV = m_template ? m_template->m_startAnimIndex : -1;
    // A template with a start frame and no random choice plays its own range. This takes
    // precedence over the animation curves below.
    if (m_template && m_template->m_startAnimIndex >= 0 && !m_template->m_useUVRandom)
    {
        p->m_startAnimIndex = m_template->m_startAnimIndex;
        p->m_endAnimIndex = m_template->m_endAnimIndex;
        p->setFlag(PAR_F_ANIM, true);
        m_useAnim = 1;
        return;
    }
    if (followMode)
    {
        p->setFlag(PAR_F_ANIM, false);
        m_useAnim = 0;
        return;
    }
    if (m_params.m_parAnim.isActive())
    {
        p->setFlag(PAR_F_ANIM, true);
        m_useAnim = 1;
    }
    if (m_params.m_parEmitAnim.isActive())
    {
        p->setFlag(PAR_F_ANIM, true);
        m_useAnim = 1;
        Vec2d range(0.0f, 0.0f);
        m_params.m_parEmitAnim.getValue(range, t);
        // Truncated toward zero; a negative frame compares as a large one.
        const f32 drawn = randomRange(range.m_x, range.m_y);
        u32 frame = drawn >= 0.0f ? Criteria::toUnsigned(drawn) : 0xFFFFFFFFu - Criteria::toUnsigned(-drawn) + 1u;
        // Negative draws wrap to large numbers and so end on the last frame. With 16 frames, -2.5
        // becomes 4294967294 and is cut to 15, while -0.5 truncates to 0.
        if (frame > m_atlasMaxIndex - 1)
            frame = m_atlasMaxIndex - 1;
        p->m_indexUV = s32(frame);
        // Equal ends hold the particle on the drawn frame.
        p->m_startAnimIndex = p->m_endAnimIndex = s32(frame);
    }
}

// Fills a fresh slot in an order that matters: the flags are cleared before any is set, the shape
// decides position, velocity and the direction d, the angle then uses d, and the UV flips use the
// velocity. The phase is applied at the end, once times and flags are known.
void QAN_ParticleGenerator::initNewParticleComplex(QAN_Particle* p)
{
    const ParticleGeneratorParameters& params = m_params;
    const f32 t = m_currentTime;
    p->clearFlags();
    p->m_bezierDist = 0.0f;
    p->m_velAcc = Vec3d(0.0f, 0.0f, 0.0f);
    // In 2D, or when the actor's translation is used, positions are relative to the emitter and
    // start around the origin.
    const Vec3d base = (params.m_is2d || params.m_useActorTranslation) ? Vec3d(0.0f, 0.0f, 0.0f) : params.m_pos;
    Vec3d d(0.0f, 1.0f, 0.0f);
    if (params.m_orientDir == 1)
        p->setFlag(PAR_F_ORIENTDIR, true);
    else if (params.m_orientDir == 3)
        p->setFlag(PAR_F_ORIENTRADIAL, true);

    f32 b;
    f32 x;
    if (params.m_parEmitVelocity.isActive())
    {
        Vec3d v(0.0f, 0.0f, 0.0f);
        params.m_parEmitVelocity.getValue(v, t);
        // Splits the speed into a base b and a variable part x, because some shapes send the two
        // in different directions. For the curve value (2, 6, 1) a draw of 5 gives b = 1 and x =
        // 4, so s is the drawn 5 again.
        b = v.m_z;
        x = randomRange(v.m_x, v.m_y) - v.m_z;
    }
    else
    {
        b = params.m_velNorm;
        x = randomRange(0.0f, params.m_velocityVar);
    }
    const f32 s = b + x;

    switch (params.m_genGenType)
    {
    case PARGEN_GEN_CIRCLE:
    {
        f32 a;
        // From 2 to 89 splits, particles take fixed directions in turn, each varied by
        // m_splitDelta. Other counts draw freely from the angle range.
        if (params.m_nSplit >= 2 && params.m_nSplit <= 89)
        {
            if (!m_spliterAngle || m_spliterCount != params.m_nSplit)
                buildSplitAngles();
            const f32 centre = m_spliterAngle[m_SplitCurPos % m_spliterCount];
            a = randomRange(centre - params.m_splitDelta.m_value, centre + params.m_splitDelta.m_value);
            m_SplitCurPos = (m_SplitCurPos + 1) % m_spliterCount;
        }
        else
        {
            f32 lo = params.m_genAngMin.m_value;
            f32 hi = params.m_genAngMax.m_value;
            if (hi < lo)
                std::swap(lo, hi);
            a = randomRange(lo, hi);
        }
        d = Vec3d(std::cos(a), std::sin(a), 0.0f);
        const f32 radius = randomRange(params.m_innerCircleRadius, params.m_circleRadius);
        // After scaling, d need not have unit length, so the circle becomes an ellipse. With a
        // randomized direction the speed is stretched too: a scale of (2, 1) doubles its x part.
        d.m_x *= params.m_scaleShape.m_x;
        d.m_y *= params.m_scaleShape.m_y;
        const Vec3d& r = params.m_rotateShape;
        if (std::fabs(r.m_x) > 1e-5f || std::fabs(r.m_y) > 1e-5f || std::fabs(r.m_z) > 1e-5f)
        {
            const f32 ca = std::cos(r.m_x), sa = std::sin(r.m_x);
            d = Vec3d(d.m_x, d.m_y * ca - d.m_z * sa, d.m_y * sa + d.m_z * ca);
            const f32 cb = std::cos(r.m_y), sb = std::sin(r.m_y);
            d = Vec3d(d.m_x * cb + d.m_z * sb, d.m_y, -d.m_x * sb + d.m_z * cb);
        }
        p->m_pos = base + d * radius;
        p->m_vel = params.m_randomizeDirection ? d * s : params.m_vel * s;
        break;
    }
    case PARGEN_GEN_RECTANGLE:
    {
        const f32 a = randomRange(params.m_genAngMin.m_value, params.m_genAngMax.m_value);
        // In this shape d only feeds the orientation angle further down; the velocity uses the
        // drawn point or m_vel.
        d = Vec3d(std::cos(a), std::sin(a), 0.0f);
        const f32 rx = randomRange(params.m_genBox.m_Min.m_x, params.m_genBox.m_Max.m_x);
        const f32 ry = randomRange(params.m_genBox.m_Min.m_y, params.m_genBox.m_Max.m_y);
        p->m_pos = base + Vec3d(rx, ry, 0.0f);
        if (params.m_randomizeDirection)
        {
            Vec3d dir = p->m_pos - base;
            p->m_vel = dir.normalize() * s;
        }
        else
            p->m_vel = params.m_vel * s;
        break;
    }
    case PARGEN_GEN_SPHERE:
        // The start is a single point: this shape spreads directions, not positions.
        p->m_pos = base;
        if (params.m_randomizeDirection)
        {
            d = getRandomVector();
            p->m_vel = d * s;
        }
        else
            p->m_vel = params.m_vel * s;
        break;
    case PARGEN_GEN_HEMISPHERE:
    {
        // An even draw of the height spreads points evenly over the half sphere's surface. The
        // height z = 0.6 leaves a ring of radius sqrt(1 - 0.36) = 0.8.
        const f32 z = randomRange(0.0f, 1.0f);
        const f32 rho2 = 1.0f - z * z;
        // Guards the root against a value at or below zero when z reaches 1.
        const f32 rho = rho2 > 0.0f ? std::sqrt(rho2) : 0.0f;
        const f32 a = randomRange(-MTH_PI, MTH_PI);
        d = Vec3d(rho * std::cos(a), rho * std::sin(a), z);
        d.normalize();
        const f32 radius = randomRange(params.m_innerCircleRadius, params.m_circleRadius);
        p->m_pos = base + d * radius;
        p->m_vel = params.m_randomizeDirection ? d * s : params.m_vel * s;
        break;
    }
    case PARGEN_GEN_BEZIER:
        if (const BezierBranchCore* core = getUsableBezierCore())
            initBezierShape(p, core, b, x, d);
        else
        {
            // No curve to emit along: the emitter acts as a point.
            p->m_pos = base;
            p->m_vel = params.m_vel * s;
        }
        break;
    default:
        if (params.m_randomizeDirection)
            d = getRandomVector();
        // The base speed follows m_vel and only the variable part goes along d, which points up
        // unless the direction is randomized.
        p->m_vel = params.m_vel * b + d * x;
        p->m_pos = base;
        break;
    }

    if (p->hasFlag(PAR_F_ORIENTDIR))
    {
        // The particle turns with its direction, while m_angleInit keeps the configured angle
        // without that part.
        p->m_angle.m_value = params.m_initAngle.m_value + atan2Poly(d.m_y, d.m_x);
        p->m_angleInit = params.m_initAngle;
    }
    else
    {
        p->m_angle.m_value = randomRange(params.m_initAngle.m_value - params.m_angleDelta.m_value,
                                         params.m_initAngle.m_value + params.m_angleDelta.m_value);
        p->m_angleInit = p->m_angle;
        p->m_angularSpeed.m_value = randomRange(params.m_angularSpeed.m_value - params.m_angularSpeedDelta.m_value,
                                                params.m_angularSpeed.m_value + params.m_angularSpeedDelta.m_value);
    }
    SetUVFromUVmode(p);
    p->m_initTime = p->m_birthTime = t;
    p->m_dieTime = drawLifeEnd(t);
    initParticleUV(p, false);
    p->m_animId = m_animId;
    p->setFlag(PAR_F_LOOP, (m_template && m_template->m_loop) || params.m_parLifeTime.isActive());
    const u32 colourCurves = 1 + (params.m_parRGB1.isActive() ? 1 : 0) + (params.m_parRGB2.isActive() ? 1 : 0) +
                             (params.m_parRGB3.isActive() ? 1 : 0);
    // One base curve plus the active extra ones: with two extras the id is 0, 1 or 2.
    p->setColCurveID(u32(randomLCG) % colourCurves);
    if (m_template && m_template->m_useUVRandom)
        drawRandomUVFrame(p);
    applyUVFlags(p);
    params.initFromPhase(p, t, this);
}

void QAN_ParticleGenerator::applyUVFlags(QAN_Particle* p) const
{
    const u32 uv = m_params.m_UVmodeFlag;
    if (uv & UVF_FlipX)
        p->setFlag(PAR_F_FLIPX, true);
    if (uv & UVF_FlipY)
        p->setFlag(PAR_F_FLIPY, true);
    // The draw happens only with the flag set, so switching the flag on shifts the random values
    // that follow.
    if ((uv & UVF_FlipXRandom) && (randomNext() & 1u) == 0)
        p->toggleFlag(PAR_F_FLIPX);
    if ((uv & UVF_FlipYRandom) && (randomNext() & 1u) == 0)
        p->setFlag(PAR_F_FLIPY, true);
}

// Spreads n directions from the largest angle down towards the smallest and restarts the rotation
// through them. The caller guarantees at least two, so the divisor cannot be zero.
void QAN_ParticleGenerator::buildSplitAngles()
{
    const u32 n = m_params.m_nSplit;
    if (m_spliterAngle)
        Memory::free(m_spliterAngle);
    m_spliterAngle = static_cast<f32*>(Memory::mallocCategory(sizeof(f32) * n, MemoryId::mId_Particle));
    m_spliterCount = m_spliterAngle ? n : 0;
    m_SplitCurPos = 0;
    if (!m_spliterAngle)
        return;
    f32 a1 = m_params.m_genAngMax.m_value;
    if (a1 < 0.0f)
        a1 = 2.0f * MTH_PI - std::fabs(a1);
    f32 range = m_params.m_genAngMin.m_value - a1;
    range = std::clamp(range, -2.0f * MTH_PI, 2.0f * MTH_PI);
    const bool fullTurn = std::fabs(range) == 2.0f * MTH_PI || range == 0.0f;
    // On a full turn the first and last directions would coincide, hence n steps: four splits are
    // 90 degrees apart. An open arc includes both ends, hence n - 1: three splits from 0 to pi
    // give pi, pi/2 and 0.
    const f32 divisor = f32(fullTurn ? n : n - 1);
    for (u32 i = 0; i < n; ++i)
        m_spliterAngle[i] = a1 + f32(i) * range / divisor;
}

void QAN_ParticleGenerator::initBezierShape(QAN_Particle* p, const BezierBranchCore* core, f32 b, f32 x, Vec3d& d)
{
    const ParticleGeneratorParameters& params = m_params;
    const f32 length = core->m_curve.getTotalLength();
    // Start and end are fractions of the curve's length. The limit of 0.99 keeps particles short
    // of the end: on a curve of length 10, a draw of 1 gives 9.9.
    const f32 dist = std::clamp(randomRange(params.m_genBezierStart, params.m_genBezierEnd), 0.0f, 0.99f) * length;
    p->m_bezierDist = dist;
    Vec3d pos(0.0f, 0.0f, 0.0f);
    Vec3d tangent(1.0f, 0.0f, 0.0f);
    core->m_curve.getPosTanAtDistance(dist, pos, tangent);
    if (params.m_useActorTranslation)
        pos -= params.m_pos;
    // The emission direction is carried into the curve's frame: a quarter
    // turn about z, then the frame of the unit tangent.
    Vec3d v = params.m_vel;
    v.normalize();
    // An emission along x thus leaves at right angles to the curve: (1, 0, 0) becomes (0, 1, 0)
    // here, which is the normal N in the tangent's frame.
    const Vec3d r(-v.m_y, v.m_x, v.m_z);
    Vec3d T = tangent;
    T.normalize();
    const Vec3d N(-T.m_y, T.m_x, 0.0f); // Z x T
    const Vec3d B(T.m_y * N.m_z - T.m_z * N.m_y, T.m_z * N.m_x - T.m_x * N.m_z, T.m_x * N.m_y - T.m_y * N.m_x);
    const Vec3d carried = T * r.m_x + N * r.m_y + B * r.m_z;
    d = params.m_randomizeDirection ? getRandomVector() : carried;
    p->m_vel = carried * b + d * x;
    if (params.m_genSize != 0.0f)
    {
        // Moves the start sideways by up to m_genSize, along the velocity's direction before any
        // reversal.
        const f32 o = randomRange(-params.m_genSize, params.m_genSize);
        Vec3d nv = p->m_vel;
        nv.normalize();
        // Side 0 makes particles leave the curve on both sides: with direction (0, 1, 0) and o =
        // -2 the particle starts 2 below, and its velocity is reversed to point down as well. Side
        // 2 always reverses.
        if ((params.m_genSide == 0 && o < 0.0f) || params.m_genSide == 2)
            p->m_vel = -p->m_vel;
        pos += nv * o;
    }
    p->m_pos = pos;
}

void QAN_ParticleGenerator::initNewParticleFollow(QAN_Particle* p)
{
    const ParticleGeneratorParameters& params = m_params;
    const f32 t = m_currentTime;
    // A reused slot carries its previous particle's flags: start clean.
    p->clearFlags();
    if (params.m_orientDir == 1)
        p->setFlag(PAR_F_ORIENTDIR, true);
    // Follow particles start in a random direction at the fixed speed m_velocityVar, from a random
    // point in the box around the emitter; the shape settings are not used.
    p->m_vel = getRandomVector() * params.m_velocityVar;
    p->m_angle.m_value = 0.0f;
    p->m_angularSpeed.m_value = randomRange(params.m_angularSpeed.m_value - params.m_angularSpeedDelta.m_value,
                                            params.m_angularSpeed.m_value + params.m_angularSpeedDelta.m_value);
    SetUVFromUVmode(p);
    const f32 px = randomRange(params.m_pos.m_x + params.m_genBox.m_Min.m_x, params.m_pos.m_x + params.m_genBox.m_Max.m_x);
    const f32 py = randomRange(params.m_pos.m_y + params.m_genBox.m_Min.m_y, params.m_pos.m_y + params.m_genBox.m_Max.m_y);
    p->m_pos = Vec3d(px, py, params.m_pos.m_z);
    initParticleUV(p, true);
    p->m_animId = m_animId;
    p->setFlag(PAR_F_LOOP, m_template && m_template->m_loop);
    if (m_template && m_template->m_useUVRandom)
        drawRandomUVFrame(p);
    params.initFromPhase(p, t, this);
    p->m_birthTime = t;
    p->m_dieTime = drawLifeEnd(t);
}

} // namespace QAN

namespace QAN
{

// ---------------------------------------------------------------- pre-warm

namespace
{

// Leading phase ends (S_0, S_1, ... of all but the last phase) at or below,
// and strictly below, an age.
void phaseBounds(const vector<f32>& ends, f32 age, u32& kLe, u32& kLt)
{
    // Counts the phases already over at this age, which is also the index of the current phase.
    // The two counts differ only exactly on a boundary: for ends 1 and 3, age 2 gives 1 and 1, age
    // 3 gives 2 and 1. The ends must be ascending, as the loop stops at the first later one.
    kLe = 0;
    kLt = 0;
    for (u32 i = 0; i < ends.size(); ++i)
    {
        if (ends[i] > age)
            break;
        ++kLe;
        if (ends[i] < age)
            ++kLt;
    }
}

} // namespace

// Pre-warms the effect: works out how many particles t would have emitted, creates them from
// oldest to youngest, and then moves them to where they would be by now.
void QAN_ParticleGenerator::spawnAtTime(f32 t)
{
    ParticleGeneratorParameters& params = m_params;
    if (m_activeParticlesCount >= params.m_maxParticles)
        return;
    const f32 frame = Singletons::get()->m_loopDT;
    // One normal frame is counted first, so the rule for a first emission applies to it; the
    // second call covers the rest of t.
    m_currentTime += frame;
    const u32 first = computeParticleToEmitCount(frame, 0);
    m_currentTime += t - frame;
    const u32 second = computeParticleToEmitCount(t - frame, 0);
    // No particle has been created between the two calls, so the second count ignores the first
    // and the limits are applied again to the sum.
    u32 n = std::min(first + second, m_maxParticlesNeed);
    // The emitted count and the owner's cap hold for the pre-warm as well.
    if (params.m_emitParticlesCount != 0xFFFFFFFFu)
        n = std::min(n, params.m_emitParticlesCount - std::min(m_totalParticlesGenerated, params.m_emitParticlesCount));
    if (m_maxParticulesClamp != 0xFFFFFFFFu)
        n = std::min(n, m_maxParticulesClamp - std::min(m_activeParticlesCount, m_maxParticulesClamp));
    const BezierBranchCore* core = getUsableBezierCore();
    if (params.m_genBezierDensity > 0.0f && core)
        n *= Criteria::toUnsigned(std::min(core->m_curve.getTotalLength() / params.m_genBezierDensity, 1.0f));
    if (n == 0)
        return;

    // Phase tables. Phase ends beyond the second are the running sums of the
    // phases' longest lives.
    const f32 mult = params.m_lifeTimeMultiplier;
    const u32 nbPhase = std::min(params.m_nbPhase, params.m_phaseList.size());
    vector<f32> delta;
    vector<f32> ends;
    vector<f32> leadingEnds;
    f32 total = 0.0f;
    if (nbPhase == 0)
    {
        // Without phases one endless phase stands in, so the lookups below always find an entry.
        delta.push_back(0.0f);
        ends.push_back(FLT_MAX);
        total = FLT_MAX;
    }
    else
    {
        // Two phases of 1 + 0.5 and 2 + 0 give ends 1.5 and 3.5, a total of 3.5 and the single
        // leading end 1.5.
        f32 sum = 0.0f;
        for (u32 i = 0; i < nbPhase; ++i)
        {
            const ParPhase& phase = params.m_phaseList[i];
            const f32 T = phase.m_phaseTime * mult;
            const f32 D = phase.m_deltaphasetime * mult;
            total += T + D;
            sum += T + D;
            delta.push_back(D);
            ends.push_back(sum);
            if (i + 1 < nbPhase)
                leadingEnds.push_back(sum);
        }
    }
    // Particles older than all phases together would already be gone, so the oldest age stops
    // there.
    t = std::min(t, total);

    u32 batch;
    f32 spacing;
    if (params.m_genEmitMode == PARGEN_EMITMODE_ALLATONCE)
    {
        batch = params.m_emitBatchCountAAO;
        if (params.m_emitBatchCountAAOMax != 0xFFFFFFFFu && params.m_emitBatchCountAAOMax > batch)
            batch += randomNext() % (params.m_emitBatchCountAAOMax - batch + 1);
        spacing = params.m_freq;
    }
    else
    {
        // When the period is shorter than a frame, several batches share one age: a frame of 0.02
        // with a period of 0.01 rounds to two.
        batch = params.m_emitBatchCount * Criteria::toUnsigned(0.5f + frame / params.m_freq);
        if (batch == 0)
            batch = 1;
        // Spreads the groups evenly over t: ten particles in batches of 2 with t = 2 are 0.4
        // apart, giving ages 2.0, 1.6, 1.2, 0.8 and 0.4.
        spacing = t / (f32(n) / f32(batch));
    }
    // A batch of 0 cooked for all-at-once would never advance the ages.
    batch = std::max(batch, 1u);

    u32 kLe;
    u32 kLt;
    phaseBounds(leadingEnds, t, kLe, kLt);
    const bool lifeCurve = params.m_parLifeTime.isActive();
    Vec2d life(0.0f, 0.0f);
    if (lifeCurve)
        params.m_parLifeTime.getValue(life, t);

    struct Created
    {
        QAN_Particle* p;
        f32 age;
    };
    vector<Created> created;
    created.reserve(n);
    for (u32 i = 0; i < n && m_activeParticlesCount < m_maxParticlesNeed; ++i)
    {
        QAN_Particle* p = allocateParticle();
        if (!p)
            break;
        initNewParticleComplex(p);
        ++m_activeParticlesCount;
        ++m_totalParticlesGenerated;
        // Normally the counts are equal and this is the current phase; on a boundary either
        // neighbour may be chosen.
        const u32 k = kLt + randomNext() % (kLe - kLt + 1);
        p->m_curPhase = k;
        // A random share of the phase's variable time makes the particle older, and the same share
        // is taken off its phase end below.
        const f32 spread = randomRange(0.0f, delta[std::min(k, delta.size() - 1)]);
        const f32 age = t + spread;
        p->m_birthTime = m_currentTime - age;
        p->m_dieTime = lifeCurve ? p->m_birthTime + randomRange(life.m_x, life.m_y)
                                 : p->m_birthTime + m_maxParLiveTimeFromPhases;
        p->m_phaselifeTime = ends[std::min(k, ends.size() - 1)] - spread;
        created.push_back({p, age});
        if ((i + 1) % batch == 0)
        {
            // The next batch was emitted later, so it is younger by one spacing.
            t -= spacing;
            if (!(m_template && m_template->m_loop) && !lifeCurve)
                phaseBounds(leadingEnds, t, kLe, kLt);
            if (lifeCurve)
                params.m_parLifeTime.getValue(life, t);
        }
    }

    const Vec3d acc = m_transformGravity + params.m_acc;
    const bool follow = params.m_FollowBezier != 0 && core;
    f32 length = 0.0f;
    Vec3d p0(0.0f, 0.0f, 0.0f), t0(1.0f, 0.0f, 0.0f), p1(0.0f, 0.0f, 0.0f), t1(1.0f, 0.0f, 0.0f);
    if (follow)
    {
        length = core->m_curve.getTotalLength();
        core->m_curve.getPosTanAtDistance(0.0f, p0, t0);
        core->m_curve.getPosTanAtDistance(length, p1, t1);
    }
    Vec3d r0 = -t0;
    r0.normalize();
    Vec3d u1 = t1;
    u1.normalize();
    for (const Created& c : created)
    {
        QAN_Particle* p = c.p;
        const f32 age = c.age;
        // Movement is worked out in one step over the whole age, with friction applied once. From
        // rest, an acceleration of -10 over 0.5 with friction 1 gives speed -5 and a move of -2.5.
        p->m_vel += acc * age;
        p->m_vel *= params.m_friction;
        if (follow)
        {
            const f32 speed = p->m_vel.norm();
            f32 dist = p->m_bezierDist;
            Vec3d pos(0.0f, 0.0f, 0.0f), tan(1.0f, 0.0f, 0.0f);
            if (dist != 0.0f && dist <= length)
            {
                core->m_curve.getPosTanAtDistance(dist, pos, tan);
                // Swaps the curve point for the curve's start. Adding the new point minus p0 later
                // then moves the particle along the curve and keeps its sideways offset.
                p->m_pos += p0 - pos;
            }
            dist = params.m_FollowBezier > 0 ? dist + speed * age : dist - speed * age;
            p->m_bezierDist = dist;
            const bool within = params.m_FollowBezier > 0 ? dist < length : dist >= 0.0f;
            if (within)
            {
                core->m_curve.getPosTanAtDistance(dist, pos, tan);
                p->m_pos += pos - p0;
            }
            else if (params.m_FollowBezier > 0)
            {
                // Past the end the particle goes on straight along the end tangent: distance 12 on
                // a curve of length 10 puts it 2 beyond the last point.
                p->m_pos = p1 + u1 * (dist - length);
                p->m_vel = u1 * speed;
            }
            else
            {
                // The same before the start, against the start tangent: distance -3 lies 3 ahead
                // of the first point.
                p->m_pos = p0 + r0 * (-dist);
                p->m_vel = r0 * speed;
            }
        }
        else
            p->m_pos += p->m_vel * age;
        p->m_initTime = m_currentTime - age;
        prewarmPhase(p, p->m_curPhase);
    }
}

// Gives a pre-warmed particle the settings of the phase its age falls in, in place of those from
// its creation. An index without a phase changes nothing.
void QAN_ParticleGenerator::prewarmPhase(QAN_Particle* p, u32 k)
{
    const ParticleGeneratorParameters& params = m_params;
    if (params.m_phaseList.size() == 0 || k >= params.m_phaseList.size())
        return;
    const ParPhase& phase = params.m_phaseList[k];
    p->setFlag(PAR_F_BLENDTONEXT, phase.m_blendToNextPhase != 0);
    p->setFlag(PAR_F_ANIMSTRETCH, phase.m_animstretchtime != 0);
    // A negative start means the phase has no animation of its own, and the earlier frames stay.
    if (phase.m_animStart >= 0)
    {
        p->m_startAnimIndex = phase.m_animStart;
        p->m_endAnimIndex = phase.m_animEnd;
        p->m_animId = phase.m_animId;
    }
    if (!params.m_usePhasesColorAndSize)
        return;
    params.drawPhaseSize(phase, p->m_initSize);
    p->m_initColor = ColorInteger(params.phaseColor(phase, this));
    params.getDstBlend(p, this);
    // The current values start from the phase's initial ones, so they have to be set after those
    // are drawn.
    p->m_curColor = p->m_initColor;
    p->m_curSize = p->m_initSize;
}

} // namespace QAN
