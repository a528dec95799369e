/*
 * Loads and saves particle generator settings, evaluates their curves and steps particles through
 * their phases. Reading and writing share the same serialization methods, and after a read the
 * enumerations are checked so that an unknown value is rejected. A new particle is set up by
 * initFromPhase and later moved on by initToNextPhase. Both call beginPhase first for timing and
 * flags, then getDstBlend for the colour and size to blend towards, which depends on those flags.
 */
#include "engine/display/particle/ParticuleGeneratorParameters.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/ResourceContainer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ParPhase)
QAN_IMPLEMENT_SERIALIZE(ParticleGeneratorParameters)
QAN_IMPLEMENT_CREATION(ParCurve, mId_Serialization)
QAN_IMPLEMENT_CREATION(ParLifeTimeCurve, mId_Serialization)
QAN_IMPLEMENT_CREATION(EmitLifeTimeCurve, mId_Serialization)
QAN_IMPLEMENT_CREATION(QAN_ParticleGenerator_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QAN_ParticleGenerator_Template)

namespace
{

// Enumerations travel as their 32-bit value.
template <typename E>
void serializeEnum(CSerializerObject* serializer, E& value)
{
    // The local copy serves both directions: writing hands the value back unchanged, while reading
    // stores whatever number came in. No range is checked here, so the caller must do that after a
    // read.
    u32 v = u32(value);
    serializer->Serialize(nullptr, v);
    value = E(v);
}

} // namespace

// ---------------------------------------------------------------- phases

void ParPhase::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_phaseTime);
    QAN_SERIALIZE_MEMBER(m_colorMin);
    QAN_SERIALIZE_MEMBER(m_colorMax);
    QAN_SERIALIZE_MEMBER(m_sizeMin);
    QAN_SERIALIZE_MEMBER(m_sizeMax);
    QAN_SERIALIZE_MEMBER(m_animStart);
    QAN_SERIALIZE_MEMBER(m_animEnd);
    QAN_SERIALIZE_MEMBER(m_animName);
    QAN_SERIALIZE_MEMBER(m_deltaphasetime);
    QAN_SERIALIZE_MEMBER(m_animstretchtime);
    QAN_SERIALIZE_MEMBER(m_blendToNextPhase);
}

// ---------------------------------------------------------------- curves

ParCurve::~ParCurve() = default;
ParLifeTimeCurve::~ParLifeTimeCurve() = default;
EmitLifeTimeCurve::~EmitLifeTimeCurve() = default;

void ParCurve::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void ParLifeTimeCurve::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void EmitLifeTimeCurve::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void ParCurve::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_time);
    QAN_SERIALIZE_MEMBER(m_outputMin);
    QAN_SERIALIZE_MEMBER(m_outputMax);
    QAN_SERIALIZE_OBJECT(m_curve);
    // The inverse isn't stored in the stream, so it is rebuilt on reading. A zero or negative
    // duration gives 0, which avoids a division by zero and holds the curve at its start whatever
    // time is asked for.
    if (serializer->isReading())
        m_invtime = m_time > 0.0f ? 1.0f / m_time : 0.0f;
}

// Turns time into a fraction of m_time, then maps it between the two outputs. Without curve points
// the ramp is linear and clamped: m_time 2 and outputs 10 to 20 give 12.5 at t 0.5, and 20 at t 3.
// With points, the curve's own result is used and isn't clamped here.
f32 ParCurve::getValue(f32 t) const
{
    f32 u = t * m_invtime;
    if (m_curve.GetNumPoints() == 0)
        u = std::clamp(u, 0.0f, 1.0f);
    else
        m_curve.GetInterpolatedAtTimeX(u, u);
    return m_outputMin.m_x + u * (m_outputMax.m_x - m_outputMin.m_x);
}

// Time is shared by both axes, but a curve with points gives a separate fraction for each. Without
// points, outputs (0, 10) to (4, 20) at half time give (2, 15).
void ParCurve::getValue(Vec2d& out, f32 t) const
{
    f32 u = t * m_invtime;
    Vec2d s(u, u);
    if (m_curve.GetNumPoints() == 0)
    {
        u = std::clamp(u, 0.0f, 1.0f);
        s = Vec2d(u, u);
    }
    else
        m_curve.GetInterpolatedAtTimeXY(u, s);
    out.m_x = m_outputMin.m_x + s.m_x * (m_outputMax.m_x - m_outputMin.m_x);
    out.m_y = m_outputMin.m_y + s.m_y * (m_outputMax.m_y - m_outputMin.m_y);
}

