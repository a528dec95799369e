// The per-frame path of a particle generator: the die countdown, the emitter
// curves, the local frame, and the job that emits and moves the particles.
#include "engine/display/particle/ParticuleGenerator.h"

#include "core/Log.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/Texture.h"
#include "engine/display/particle/JobUpdateParticle.h"
#include "engine/scheduler/Scheduler.h"
#include "gameplay/Components/Misc/BezierBranchCore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace QAN
{

namespace
{

// Advances one generator in two stages that share m_params, the generator's own copy of its
// settings. The update method samples the emitter curves, writes the results over the parameters,
// prepares the matrix and the local gravity, and queues the job context. The mainJobUpdateParticle
// method then seeds the working box, runs one of three mode updates over the particle slots and
// turns the box by the matrix. m_currentTime moves only in the mode updates, so the curves sampled
// in update see the time the previous pass left. The mode updates need m_transformGravity to be
// set beforehand.
constexpr f32 DegToRad = MTH_PI / 180.0f;
// Phases shorter than this are taken as this long: a loop of zero-length
// phases would never end, and stretched animation divides by the length.
constexpr f32 MinPhaseLife = 1e-4f;

// A curve's pair is a range: m_x at k = 0 and m_y at k = 1. The range (2, 6) with k = 0.25 gives
// 3.
f32 lerpK(const Vec2d& v, f32 k)
{
    return v.m_x + (v.m_y - v.m_x) * k;
}

// Scaling by 256 gives each byte value an equal share of the unit range, so 0.5 becomes 128. An
// input of 1.0 reaches 256 and needs the upper clamp, and negative curve values end at 0.
u8 packUnit(f32 c)
{
    return u8(std::min(std::max(256.0f * c, 0.0f), 255.0f));
}

// The factor can pass 1 when a phase overruns, so the result is clamped before the narrowing: 100
// towards 20 at 1.5 gives -20, stored as 0.
u8 lerpByte(u8 from, u8 to, f32 f)
{
    const f32 v = f32(from) + (f32(to) - f32(from)) * f;
    return u8(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

// With no cooked angle the direction is stored as given and no random number is drawn, even if a
// spread is set. Otherwise x and y are rebuilt from an angle at unit length, and z passes through.
void ParticleGeneratorParameters::setVelocity(const Vec3d& v)
{
    if (m_velParamAngle == 0.0f)
    {
        m_vel = v;
        return;
    }
    // acos returns NaN outside -1 to 1, which rounding in a normalised vector can reach, so those
    // cases are answered directly. acos covers only the upper half turn, and the sign of y selects
    // the lower one: (0, -1) gives 90 degrees, then -90.
    f32 base = v.m_x < -1.0f ? MTH_PI : (v.m_x > 1.0f ? 0.0f : std::acos(v.m_x));
    if (v.m_y < 0.0f)
        base = -base;
    // The cooked angle and its spread are in degrees, the base in radians. A base of -90 degrees
    // with an angle of 30 and no spread ends at -60 degrees.
    const f32 angle =
            base + (m_velParamAngle + QAN_ParticleGenerator::randomRange(-m_velParamAngleDelta, m_velParamAngleDelta)) *
                           DegToRad;
    m_vel = Vec3d(std::cos(angle), std::sin(angle), v.m_z);
}

// BOOL_cond uses the frame only while no particle is alive, so the answer can change as particles
// come and go. A caller that needs one answer for a whole pass has to keep it.
bool QAN_ParticleGenerator::useLocalFrame() const
{
    return m_params.m_useMatrix == BOOL_true || (m_params.m_useMatrix == BOOL_cond && m_activeParticlesCount == 0);
}

// The result starts at one on both axes, so callers can multiply by it without testing whether the
// curve is active.
Vec2d QAN_ParticleGenerator::getEmitterSizeFactor() const
{
    Vec2d sf(1.0f, 1.0f);
    if (m_params.m_parEmitSizeXY.isActive())
        m_params.m_parEmitSizeXY.getValue(sf, m_currentTime);
    return sf;
}

// Born at 2 and dying at 6, a particle at time 3 gives 0.25. The ratio is not clamped and passes 1
// when a particle outlives its die time. An empty or negative span counts as fully aged, which
// also avoids dividing by zero.
f32 QAN_ParticleGenerator::getLifeRatio(const QAN_Particle* p) const
{
    const f32 span = p->m_dieTime - p->m_birthTime;
    return span > 0.0f ? (m_currentTime - p->m_birthTime) / span : 1.0f;
}

// The three factors lie in 0 to 1 and place a particle inside the ranges its curves return. They
// are recomputed instead of stored: slot 300 keeps its low byte, 44, so k1 is 44 / 255, about
// 0.17. k2 mixes in the die time and k3 the state bits from bit 4 up, so the three differ within
// one particle.
void QAN_ParticleGenerator::getVariation(const QAN_Particle* p, f32& k1, f32& k2, f32& k3) const
{
    // From the slot, not the record's address, so runs repeat.
    const u32 slot = getParticleIndex(p);
    k1 = f32(slot & 0xFFu) / 255.0f;
    k2 = f32((slot + Criteria::toUnsigned(p->m_dieTime)) & 0xFFu) / 255.0f;
    k3 = f32((slot + (p->m_state >> 4)) & 0xFFu) / 255.0f;
}

void QAN_ParticleGenerator::update(f32 dt, int stopCreation)
{
    // 0xFFFFFFFF means no countdown is running. While one runs, creation is stopped whatever the
    // caller passed. A count of 2 drops to 1, then to 0, and the third update calls reInit.
    if (m_FrameDieCount != 0xFFFFFFFFu)
    {
        stopCreation = 1;
        if (m_FrameDieCount == 0)
            reInit();
        else
            --m_FrameDieCount;
    }
    m_isRender = 1;
    // Done once per request: both boxes shrink to the emitter's position, so there is a valid box
    // before any particle has grown it.
    if (m_aabbNeedCompute && m_computeAABB)
    {
        m_params.m_boundingWorking = AABB(Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y));
        m_params.m_bounding = m_params.m_boundingWorking;
        m_aabbNeedCompute = 0;
    }
    // Nothing is alive and nothing may be born, so the curves and the job are skipped. The
    // generator's time stands still meanwhile, because only the job's mode updates advance it.
    if (m_activeParticlesCount == 0 && stopCreation)
        return;

    ParticleGeneratorParameters& params = m_params;
    const f32 t = m_currentTime;
    // An active curve overwrites the working parameter on each update, so a value set there by
    // hand lasts only while the curve is inactive. Gravity must be written before the transform
    // step below, which reads it.
    if (params.m_parEmitGravity.isActive())
        params.m_parEmitGravity.getValue(params.m_grav, t);
    if (params.m_parEmitAcceleration.isActive())
        params.m_parEmitAcceleration.getValue(params.m_acc, t);
    // One angle in degrees is drawn per update and replaces x and y of the emission direction,
    // leaving z. When flipped, 180 - a mirrors it left to right: 30 becomes 150. Randomised
    // directions ignore this curve.
    if (!params.m_randomizeDirection && params.m_parEmitVelocityAngle.isActive())
    {
        Vec2d range(0.0f, 0.0f);
        params.m_parEmitVelocityAngle.getValue(range, t);
        f32 a = randomRange(range.m_x, range.m_y);
        if (params.m_flipped && (params.m_canFlipAngleMin || params.m_canFlipAngleMax))
            a = 180.0f - a;
        params.m_vel.m_x = std::cos(a * DegToRad);
        params.m_vel.m_y = std::sin(a * DegToRad);
    }
    if (params.m_parEmitAngularSpeed.isActive())
    {
        Vec2d range(0.0f, 0.0f);
        params.m_parEmitAngularSpeed.getValue(range, t);
        params.m_angularSpeed.m_value = randomRange(range.m_x, range.m_y) * DegToRad;
    }
    // The curve's range already holds the spread, so the separate angle delta is cleared to keep
    // it from being added again. The stored angle has the opposite sign to the curve's: a draw of
    // 30 is stored as -30 degrees in radians.
    if (params.m_parEmitAngle.isActive())
    {
        Vec2d range(0.0f, 0.0f);
        params.m_parEmitAngle.getValue(range, t);
        f32 a = randomRange(range.m_x, range.m_y);
        if (params.m_flipped && params.m_canFlipInitAngle)
            a = 180.0f - a;
        params.m_initAngle.m_value = -a * DegToRad;
        params.m_angleDelta.m_value = 0.0f;
    }
    // Both branches must set m_transformGravity, since the mode updates read it and not m_grav.
    // computeTransformMatrix sets it along with the matrix.
    if (useLocalFrame() || params.m_useActorTranslation)
        computeTransformMatrix();
    else
        m_transformGravity = params.m_grav;
    computeAMVInfos();
    if (m_maxParticlesNeed == 0 || !m_jobParticle)
        return;
    JobUpdateParticleContext& context = m_jobParticle->m_context;
    context.m_deltaTime = dt;
    // A stop request blocks creation only when the emit count is 0xFFFFFFFF. With any other count
    // creation stays enabled, although the early return above still ends the updates once no
    // particle is left alive.
    context.m_disableCreation = (stopCreation && params.m_emitParticlesCount == 0xFFFFFFFFu) ? 1 : 0;
    context.m_pParticleGenerator = this;
    if (Scheduler* scheduler = Scheduler::getptr())
        scheduler->pushJob(m_jobParticle);
}

void QAN_ParticleGenerator::computeAMVInfos()
{
    // Baked animated meshes come with the animation manager's mesh ids;
    // until it offers them, a template naming one draws nothing.
    if (m_template && !m_template->m_amvPath.isEmpty() && !m_amvWarned)
    {
        QAN_LOG_WARNING("Particle generator: baked-mesh particles are not drawn yet");
        m_amvWarned = 1;
    }
}

// The order matters: the box is seeded, the mode update grows it around the particles, the matrix
// turns it, and only then is it published.
void QAN_ParticleGenerator::mainJobUpdateParticle(f32 dt, int disableCreation, int synchronous)
{
    // Read once, before the mode update changes the live count. With BOOL_cond a second call at
    // the end could give another answer and leave the box in the wrong space.
    const bool localFrame = useLocalFrame();
    // The seed must be in the same space as the particles that will grow it: the emitter's
    // position when the box is computed or actor translation is on, otherwise the origin. With
    // neither a computed box nor a local frame the working box is left alone.
    if (m_computeAABB || localFrame)
        m_params.m_boundingWorking = (m_computeAABB || m_params.m_useActorTranslation)
                                             ? AABB(Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y))
                                             : AABB(Vec2d(0.0f, 0.0f));
    // Gives the emitter a head start before its first particle. dt is taken off because the mode
    // update below adds it again: a start of 5 with a dt of 0.1 asks for 4.9. The floor at zero
    // covers a dt longer than the head start.
    if (!disableCreation && m_totalParticlesGenerated == 0 && m_params.m_initLifeTime != 0.0f)
        spawnAtTime(std::max(m_params.m_initLifeTime - dt, 0.0f));
    switch (m_params.m_genMode)
    {
    case PARGEN_MODE_FOLLOW:
        updateModeFollow(dt, disableCreation);
        break;
    case PARGEN_MODE_MANUAL:
        updateModeManual(dt);
        break;
    default:
        updateModeComplex(dt, disableCreation);
        break;
    }
    if (localFrame)
        transformBoundingBoxWithMatrix();
    // Outside a synchronous call the new box stays in m_boundingWorking, and m_bounding keeps its
    // previous value.
    if (synchronous && m_computeAABB)
        m_params.m_bounding = m_params.m_boundingWorking;
}

namespace
{

// The mode updates ask this after advancing the time, so an emitter waiting for its texture still
// ages but neither emits nor moves anything.
bool textureReady(const ParticleGeneratorParameters& params)
{
    const Texture* texture = params.m_material.getTexture(TEXSET_ID_DIFFUSE);
    return texture && texture->isPhysicallyLoaded();
}

} // namespace

// Works in two passes over the slots. The first ends particles and changes phases, and the second
// moves and colours the survivors. The second stops once it has seen m_activeParticlesCount of
// them, so each death in the first pass must lower that count exactly once.
void QAN_ParticleGenerator::updateModeComplex(f32 dt, int disableCreation)
{
    ParticleGeneratorParameters& params = m_params;
    m_currentTime += dt;
    if (!textureReady(params))
        return;
    // Emission and sorting come before both passes: sorting moves whole records between slots,
    // which would upset a loop already walking them.
    emitParticles(computeParticleToEmitCount(dt, disableCreation));
    updateZSort();
    const f32 t = m_currentTime;
    const Vec3d acc = m_transformGravity + params.m_acc;
    const BezierBranchCore* core = getUsableBezierCore();
    const bool follow = params.m_FollowBezier != 0 && core;
    const f32 length = follow ? core->m_curve.getTotalLength() : 0.0f;
    const bool loopTemplate = m_template && m_template->m_loop;

    // Deaths and phase changes. A particle takes at most one pass over its
    // phases an update.
    for (u32 i = 0; i < m_maxParticlesNeed; ++i)
    {
        QAN_Particle* p = m_pParticleArrayIndex + i;
        if (!p->isAlive())
            continue;
        // Steers the velocity along the path's tangent while keeping the speed; the position is
        // still integrated in the second pass. On a path of length 10, a particle at 9 moving 2
        // stores 11, keeps its last direction and is no longer steered. Moving backwards below 0
        // is not stored.
        if (follow && p->m_bezierDist <= length)
        {
            const f32 speed = p->m_vel.norm();
            const f32 dist = params.m_FollowBezier > 0 ? p->m_bezierDist + speed * dt : p->m_bezierDist - speed * dt;
            if (dist >= 0.0f)
            {
                p->m_bezierDist = dist;
                if (dist <= length)
                {
                    Vec3d pos(0.0f, 0.0f, 0.0f), tan(1.0f, 0.0f, 0.0f);
                    core->m_curve.getPosTanAtDistance(dist, pos, tan);
                    tan.normalize();
                    p->m_vel = tan * (params.m_FollowBezier > 0 ? speed : -speed);
                }
            }
        }
        // For a looping template the die time is ignored, and only running out of phases ends a
        // particle.
        if (!loopTemplate && p->m_dieTime <= t)
        {
            deallocateParticle(p);
            --m_activeParticlesCount;
            continue;
        }
        u32 steps = 0;
        // One long frame can cross several phases, and the step limit bounds the work. With no
        // phases at all the loop is not entered.
        while (t - p->m_initTime >= std::max(p->m_phaselifeTime, MinPhaseLife) && steps < params.m_nbPhase)
        {
            ++steps;
            // The overrun is carried over so that phase timing does not drift with the frame rate:
            // a phase of 0.5 aged 0.7 starts the next one 0.2 in the past.
            const f32 remaining = (t - p->m_initTime) - std::max(p->m_phaselifeTime, MinPhaseLife);
            ++p->m_curPhase;
            // Looping back needs creation to be enabled, so a stopped emitter lets its looping
            // particles finish their last phase and die.
            if (p->m_curPhase == params.m_nbPhase && !disableCreation && p->hasFlag(PAR_F_LOOP))
                p->m_curPhase = 0;
            if (p->m_curPhase >= params.m_nbPhase)
            {
                deallocateParticle(p);
                --m_activeParticlesCount;
                break;
            }
            params.initToNextPhase(p, t - remaining, this);
        }
    }

    const Vec2d sf = getEmitterSizeFactor();
    const bool positionCurve = params.m_parPosition.isActive() && !follow;
    const bool accCurves = params.m_parAccelerationX.isActive() || params.m_parAccelerationY.isActive() ||
                           params.m_parAccelerationZ.isActive();
    const bool velCurve = params.m_parVelocityMult.isActive();
    const bool angleCurve = params.m_parAngle.isActive();
    u32 handled = 0;
    for (u32 i = 0; i < m_maxParticlesNeed && handled < m_activeParticlesCount; ++i)
    {
        QAN_Particle* p = m_pParticleArrayIndex + i;
        if (!p->isAlive())
            continue;
        ++handled;
        const f32 r = getLifeRatio(p);
        const f32 pa = t - p->m_initTime;
        f32 k1, k2, k3;
        getVariation(p, k1, k2, k3);
        p->m_velMult = 1.0f;
        Vec3d v = p->m_vel;
        // The curve places the particle relative to the emitter, and the velocity is derived from
        // the step taken so that orientation by direction still works. With a dt of zero the old
        // velocity is kept instead of dividing by it.
        if (positionCurve)
        {
            Vec3d offset(0.0f, 0.0f, 0.0f);
            params.m_parPosition.getValue(offset, r);
            const Vec3d next = params.m_pos + offset;
            if (dt > 0.0f)
                p->m_vel = (next - p->m_pos) * (1.0f / dt);
            p->m_pos = next;
            v = p->m_vel;
        }
        else
        {
            // Acceleration gathers in m_velAcc, apart from m_vel, so friction and the velocity
            // multiplier below act on the launch velocity only.
            p->m_velAcc += acc * dt;
            if (accCurves)
            {
                Vec2d cx(0.0f, 0.0f), cy(0.0f, 0.0f), cz(0.0f, 0.0f);
                if (params.m_parAccelerationX.isActive())
                    params.m_parAccelerationX.getValue(cx, r);
                if (params.m_parAccelerationY.isActive())
                    params.m_parAccelerationY.getValue(cy, r);
                if (params.m_parAccelerationZ.isActive())
                    params.m_parAccelerationZ.getValue(cz, r);
                // Each axis uses a different factor, so a particle near the top of one range is
                // not near the top of all three. The x value is negated here because setFlip
                // mirrors m_acc but not these curves.
                f32 ax = lerpK(cx, k2);
                if (params.m_flipped && params.m_canFlipAccel)
                    ax = -ax;
                p->m_velAcc += Vec3d(ax, lerpK(cy, k3), lerpK(cz, k1)) * dt;
            }
            // Friction is a factor per update, not per second.
            p->m_vel *= params.m_friction;
            v = p->m_vel;
            if (velCurve)
            {
                Vec2d c(0.0f, 0.0f);
                params.m_parVelocityMult.getValue(c, r);
                p->m_velMult = lerpK(c, k1);
                v *= p->m_velMult;
            }
            v += p->m_velAcc;
            p->m_pos += v * dt;
        }
        if (p->hasFlag(PAR_F_ORIENTDIR))
        {
            // Uses the velocity actually moved by, with the multiplier and gathered acceleration
            // included, not the stored m_vel. The flipped case turns the result by half a turn.
            Vec3d n = v;
            n.normalize();
            p->m_angle.m_value = atan2Poly(n.m_y, n.m_x) + p->m_angleInit.m_value;
            if (params.m_canFlipOrientDir && params.m_flipped)
                p->m_angle.m_value -= MTH_PI;
        }
        else if (p->hasFlag(PAR_F_ORIENTRADIAL))
        {
            Vec3d n = p->m_pos - params.m_pos;
            n.normalize();
            p->m_angle.m_value = atan2Poly(n.m_y, n.m_x) + p->m_angleInit.m_value;
            if (params.m_canFlipOrientDir && params.m_flipped)
                p->m_angle.m_value -= MTH_PI;
        }
        else if (angleCurve)
        {
            // The curve gives an absolute angle in degrees and replaces the current one, so
            // angular speed has no effect while it is active.
            Vec2d c(0.0f, 0.0f);
            params.m_parAngle.getValue(c, r);
            p->m_angle.m_value = lerpK(c, k1) * DegToRad;
        }
        else
            p->m_angle.m_value += p->m_angularSpeed.m_value * dt;
        updateBlendings(p, r);
        p->m_curSize.m_x *= sf.m_x;
        p->m_curSize.m_y *= sf.m_y;
        if (p->hasFlag(PAR_F_ANIM))
            updateParticleAnim(p, pa, r);
        // Must follow the size scaling, because the box grows by the particle's current size and
        // position.
        if (m_computeAABB)
            updateAABB(p);
        SetUVFromUVmode(p);
    }
    m_particlesCountVtxToDisplay = handled;
}

// A simpler pass than the complex mode: particles end only by running out of phases, and
// acceleration goes straight into m_vel, so friction damps it too.
void QAN_ParticleGenerator::updateModeFollow(f32 dt, int disableCreation)
{
    ParticleGeneratorParameters& params = m_params;
    m_currentTime += dt;
    if (!textureReady(params))
        return;
    const u32 n = computeParticleToEmitCount(dt, disableCreation);
    for (u32 i = 0; i < n; ++i)
        addOneNewFollowParticle();
    const f32 t = m_currentTime;
    const Vec3d acc = m_transformGravity + params.m_acc;
    const Vec2d sf = getEmitterSizeFactor();
    u32 handled = 0;
    for (u32 i = 0; i < m_maxParticlesNeed; ++i)
    {
        QAN_Particle* p = m_pParticleArrayIndex + i;
        if (!p->isAlive())
            continue;
        // At most one phase change per update, and the next phase starts at the current time, so
        // any overrun is dropped. Unlike in the complex mode, looping does not depend on creation
        // being enabled.
        if (t - p->m_initTime >= p->m_phaselifeTime)
        {
            ++p->m_curPhase;
            if (p->m_curPhase == params.m_nbPhase && p->hasFlag(PAR_F_LOOP))
                p->m_curPhase = 0;
            if (p->m_curPhase >= params.m_nbPhase)
            {
                deallocateParticle(p);
                --m_activeParticlesCount;
                continue;
            }
            params.initToNextPhase(p, t, this);
        }
        ++handled;
        const f32 pa = t - p->m_initTime;
        p->m_vel += acc * dt;
        p->m_vel *= params.m_friction;
        p->m_pos += p->m_vel * dt;
        p->m_angle.m_value += p->m_angularSpeed.m_value * dt;
        const f32 r = getLifeRatio(p);
        updateBlendings(p, r);
        p->m_curSize.m_x *= sf.m_x;
        p->m_curSize.m_y *= sf.m_y;
        if (p->hasFlag(PAR_F_ANIM))
            updateParticleAnim(p, pa, r);
        SetUVFromUVmode(p);
        if (m_computeAABB)
            updateAABB(p);
    }
    m_particlesCountVtxToDisplay = handled;
}

// Neither emits, moves nor ends particles; it only advances their phases and refreshes their look.
// The velocity of a placed particle serves just to orient it.
void QAN_ParticleGenerator::updateModeManual(f32 dt)
{
    ParticleGeneratorParameters& params = m_params;
    m_currentTime += dt;
    if (!textureReady(params))
        return;
    const f32 t = m_currentTime;
    const Vec2d sf = getEmitterSizeFactor();
    u32 handled = 0;
    for (u32 i = 0; i < m_maxParticlesNeed; ++i)
    {
        QAN_Particle* p = m_pParticleArrayIndex + i;
        if (!p->isAlive())
            continue;
        ++handled;
        if (t - p->m_initTime >= p->m_phaselifeTime && params.m_nbPhase != 0)
        {
            const u32 next = p->m_curPhase + 1;
            // Past its last phase without looping, a placed particle stays
            // on that phase: there is no phase beyond the list to read.
            if (next < params.m_nbPhase || p->hasFlag(PAR_F_LOOP))
            {
                p->m_curPhase = next < params.m_nbPhase ? next : 0;
                params.initToNextPhase(p, t, this);
            }
        }
        const f32 r = getLifeRatio(p);
        updateBlendings(p, r);
        p->m_curSize.m_x *= sf.m_x;
        p->m_curSize.m_y *= sf.m_y;
        if (p->hasFlag(PAR_F_ORIENTDIR))
        {
            Vec3d n = p->m_vel;
            n.normalize();
            p->m_angle.m_value = atan2Poly(n.m_y, n.m_x) + params.m_initAngle.m_value;
        }
        if (p->hasFlag(PAR_F_ANIM))
            updateParticleAnim(p, t - p->m_initTime, r);
    }
    m_particlesCountVtxToDisplay = handled;
}

// The phase blend runs first and the life curves then overwrite its result, so an active alpha,
// colour or size curve wins over the phases.
void QAN_ParticleGenerator::updateBlendings(QAN_Particle* p, f32 ratio) const
{
    const ParticleGeneratorParameters& params = m_params;
    if (p->hasFlag(PAR_F_BLENDTONEXT))
    {
        // A phase of zero length stays at its starting colour and size instead of dividing by
        // zero.
        const f32 f = p->m_phaselifeTime != 0.0f ? (m_currentTime - p->m_initTime) / p->m_phaselifeTime : 0.0f;
        const ColorInteger& a = p->m_initColor;
        const ColorInteger& b = p->m_dstColor;
        p->m_curColor = ColorInteger(lerpByte(a.getRed(), b.getRed(), f), lerpByte(a.getGreen(), b.getGreen(), f),
                                     lerpByte(a.getBlue(), b.getBlue(), f), lerpByte(a.getAlpha(), b.getAlpha(), f));
        p->m_curSize = p->m_initSize + (p->m_dstSize - p->m_initSize) * f;
    }
    f32 k1, k2, k3;
    getVariation(p, k1, k2, k3);
    if (params.m_parAlpha.isActive())
    {
        Vec2d c(0.0f, 0.0f);
        params.m_parAlpha.getValue(c, ratio);
        p->m_curColor.setAlpha(packUnit(lerpK(c, k2)));
    }
    if (params.m_parRGB.isActive())
    {
        // The first colour curve switches all four on: while it is inactive the others are not
        // read. The mask keeps the particle's curve number inside the array.
        const ParLifeTimeCurve* curves[4] = {&params.m_parRGB, &params.m_parRGB1, &params.m_parRGB2, &params.m_parRGB3};
        Vec3d c(0.0f, 0.0f, 0.0f);
        curves[p->getColCurveID() & 3]->getValue(c, ratio);
        p->m_curColor.setRed(packUnit(c.m_x));
        p->m_curColor.setGreen(packUnit(c.m_y));
        p->m_curColor.setBlue(packUnit(c.m_z));
    }
    if (params.m_parSize.isActive())
    {
        Vec2d c(0.0f, 0.0f);
        params.m_parSize.getValue(c, ratio);
        // Width and height use the same factor, so a particle drawn wide is also drawn high in its
        // range. A uniform scale takes precedence over the separate height curve: a width of 3
        // with a scale of 2 gives a height of 6.
        const f32 width = lerpK(c, k1);
        f32 height = width;
        if (params.m_uniformScale != 0.0f)
            height = width * params.m_uniformScale;
        else if (params.m_parSizeY.isActive())
        {
            Vec2d cy(0.0f, 0.0f);
            params.m_parSizeY.getValue(cy, ratio);
            height = lerpK(cy, k1);
        }
        p->m_curSize = Vec2d(width, height);
    }
}

// Three ways to pick the atlas frame, in order: the life curve, a range stretched over the phase,
// or a range cycled at the template's frequency.
void QAN_ParticleGenerator::updateParticleAnim(QAN_Particle* p, f32 phaseAge, f32 ratio) const
{
    if (m_params.m_parAnim.isActive())
    {
        const f32 drawn = m_params.m_parAnim.getValue(ratio);
        // A negative value wraps round as an unsigned number: -2 becomes 0xFFFFFFFE, and the limit
        // below turns that into the last frame.
        u32 frame = drawn >= 0.0f ? Criteria::toUnsigned(drawn) : 0xFFFFFFFFu - Criteria::toUnsigned(-drawn) + 1u;
        if (frame > m_atlasMaxIndex - 1)
            frame = m_atlasMaxIndex - 1;
        p->m_indexUV = s32(frame);
        return;
    }
    const s32 start = p->m_startAnimIndex;
    const s32 end = p->m_endAnimIndex;
    if (p->hasFlag(PAR_F_ANIMSTRETCH))
    {
        const s32 lo = std::min(start, end);
        const s32 hi = std::max(start, end);
        // The extra 1 gives the last frame as long a share as the others. Frames 4 to 7 at half
        // the phase give 4 + 0.5 * 4 = 6, and at the end the 8 is clamped to 7. The range plays
        // from low to high even if its ends are swapped.
        const f32 f = phaseAge / std::max(p->m_phaselifeTime, MinPhaseLife);
        const f32 frame = f32(lo) + f * f32(hi + 1 - lo);
        p->m_indexUV = s32(std::clamp(frame, f32(lo), f32(hi)));
        return;
    }
    // Both ends count, so 4 to 7 is four frames. At age 1.5 and frequency 4 the step is 6 % 4 = 2,
    // giving frame 6, or frame 5 when the range runs from 7 down to 4. The 64-bit subtraction
    // cannot overflow.
    const u32 n = u32(std::abs(s64(end) - s64(start)) + 1);
    const f32 freq = m_template ? m_template->m_AnimUVfreq : 1.0f;
    const u32 k = Criteria::toUnsigned(phaseAge * freq) % n;
    p->m_indexUV = end >= start ? start + s32(k) : start - s32(k);
}

void QAN_ParticleGenerator::updateAABB(const QAN_Particle* p)
{
    // 0.7071068 is half the diagonal of a unit square, so a square particle stays inside at any
    // rotation: a side of 2 reaches 1.414 each way.
    const Vec2d half = p->m_curSize * 0.7071068f;
    // With actor translation the particle positions are relative to the emitter, while the box was
    // seeded at the emitter's position, so that position is added here.
    // transformBoundingBoxWithMatrix takes it off again.
    Vec2d centre(p->m_pos.m_x, p->m_pos.m_y);
    if (m_params.m_useActorTranslation)
        centre += Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y);
    m_params.m_boundingWorking.grow(centre - half);
    m_params.m_boundingWorking.grow(centre + half);
}

void QAN_ParticleGenerator::updateZSort()
{
    const PARGEN_ZSORT_MODE mode = m_template ? m_template->m_zSortMode : PARGEN_ZSORT_NONE;
    if (mode == PARGEN_ZSORT_NONE || m_maxParticlesNeed == 0)
        return;
    const bool newerFirst = mode == PARGEN_ZSORT_NEWER_FIRST;
    // Live records go to the front and dead ones compare as equal, which keeps the ordering
    // consistent as std::sort requires. Slot numbers change here, so the free list must be rebuilt
    // straight after.
    std::sort(m_pParticleArrayIndex, m_pParticleArrayIndex + m_maxParticlesNeed,
              [newerFirst](const QAN_Particle& a, const QAN_Particle& b) {
                  if (a.isAlive() != b.isAlive())
                      return a.isAlive();
                  if (!a.isAlive())
                      return false;
                  return newerFirst ? a.m_birthTime > b.m_birthTime : a.m_birthTime < b.m_birthTime;
              });
    updateFreeIndexListAfterSort();
}

// Relies on the sort having packed the live particles at the front, so the walk from the end can
// stop at the first live one. With 3 alive in 10 slots it pushes 9 down to 3, leaving the lowest
// free slot at the back.
void QAN_ParticleGenerator::updateFreeIndexListAfterSort()
{
    m_pFreeParticleIndex.clear();
    for (u32 i = m_maxParticlesNeed; i-- > 0;)
    {
        if (m_pParticleArrayIndex[i].isAlive())
            break;
        m_pFreeParticleIndex.push_back(i);
    }
}

void QAN_ParticleGenerator::computeTransformMatrix()
{
    using namespace SIMDSoftware::simd;
    const ParticleGeneratorParameters& params = m_params;
    m_transformMatrix44.setIdentity();
    const Vec3d& pos = params.m_pos;
    if (params.m_useMatrix != BOOL_false)
    {
        const f32 c = std::cos(m_LocalRotationZ);
        const f32 s = std::sin(m_LocalRotationZ);
        const Vec2d scale = m_LocalScale;
        const Float4 i = makeFloat4(c * scale.m_x, s * scale.m_x, 0.0f, 0.0f);
        const Float4 j = makeFloat4(-s * scale.m_y, c * scale.m_y, 0.0f, 0.0f);
        Float4 tr = makeFloat4(0.0f, 0.0f, 0.0f, 1.0f);
        if (!params.m_useActorTranslation)
        {
            // Rotation and scale about the emitter (row vectors).
            const f32 rx = pos.m_x * i.m_x + pos.m_y * j.m_x;
            const f32 ry = pos.m_x * i.m_y + pos.m_y * j.m_y;
            tr = makeFloat4(pos.m_x - rx, pos.m_y - ry, 0.0f, 1.0f);
        }
        m_transformMatrix44 = Matrix44(i, j, makeFloat4(0.0f, 0.0f, 1.0f, 0.0f), tr);
        // Gravity in the local frame: inverse rotation, then inverse scale,
        // skipped on an axis scaled to nothing.
        const Vec3d g = params.m_grav;
        Vec3d local(g.m_x * c + g.m_y * s, -g.m_x * s + g.m_y * c, g.m_z);
        if (scale.m_x != 0.0f)
            local.m_x /= scale.m_x;
        if (scale.m_y != 0.0f)
            local.m_y /= scale.m_y;
        m_transformGravity = local;
    }
    else
        m_transformGravity = params.m_grav;
    if (params.m_useActorTranslation)
    {
        // Added after the rotation part is built, so the actor's position and offset are not
        // rotated. The offset does follow the local scale.
        Float4 t = m_transformMatrix44.T();
        t.m_x += pos.m_x + params.m_actorTranslationOffset.m_x * m_LocalScale.m_x;
        t.m_y += pos.m_y + params.m_actorTranslationOffset.m_y * m_LocalScale.m_y;
        t.m_z += pos.m_z;
        m_transformMatrix44.setT(t);
    }
}

// A turned box is no longer aligned to the axes, so the four corners are transformed and a new box
// is grown around them. The first corner starts that box, so no earlier content can widen it.
void QAN_ParticleGenerator::transformBoundingBoxWithMatrix()
{
    AABB& box = m_params.m_boundingWorking;
    Vec2d offset(0.0f, 0.0f);
    if (m_params.m_useActorTranslation)
        offset = Vec2d(m_params.m_pos.m_x, m_params.m_pos.m_y);
    const Vec2d corners[4] = {box.m_Min - offset, Vec2d(box.m_Max.m_x, box.m_Min.m_y) - offset, box.m_Max - offset,
                              Vec2d(box.m_Min.m_x, box.m_Max.m_y) - offset};
    const auto& m = m_transformMatrix44;
    AABB out;
    for (u32 c = 0; c < 4; ++c)
    {
        const Vec2d& p = corners[c];
        const f32 z = m_params.m_pos.m_z;
        const Vec2d q(p.m_x * m.I().m_x + p.m_y * m.J().m_x + z * m.K().m_x + m.T().m_x,
                      p.m_x * m.I().m_y + p.m_y * m.J().m_y + z * m.K().m_y + m.T().m_y);
        if (c == 0)
            out = AABB(q);
        else
            out.grow(q);
    }
    box = out;
}

// Mirrors the working parameters in place. Each step undoes itself when repeated, so a second flip
// restores the original values, and the early return keeps a repeated request from undoing the
// first.
void QAN_ParticleGenerator::setFlip(int flipped)
{
    ParticleGeneratorParameters& params = m_params;
    if ((flipped != 0) == (params.m_flipped != 0))
        return;
    params.m_flipped = flipped ? 1 : 0;
    if (params.m_canFlipAccel)
        params.m_acc.m_x = -params.m_acc.m_x;
    if (params.m_canFlipAngularSpeed)
        params.m_angularSpeed.m_value = -params.m_angularSpeed.m_value;
    // Mirrors the angle left to right, so 30 degrees becomes 150.
    if (params.m_canFlipInitAngle)
        params.m_initAngle.m_value = (180.0f - params.m_initAngle.m_value / DegToRad) * DegToRad;
    if (params.m_canFlipPivot)
        params.m_pivot.m_x = -params.m_pivot.m_x;
    if (params.m_canFlipPosOffset)
        params.m_posOffset.m_x = -params.m_posOffset.m_x;
    auto mirror = [](AABB& box) {
        // The two ends trade places as they change sign: -1 to 4 becomes -4 to 1. The new minimum
        // is worked out first because the next line overwrites the maximum it comes from.
        const f32 minX = -box.m_Max.m_x;
        box.m_Max.m_x = -box.m_Min.m_x;
        box.m_Min.m_x = minX;
    };
    mirror(params.m_genBox);
    if (params.m_canFlipBoundingBox)
        mirror(params.m_bounding);
    if (params.m_canFlipAngleMin)
        params.m_genAngMin.m_value = MTH_PI - params.m_genAngMin.m_value;
    if (params.m_canFlipAngleMax)
        params.m_genAngMax.m_value = MTH_PI - params.m_genAngMax.m_value;
    // Toggled, not set, so an emitter whose texture was already mirrored in x becomes unmirrored
    // when flipped.
    params.m_UVmodeFlag ^= UVF_FlipX;
}

} // namespace QAN
