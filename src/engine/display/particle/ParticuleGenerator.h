#pragma once

// One particle emitter: its fixed array of particle records and their free
// slots, its working parameters, emission and timing state, the mesh it
// fills, and the process-wide pool of generators the FX bank draws from.

#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/MathTools.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/Primitives/Quad3DPrim.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/display/particle/ParticuleGeneratorParameters.h"

namespace QAN
{

class BezierBranchCore;
class GraphicComponent;
class View;
class JobUpdateParticle;
class Texture;
struct VertexPCT;
class renderTarget;

// Bits of a particle's flag field (the state word's bits 4 to 31).
enum : u32
{
    PAR_F_ORIENTDIR = 0x1,
    PAR_F_ORIENTRADIAL = 0x2,
    PAR_F_ANIM = 0x4,
    PAR_F_ANIMSTRETCH = 0x8,
    PAR_F_BLENDTONEXT = 0x20,
    PAR_F_LOOP = 0x40,
    PAR_F_FLIPX = 0x80,
    PAR_F_FLIPY = 0x100,
};

// One particle. The state word is an explicit u32 read through masks, so its
// layout is the same on every compiler: alive in bit 0, the colour curve in
// bits 1 to 3, the flags in bits 4 to 31.
struct QAN_Particle
{
    static constexpr u32 AliveMask = 0x1u;
    static constexpr u32 ColCurveShift = 1;
    static constexpr u32 ColCurveMask = 0x7u << ColCurveShift;
    static constexpr u32 FlagShift = 4;
    static constexpr u32 FlagMask = 0xFFFFFFF0u;

    bool isAlive() const { return (m_state & AliveMask) != 0; }
    void setAlive(bool alive) { m_state = alive ? (m_state | AliveMask) : (m_state & ~AliveMask); }
    u32 getColCurveID() const { return (m_state & ColCurveMask) >> ColCurveShift; }
    void setColCurveID(u32 id) { m_state = (m_state & ~ColCurveMask) | ((id << ColCurveShift) & ColCurveMask); }
    u32 getFlags() const { return m_state >> FlagShift; }
    void clearFlags() { m_state &= ~FlagMask; }
    bool hasFlag(u32 flag) const { return (getFlags() & flag) != 0; }
    void setFlag(u32 flag, bool on)
    {
        const u32 bits = (flag << FlagShift) & FlagMask;
        m_state = on ? (m_state | bits) : (m_state & ~bits);
    }
    void toggleFlag(u32 flag) { m_state ^= (flag << FlagShift) & FlagMask; }

    u32 m_state = 0;
    s32 m_startAnimIndex = 0;
    s32 m_endAnimIndex = 0;
    u32 m_animId = 0xFFFFFFFFu;
    u32 m_curPhase = 0;
    f32 m_initTime = 0.0f;
    f32 m_phaselifeTime = 0.0f;
    s32 m_indexUV = 0;
    Angle m_angle;
    Angle m_angleInit;
    Angle m_angularSpeed;
    Vec2d m_curSize = Vec2d(0.0f, 0.0f);
    Vec2d m_initSize = Vec2d(0.0f, 0.0f);
    Vec2d m_dstSize = Vec2d(0.0f, 0.0f);
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_vel = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_velAcc = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_velMult = 1.0f;
    f32 m_bezierDist = 0.0f;
    ColorInteger m_curColor;
    ColorInteger m_initColor;
    ColorInteger m_dstColor;
    f32 m_birthTime = 0.0f;
    f32 m_dieTime = 0.0f;
};

// One slot of the generator pool: the generator (made on first use) and its
// state: 0 free, 0xFFFFFFFF in use, 1 to 3 flushes left before destruction.
struct ParticleGeneratorPoolEntry
{
    QAN_ParticleGenerator* m_gen = nullptr;
    u32 m_unavailableCounter = 0;
};

class QAN_ParticleGenerator
{
public:
    static constexpr u32 PoolSize = 512;
    static constexpr u32 maxAllowedParticles = 500;
    static constexpr u32 InUse = 0xFFFFFFFFu;
    static constexpr u32 ReleaseDelay = 3;

    QAN_ParticleGenerator();
    ~QAN_ParticleGenerator();
    QAN_ParticleGenerator(const QAN_ParticleGenerator&) = delete;
    QAN_ParticleGenerator& operator=(const QAN_ParticleGenerator&) = delete;