// Works like the Vec2d overload with a third axis; without curve points the three components
// advance together and stop at the ends.
void ParCurve::getValue(Vec3d& out, f32 t) const
{
    f32 u = t * m_invtime;
    Vec3d s(u, u, u);
    if (m_curve.GetNumPoints() == 0)
    {
        u = std::clamp(u, 0.0f, 1.0f);
        s = Vec3d(u, u, u);
    }
    else
        m_curve.GetInterpolatedAtTime(u, s);
    out.m_x = m_outputMin.m_x + s.m_x * (m_outputMax.m_x - m_outputMin.m_x);
    out.m_y = m_outputMin.m_y + s.m_y * (m_outputMax.m_y - m_outputMin.m_y);
    out.m_z = m_outputMin.m_z + s.m_z * (m_outputMax.m_z - m_outputMin.m_z);
}

// ---------------------------------------------------------------- parameters

ParticleGeneratorParameters::ParticleGeneratorParameters() = default;

// Keeps m_nbPhase equal to the length of m_phaseList. getDstBlend tests its index against the
// former and then reads the latter, so changing one without the other could index past the list.
void ParticleGeneratorParameters::setNumberPhase(u32 n)
{
    m_nbPhase = n;
    m_phaseList.resize(n);
}

// Longest time the phases can add up to, taking the full random spread of each: 1.0 with spread
// 0.2 and 0.5 with spread 0.1 give 1.8. fabs makes a negative spread count the same way.
// beginPhase also applies m_lifeTimeMultiplier, which isn't included here.
f32 ParticleGeneratorParameters::computeMaxSumPhaseTime() const
{
    f32 sum = 0.0f;
    for (const ParPhase& phase : m_phaseList)
        sum += phase.m_phaseTime + std::fabs(phase.m_deltaphasetime);
    return sum;
}

// The same sequence of calls reads and writes, so existing data depends on this order: a member
// added, removed or moved changes what the later calls receive. Checks wait until the end, when
// the values they need have been read.
void ParticleGeneratorParameters::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_maxParticles);
    QAN_SERIALIZE_MEMBER(m_defaultColor);
    QAN_SERIALIZE_MEMBER(m_emitParticlesCount);
    // Cooked counts with the top bit set mean "no limit".
    if (serializer->isReading() && (m_emitParticlesCount & 0x80000000u))
        m_emitParticlesCount = 0xFFFFFFFFu;
    QAN_SERIALIZE_MEMBER(m_ForceNoDynamicFog);
    QAN_SERIALIZE_MEMBER(m_renderInReflection);
    QAN_SERIALIZE_MEMBER(m_dieFadeTime);
    QAN_SERIALIZE_MEMBER(m_emitterMaxLifeTime);
    QAN_SERIALIZE_MEMBER(m_posOffset);
    QAN_SERIALIZE_MEMBER(m_pivot);
    QAN_SERIALIZE_MEMBER(m_velNorm);
    QAN_SERIALIZE_MEMBER(m_velParamAngle);
    QAN_SERIALIZE_MEMBER(m_velParamAngleDelta);
    QAN_SERIALIZE_MEMBER(m_grav);
    QAN_SERIALIZE_MEMBER(m_acc);
    QAN_SERIALIZE_MEMBER(m_depth);
    QAN_SERIALIZE_MEMBER(m_useZAsDepth);
    QAN_SERIALIZE_MEMBER(m_velocityVar);
    QAN_SERIALIZE_MEMBER(m_friction);
    QAN_SERIALIZE_MEMBER(m_freq);
    QAN_SERIALIZE_MEMBER(m_freqDelta);
    QAN_SERIALIZE_MEMBER(m_ForceEmitAtStart);
    QAN_SERIALIZE_MEMBER(m_emitBatchCount);
    QAN_SERIALIZE_MEMBER(m_emitBatchCountAAO);
    QAN_SERIALIZE_MEMBER(m_emitBatchCountAAOMax);
    QAN_SERIALIZE_MEMBER(m_initAngle);
    QAN_SERIALIZE_MEMBER(m_angleDelta);
    QAN_SERIALIZE_MEMBER(m_angularSpeed);
    QAN_SERIALIZE_MEMBER(m_angularSpeedDelta);
    QAN_SERIALIZE_MEMBER(m_timeTarget);
    QAN_SERIALIZE_MEMBER(m_nbPhase);
    QAN_SERIALIZE_MEMBER(m_renderPrio);
    QAN_SERIALIZE_MEMBER(m_initLifeTime);
    QAN_SERIALIZE_MEMBER(m_circleRadius);
    QAN_SERIALIZE_MEMBER(m_innerCircleRadius);
    QAN_SERIALIZE_MEMBER(m_scaleShape);
    QAN_SERIALIZE_MEMBER(m_rotateShape);
    QAN_SERIALIZE_MEMBER(m_randomizeDirection);
    QAN_SERIALIZE_MEMBER(m_FollowBezier);
    QAN_SERIALIZE_MEMBER(m_getAtlasSize);
    QAN_SERIALIZE_OBJECT(m_genBox);
    QAN_SERIALIZE_MEMBER(m_genSize);
    QAN_SERIALIZE_MEMBER(m_genSide);
    QAN_SERIALIZE_MEMBER(m_genBezierStart);
    QAN_SERIALIZE_MEMBER(m_genBezierEnd);
    QAN_SERIALIZE_MEMBER(m_genBezierDensity);
    QAN_SERIALIZE_OBJECT(m_bounding);
    QAN_SERIALIZE_MEMBER(m_orientDir);
    serializeEnum(serializer, m_UVmodeDeprecated);
    QAN_SERIALIZE_MEMBER(m_UVmodeFlag);
    QAN_SERIALIZE_MEMBER(m_uniformScale);
    QAN_SERIALIZE_MEMBER(m_useImpostor);
    QAN_SERIALIZE_MEMBER(m_showImpostorRender);
    QAN_SERIALIZE_MEMBER(m_impostorTextureSizeX);
    QAN_SERIALIZE_MEMBER(m_impostorTextureSizeY);
    QAN_SERIALIZE_MEMBER(m_genAngMin);
    QAN_SERIALIZE_MEMBER(m_genAngMax);
    QAN_SERIALIZE_MEMBER(m_canFlipAngleOffset);
    QAN_SERIALIZE_MEMBER(m_canFlipInitAngle);
    QAN_SERIALIZE_MEMBER(m_canFlipAngularSpeed);
    QAN_SERIALIZE_MEMBER(m_canFlipPivot);
    QAN_SERIALIZE_MEMBER(m_canFlipPosOffset);
    QAN_SERIALIZE_MEMBER(m_canFlipUV);
    QAN_SERIALIZE_MEMBER(m_canFlipAngleMin);
    QAN_SERIALIZE_MEMBER(m_canFlipAngleMax);
    QAN_SERIALIZE_MEMBER(m_canFlipAccel);
    QAN_SERIALIZE_MEMBER(m_canFlipOrientDir);
    QAN_SERIALIZE_MEMBER(m_nSplit);
    QAN_SERIALIZE_MEMBER(m_splitDelta);
    serializeEnum(serializer, m_useMatrix);
    QAN_SERIALIZE_MEMBER(m_usePhasesColorAndSize);
    QAN_SERIALIZE_MEMBER(m_useActorTranslation);
    QAN_SERIALIZE_MEMBER(m_actorTranslationOffset);
    QAN_SERIALIZE_MEMBER(m_disableLight);
    QAN_SERIALIZE_CONTAINER(m_phaseList);
    QAN_SERIALIZE_OBJECT(m_parPosition);
    QAN_SERIALIZE_OBJECT(m_parAngle);
    QAN_SERIALIZE_OBJECT(m_parVelocityMult);
    QAN_SERIALIZE_OBJECT(m_parAccelerationX);
    QAN_SERIALIZE_OBJECT(m_parAccelerationY);
    QAN_SERIALIZE_OBJECT(m_parAccelerationZ);
    QAN_SERIALIZE_OBJECT(m_parSize);
    QAN_SERIALIZE_OBJECT(m_parSizeY);
    QAN_SERIALIZE_OBJECT(m_parAlpha);
    QAN_SERIALIZE_OBJECT(m_parRGB);
    QAN_SERIALIZE_OBJECT(m_parRGB1);
    QAN_SERIALIZE_OBJECT(m_parRGB2);
    QAN_SERIALIZE_OBJECT(m_parRGB3);
    QAN_SERIALIZE_OBJECT(m_parAnim);
    QAN_SERIALIZE_OBJECT(m_parEmitVelocity);
    QAN_SERIALIZE_OBJECT(m_parEmitVelocityAngle);
    QAN_SERIALIZE_OBJECT(m_parEmitAngle);
    QAN_SERIALIZE_OBJECT(m_parEmitAngularSpeed);
    QAN_SERIALIZE_OBJECT(m_genFreq);
    QAN_SERIALIZE_OBJECT(m_parLifeTime);
    QAN_SERIALIZE_OBJECT(m_parEmitAlpha);
    QAN_SERIALIZE_OBJECT(m_parEmitColorFactor);
    QAN_SERIALIZE_OBJECT(m_parEmitSizeXY);
    QAN_SERIALIZE_OBJECT(m_parEmitAcceleration);
    QAN_SERIALIZE_OBJECT(m_parEmitGravity);
    QAN_SERIALIZE_OBJECT(m_parEmitAnim);
    serializeEnum(serializer, m_genGenType);
    serializeEnum(serializer, m_genMode);
    serializeEnum(serializer, m_genEmitMode);
    // The emission and update code switch on these: an unknown value is
    // refused like a damaged stream.
    if (serializer->isReading() && !serializer->hasError())
        if (const char* bad = findBadEnumeration())
            serializer->rejectValue(bad);
}