    // ---- pool (static)
    static void initPool();
    // The generator of a free slot (made on the slot's first use) and its
    // index, or null and -1 when every slot is taken.
    static QAN_ParticleGenerator* getGenerator(int& index);
    // Lists an in-use slot for destruction three flushes from now; anything
    // else (a free or waiting slot, a generator not in the pool) is ignored.
    static void freeGenerator(QAN_ParticleGenerator* gen, int index);
    // Once a frame: counts listed slots down and destroys those that reach 0.
    static void FlushGenerators();
    // Flushes every released slot, then destroys what is left: called once at
    // shutdown.
    static void freePool();
    static u32 getFreeGeneratorCount() { return m_freeIndexes.size(); }
    static const ParticleGeneratorPoolEntry& getPoolEntry(u32 index) { return m_pool[index]; }

    // ---- particle random numbers, one sequence shared by every generator
    // Park-Miller minimal standard: x' = 16807 x mod (2^31 - 1).
    static void seedRandom(u32 globalSeed);
    static s32 getRandomState() { return randomLCG; }
    static void setRandomState(s32 state) { randomLCG = state; }
    static u32 randomNext();
    // One draw scaled to [0, 1).
    static f32 randomUnit() { return f32(randomNext()) * (1.0f / 2147483648.0f); }
    static f32 randomRange(f32 a, f32 b) { return a + (b - a) * randomUnit(); }
    // atan2 through the polynomial atan of the console code.
    static f32 atan2Poly(f32 y, f32 x);

    // ---- life cycle
    void construct();
    void destruct();
    void clear();
    void init(const QAN_ParticleGenerator_Template* tpl);
    void initTemplate(const QAN_ParticleGenerator_Template* tpl);
    void setMaxParticles(u32 n);
    void reInit();
    void stopGeneration();
    void stop();
    void setMaterial(const GFX_MATERIAL& material);
    QAN_Particle* allocateParticle();
    void deallocateParticle(QAN_Particle* p);
    void setBezierBranchCore(const BezierBranchCore* core) { m_BezierBranchCore = core; }
    // The Bezier core when its curve has edges; a curve without any offers no
    // point and counts as absent.
    const BezierBranchCore* getUsableBezierCore() const;

    // ---- emission
    u32 computeParticleToEmitCount(f32 dt, int disableCreation);
    void addOneNewComplexParticle();
    void addOneNewFollowParticle();
    void emitParticles(u32 count);
    void initNewParticleComplex(QAN_Particle* p);
    void initNewParticleFollow(QAN_Particle* p);
    void SetUVFromUVmode(QAN_Particle* p) const;
    void spawnAtTime(f32 t);
    static Vec3d getRandomVector();

    // ---- per frame
    void update(f32 dt, int stopCreation);
    void mainJobUpdateParticle(f32 dt, int disableCreation, int synchronous);
    void updateModeComplex(f32 dt, int disableCreation);
    void updateModeFollow(f32 dt, int disableCreation);
    void updateModeManual(f32 dt);
    void updateBlendings(QAN_Particle* p, f32 ratio) const;
    void updateParticleAnim(QAN_Particle* p, f32 phaseAge, f32 ratio) const;
    void updateAABB(const QAN_Particle* p);
    void updateZSort();
    void updateFreeIndexListAfterSort();
    void computeTransformMatrix();
    void transformBoundingBoxWithMatrix();
    // The local frame is in use: always, or while no particle lives.
    bool useLocalFrame() const;
    void setFlip(int flipped);
    // Baked-mesh particles: idle until the animation manager offers meshes.
    void computeAMVInfos();
    // Per-slot variation in [0, 1]: k1 from the slot, k2 with the death
    // time, k3 with the flag word.
    void getVariation(const QAN_Particle* p, f32& k1, f32& k2, f32& k3) const;
    f32 getLifeRatio(const QAN_Particle* p) const;
    // The emitter's size curve at its time, (1, 1) without one.
    Vec2d getEmitterSizeFactor() const;

    // The colour the whole emitter is drawn with: base (or white without
    // light) times the colour factor, global alpha, the emitter's colour and
    // alpha curves and the fade while dying.
    Color computeDrawColor() const;

    // ---- drawing
    // Impostor capture or plain drawing; always 1.
    int render(const GraphicComponent* gc, const vector<View*>& views);
    // 1 when the mesh was submitted (to the views' lists, or drawn at once
    // into the current target when inTarget is set), else 0.
    int drawParticles(const GraphicComponent* gc, const vector<View*>& views, int inTarget);
    // Captures the particles into the impostor target over the emitter's
    // box; the captured picture is shown only with m_showImpostorRender.
    void impostorRender(const GraphicComponent* gc, const vector<View*>& views);