// Returns the message for the first bad value, or null when the values pass. The casts to u32 turn
// a negative number into a huge one, so a single comparison covers both ends of a range.
const char* ParticleGeneratorParameters::findBadEnumeration() const
{
    if (u32(m_genGenType) >= PARGEN_GEN_COUNT)
        return "particle shape out of range";
    if (u32(m_genMode) >= PARGEN_MODE_COUNT)
        return "particle mode out of range";
    if (u32(m_genEmitMode) >= PARGEN_EMITMODE_COUNT)
        return "particle emission mode out of range";
    if (u32(m_UVmodeDeprecated) >= UV_COUNT)
        return "particle UV mode out of range";
    // These are combined bits rather than one choice, so the test is for bits outside the known
    // mask instead of an upper limit.
    if (m_UVmodeFlag & ~u32(UVF_All))
        return "particle UV flags out of range";
    if (u32(m_useMatrix) >= BOOL_COUNT)
        return "particle matrix condition out of range";
    return nullptr;
}

// Copies by writing the source to memory and reading it back into dest, so members left out of
// SerializeImpl aren't carried over. The enumeration checks run in the second half. On a false
// result from there dest has already been changed and shouldn't be used.
bool ParticleGeneratorParameters::BinaryClone(ParticleGeneratorParameters& source, ParticleGeneratorParameters& dest)
{
    ArchiveMemory archive(8, 0, false);
    CSerializerObjectBinary serializer;
    serializer.Init(&archive, 0);
    source.Serialize(&serializer, CSerializerObject::Flags_ArchiveCopy);
    if (serializer.hasError())
        return false;
    // The same serializer is switched from writing to reading, so this must come after the source
    // is fully written and before dest is read.
    serializer.rewindForReading();
    dest.Serialize(&serializer, CSerializerObject::Flags_Template);
    return !serializer.hasError();
}

// ---------------------------------------------------------------- phase set-up

namespace
{

// Scaling by 256 and capping at 255 maps 0.5 to 128 and 1.0 to 255; negative input becomes 0, so a
// channel can't spill into its neighbour in packColor.
u32 packChannel(f32 c)
{
    return u32(std::min(std::max(256.0f * c, 0.0f), 255.0f));
}

// Red goes in the top byte and alpha in the lowest. With a white factor, (1, 0.5, 0, 1) packs to
// 0xFF8000FF.
u32 packColor(const Color& c, const Color& factor)
{
    return (packChannel(c.m_r * factor.m_r) << 24) | (packChannel(c.m_g * factor.m_g) << 16) |
           (packChannel(c.m_b * factor.m_b) << 8) | packChannel(c.m_a * factor.m_a);
}

Color lerpColor(const Color& a, const Color& b, f32 u)
{
    Color c;
    c.m_r = a.m_r + (b.m_r - a.m_r) * u;
    c.m_g = a.m_g + (b.m_g - a.m_g) * u;
    c.m_b = a.m_b + (b.m_b - a.m_b) * u;
    c.m_a = a.m_a + (b.m_a - a.m_a) * u;
    return c;
}

} // namespace

// A non-zero m_uniformScale ties height to width, so the proportions stay fixed and the phase's y
// range is ignored: width 10 with scale 0.5 gives height 5. With 0, the two axes are drawn
// independently.
void ParticleGeneratorParameters::drawPhaseSize(const ParPhase& phase, Vec2d& size) const
{
    size.m_x = QAN_ParticleGenerator::randomRange(phase.m_sizeMin.m_x, phase.m_sizeMax.m_x);
    if (m_uniformScale != 0.0f)
        size.m_y = size.m_x * m_uniformScale;
    else
        size.m_y = QAN_ParticleGenerator::randomRange(phase.m_sizeMin.m_y, phase.m_sizeMax.m_y);
}

// Applies what entering a phase needs whether or not phases drive colour and size. m_curPhase must
// already be a valid index into the list. Returns null when there are no phases, which tells the
// callers to stop.
const ParPhase* ParticleGeneratorParameters::beginPhase(QAN_Particle* p, f32 time) const
{
    p->m_initTime = time;
    if (m_phaseList.size() == 0)
    {
        // With no phases, the largest float keeps the phase from running out.
        p->m_phaselifeTime = FLT_MAX;
        return nullptr;
    }
    const ParPhase& phase = m_phaseList[p->m_curPhase];
    p->setFlag(PAR_F_BLENDTONEXT, phase.m_blendToNextPhase != 0);
    p->setFlag(PAR_F_ANIMSTRETCH, phase.m_animstretchtime != 0);
    // A negative m_animStart means the phase has no frame range of its own, so the particle keeps
    // the one it had.
    if (phase.m_animStart >= 0)
    {
        p->m_startAnimIndex = phase.m_animStart;
        p->m_endAnimIndex = phase.m_animEnd;
    }
    p->m_animId = phase.m_animId;
    // The multiplier scales the random spread as well as the base time: phase time 2, spread 0.5
    // and multiplier 2 give between 3 and 5.
    p->m_phaselifeTime =
            (phase.m_phaseTime + QAN_ParticleGenerator::randomRange(-phase.m_deltaphasetime, phase.m_deltaphasetime)) *
            m_lifeTimeMultiplier;
    return &phase;
}

// Draws the starting colour and size from the current phase. They must be set before getDstBlend,
// which may copy them as the destination, and the current values then start from them. When phases
// don't drive colour and size, just the work of beginPhase is done.
void ParticleGeneratorParameters::initFromPhase(QAN_Particle* p, f32 time, QAN_ParticleGenerator* gen) const
{
    const ParPhase* phase = beginPhase(p, time);
    if (!phase || !m_usePhasesColorAndSize)
        return;
    drawPhaseSize(*phase, p->m_initSize);
    p->m_initColor = ColorInteger(phaseColor(*phase, gen));
    getDstBlend(p, gen);
    p->m_curColor = p->m_initColor;
    p->m_curSize = p->m_initSize;
}

// Picks a random point between the phase's two colours. The outer 2% at each end snap to the exact
// colour, so both limits do turn up. The generator's colour factor is baked into the packed
// result.
u32 ParticleGeneratorParameters::phaseColor(const ParPhase& phase, const QAN_ParticleGenerator* gen) const
{
    const f32 u = QAN_ParticleGenerator::randomRange(0.0f, 1.0f);
    Color c;
    if (u >= 0.98f)
        c = phase.m_colorMax;
    else if (u <= 0.02f)
        c = phase.m_colorMin;
    else
        c = lerpColor(phase.m_colorMin, phase.m_colorMax, u);
    return packColor(c, gen->m_primitiveParam.m_colorFactor);
}