    // ---- quads (four VertexPCT each, the write pointer advanced by 96 bytes)
    // Every live particle in slot order, at most the count to display;
    // gives the number of quads written.
    u32 fillParticuleArray(VertexPCT* out);
    void fillNormal(const QAN_Particle& p, const Texture* texture, VertexPCT*& out, const Vec2d& uvScale);
    static void Quad_ToVB(VertexPCT*& out, f32 angle, u32 colour, const Vec3d& centre, const Vec2d& size,
                          const Vec2d& uv0, const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell);
    static void Quad_ToVBPivot(VertexPCT*& out, const QAN_Particle& p, const Vec2d& pivotOffset, const Vec2d& uv0,
                               const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell);
    static void Quad_ToVBOrient(VertexPCT*& out, const QAN_Particle& p, const Vec2d& pivot, const Vec2d& uv0,
                                const Vec2d& uv1, const Vec2d& uvScale, const Vec2d& cell);

    u32 getParticleIndex(const QAN_Particle* p) const { return u32(p - m_pParticleArrayIndex); }
    const QAN_ParticleGenerator_Template* getTemplate() const { return m_template; }

    u32 m_activeParticlesCount = 0;
    f32 m_lastUpdateTime = 0.0f;
    f32 m_particlesToEmitExact = 0.0f;
    bbool m_generationStarted = 1;
    u32 m_FrameDieCount = 0xFFFFFFFFu;
    u32 m_totalParticlesGenerated = 0;
    u32 m_maxParticulesClamp = 0xFFFFFFFFu;
    u32 m_maxParticlesNeed = 0;
    QAN_Particle* m_pParticleArrayIndex = nullptr;
    const QAN_ParticleGenerator_Template* m_template = nullptr;
    SafeArray<u32, 8, MemoryId::mId_Particle> m_pFreeParticleIndex;
    renderTarget* m_renderTargetImpostor = nullptr;
    Quad3DPrim m_3dQuad;
    GFX_MATERIAL m_impostorMaterial;
    ParticleGeneratorParameters m_params;
    u32 m_particlesCountVtx = 0;
    u32 m_particlesCountVtxToDisplay = 0;
    bbool m_computeAABB = 0;
    JobUpdateParticle* m_jobParticle = nullptr;
    f32 m_currentTime = 0.0f;
    f32 m_maxParLiveTimeFromPhases = 0.0f;
    bbool m_isRender = 1;
    QAN_Mesh m_mesh;
    Color m_ambColor = Color::white();
    Color m_factorColor = Color::white();
    GFXPrimitiveParam m_primitiveParam;
    bbool m_renderInTarget = 0;
    f32 m_alpha = 1.0f;
    void* m_particlesZOrdering = nullptr;
    bbool m_checkValidity = 0;
    bbool m_aabbNeedCompute = 1;
    bbool m_useAnim = 0;
    u32 m_SplitCurPos = 0;
    f32* m_spliterAngle = nullptr;
    f32 m_LocalRotationZ = 0.0f;
    Vec2d m_LocalScale = Vec2d(1.0f, 1.0f);
    Vec2d m_LocalScaleMultiplier = Vec2d(1.0f, 1.0f);
    SIMDSoftware::simd::Matrix44 m_transformMatrix44;
    Vec3d m_transformGravity = Vec3d(0.0f, 0.0f, 0.0f);
    u32 m_animId = 0xFFFFFFFFu;
    u32 m_atlasMaxIndex = 0;
    const BezierBranchCore* m_BezierBranchCore = nullptr;
    vector<SingleAnimDataRuntime> m_animListRuntime;

private:
    void refreshAtlasMaxIndex();
    // Step 9 of a new particle's set-up; FOLLOW mode leaves particles
    // without template animation unanimated.
    void initParticleUV(QAN_Particle* p, bool followMode);
    void drawRandomUVFrame(QAN_Particle* p) const;
    void applyUVFlags(QAN_Particle* p) const;
    f32 drawLifeEnd(f32 t) const;
    void buildSplitAngles();
    void initBezierShape(QAN_Particle* p, const BezierBranchCore* core, f32 b, f32 x, Vec3d& d);
    void prewarmPhase(QAN_Particle* p, u32 k);

    // The baked-mesh warning is given once.
    bbool m_amvWarned = 0;
    // Entries of m_spliterAngle: a later template may ask for more.
    u32 m_spliterCount = 0;

    static void destroyAllGenerators();

    static s32 randomLCG;
    static SafeArray<ParticleGeneratorPoolEntry, 8, MemoryId::mId_Particle> m_pool;
    static SafeArray<u32, 8, MemoryId::mId_Particle> m_freeIndexes;
    static SafeArray<u32, 8, MemoryId::mId_Particle> m_indexesToFree;
};

} // namespace QAN