// The caller must have advanced m_curPhase already, since beginPhase reads the phase it points at.
void ParticleGeneratorParameters::initToNextPhase(QAN_Particle* p, f32 time, QAN_ParticleGenerator* gen) const
{
    const ParPhase* phase = beginPhase(p, time);
    if (!phase || !m_usePhasesColorAndSize)
        return;
    // The old destination becomes the new start, so colour and size carry on without a jump. This
    // must come before getDstBlend, which overwrites the destination.
    p->m_initSize = p->m_dstSize;
    p->m_initColor = p->m_dstColor;
    getDstBlend(p, gen);
    p->m_curColor = p->m_initColor;
    p->m_curSize = p->m_initSize;
}

// Chooses what the current phase blends towards: a random draw from the next phase if there is
// one, otherwise nothing or no change. It needs the blend flag from beginPhase and the initial
// colour and size already in place.
void ParticleGeneratorParameters::getDstBlend(QAN_Particle* p, QAN_ParticleGenerator* gen) const
{
    if (m_phaseList.size() == 0)
        return;
    u32 next = p->m_curPhase + 1;
    // With three phases, a looping particle in phase 2 computes 3 and wraps to 0. A single looping
    // phase wraps to itself and blends to a fresh draw from its own ranges.
    if (next >= m_nbPhase && p->hasFlag(PAR_F_LOOP))
        next = 0;
    if (next < m_nbPhase)
    {
        const ParPhase& phase = m_phaseList[next];
        const f32 u = QAN_ParticleGenerator::randomRange(0.0f, 1.0f);
        const Color c = lerpColor(phase.m_colorMax, phase.m_colorMin, u);
        p->m_dstColor = ColorInteger(packColor(c, gen->m_primitiveParam.m_colorFactor));
        drawPhaseSize(phase, p->m_dstSize);
    }
    else if (p->hasFlag(PAR_F_BLENDTONEXT))
    {
        // The last phase of a particle that doesn't loop, with blending on, goes to transparent
        // black and zero size, so it shrinks and fades out.
        p->m_dstColor = ColorInteger(0u);
        p->m_dstSize = Vec2d(0.0f, 0.0f);
    }
    else
    {
        // With blending off, the destination equals the start, so the last phase holds its colour
        // and size.
        p->m_dstColor = p->m_initColor;
        p->m_dstSize = p->m_initSize;
    }
}

// ---------------------------------------------------------------- template

QAN_ParticleGenerator_Template::~QAN_ParticleGenerator_Template() = default;

void QAN_ParticleGenerator_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_computeAABB);
    QAN_SERIALIZE_MEMBER(m_useAnim);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_amvPath);
    QAN_SERIALIZE_MEMBER(m_useUVRandom);
    QAN_SERIALIZE_MEMBER(m_startAnimIndex);
    QAN_SERIALIZE_MEMBER(m_endAnimIndex);
    QAN_SERIALIZE_MEMBER(m_animName);
    QAN_SERIALIZE_MEMBER(m_AnimUVfreq);
    QAN_SERIALIZE_OBJECT(m_params);
    serializeEnum(serializer, m_zSortMode);
    // The sort mode lies outside m_params, so findBadEnumeration doesn't cover it. Testing
    // hasError first leaves an earlier failure, such as one from m_params, as the one reported.
    if (serializer->isReading() && !serializer->hasError() && u32(m_zSortMode) >= PARGEN_ZSORT_COUNT)
        serializer->rejectValue("particle sort mode out of range");
}

// Registers the baked mesh file with the container and keeps its ID. An empty path means ordinary
// quads, and m_amvResourceID is then left untouched; drawParticles tests the same path to tell the
// two kinds apart.
void QAN_ParticleGenerator_Template::onLoaded(ResourceContainer* container)
{
    if (!container || m_amvPath.isEmpty())
        return;
    m_amvResourceID = container->addResourceFromURI(ResourceType_AnimMeshVertex, URI(m_amvPath));
}

} // namespace QAN
