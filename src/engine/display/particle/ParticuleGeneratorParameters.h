#pragma once

// The cooked description of a particle emitter: its enumerations, the phases
// a particle lives through, the curves over a particle's life and over the
// emitter's time, every emitter setting, and the template that carries them.

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/MathTools.h"
#include "core/math/Mathf32.h"
#include "core/math/spline.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class QAN_ParticleGenerator;
struct QAN_Particle;

enum PARGEN_GEN_TYPE : u32
{
    PARGEN_GEN_POINTS = 0,
    PARGEN_GEN_RECTANGLE = 1,
    PARGEN_GEN_CIRCLE = 2,
    PARGEN_GEN_BEZIER = 3,
    PARGEN_GEN_SPHERE = 4,
    PARGEN_GEN_HEMISPHERE = 5,
    PARGEN_GEN_COUNT = 6,
};

enum PARGEN_MODE : u32
{
    PARGEN_MODE_FOLLOW = 0,
    PARGEN_MODE_COMPLEX = 1,
    PARGEN_MODE_MANUAL = 2,
    PARGEN_MODE_COUNT = 3,
};

enum PARGEN_EMITMODE : u32
{
    PARGEN_EMITMODE_OVERTIME = 0,
    PARGEN_EMITMODE_ALLATONCE = 1,
    // Emits like OVERTIME.
    PARGEN_EMITMODE_OVERDISTANCE = 2,
    PARGEN_EMITMODE_COUNT = 3,
};

// The old single-choice UV mode, converted to UVMODEFLAG at init.
enum UVMODE : u32
{
    UV_Default = 0,
    UV_FlipX = 1,
    UV_FlipY = 2,
    UV_FlipXY = 3,
    UV_FlipXtoDirX = 4,
    UV_FlipYtoDirY = 5,
    UV_FlipXYtoDirXY = 6,
    UV_COUNT = 7,
};

enum UVMODEFLAG : u32
{
    UVF_Default = 0,
    UVF_FlipX = 0x1,
    UVF_FlipY = 0x2,
    UVF_FlipXtoDirX = 0x4,
    UVF_FlipYtoDirY = 0x8,
    UVF_FlipXRandom = 0x10,
    UVF_FlipYRandom = 0x20,
    UVF_All = 0x3F,
};

enum BOOL_COND : u32
{
    BOOL_false = 0,
    BOOL_true = 1,
    BOOL_cond = 2,
    BOOL_COUNT = 3,
};

enum PARGEN_ZSORT_MODE : u32
{
    PARGEN_ZSORT_NONE = 0,
    PARGEN_ZSORT_OLDER_FIRST = 1,
    PARGEN_ZSORT_NEWER_FIRST = 2,
    PARGEN_ZSORT_COUNT = 3,
};

// One stage of a particle's life: how long it lasts, the colour and size
// ranges drawn at its start, and its atlas frames.
struct ParPhase
{
    QAN_DECLARE_SERIALIZE()

    f32 m_phaseTime = 1.0f;
    Color m_colorMin = Color::white();
    Color m_colorMax = Color::white();
    Vec2d m_sizeMin = Vec2d(1.0f, 1.0f);
    Vec2d m_sizeMax = Vec2d(1.0f, 1.0f);
    s32 m_animStart = -1;
    s32 m_animEnd = -1;
    StringID m_animName;
    f32 m_deltaphasetime = 0.0f;
    bbool m_animstretchtime = 0;
    bbool m_blendToNextPhase = 1;
    // Run time: the phase's animation in the baked mesh.
    u32 m_animId = 0xFFFFFFFFu;
};

// A value over normalised time: a spline mapped onto an output range, or a
// straight ramp from the range's minimum to its maximum without one.
class ParCurve : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(ParCurve, IRTTIObject, 0xF241D702u)
    QAN_DECLARE_CREATION()

public:
    ParCurve() = default;
    ParCurve(const ParCurve&) = default;
    ParCurve& operator=(const ParCurve&) = default;
    ~ParCurve() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Inactive curves are never evaluated.
    bool isActive() const { return m_time > 0.0f && m_curve.GetNumPoints() != 0; }
    f32 getValue(f32 t) const;
    void getValue(Vec2d& out, f32 t) const;
    void getValue(Vec3d& out, f32 t) const;

    Spline m_curve;
    f32 m_time = 1.0f;
    f32 m_invtime = 1.0f;
    Vec3d m_outputMin = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_outputMax = Vec3d(1.0f, 1.0f, 1.0f);
};

// A curve over a particle's life.
class ParLifeTimeCurve : public ParCurve
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(ParLifeTimeCurve, ParCurve, 0x001E7845u)
    QAN_DECLARE_CREATION()

public:
    ParLifeTimeCurve() = default;
    ParLifeTimeCurve(const ParLifeTimeCurve&) = default;
    ParLifeTimeCurve& operator=(const ParLifeTimeCurve&) = default;
    ~ParLifeTimeCurve() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

// A curve over the emitter's time.
class EmitLifeTimeCurve : public ParCurve
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(EmitLifeTimeCurve, ParCurve, 0x746D3E66u)
    QAN_DECLARE_CREATION()

public:
    EmitLifeTimeCurve() = default;
    EmitLifeTimeCurve(const EmitLifeTimeCurve&) = default;
    EmitLifeTimeCurve& operator=(const EmitLifeTimeCurve&) = default;
    ~EmitLifeTimeCurve() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

// Every setting of one emitter. A generator works on its own copy, made by
// writing the template's through the serializer and reading it back, so the
// run-time fields below keep the generator's values.
class ParticleGeneratorParameters
{
public:
    QAN_DECLARE_SERIALIZE()

    static constexpr u32 CurveCount = 26;

    ParticleGeneratorParameters();

    void setNumberPhase(u32 n);
    // Sum over the phase list of the phase time and its spread's magnitude.
    f32 computeMaxSumPhaseTime() const;
    // The deep copy into a generator's working parameters; false when the
    // serializer refused a pass.
    static bool BinaryClone(ParticleGeneratorParameters& source, ParticleGeneratorParameters& dest);

    // The phase set-up of a particle: at birth, at the change to the next
    // phase, and the colour and size it blends towards.
    void initFromPhase(QAN_Particle* p, f32 time, QAN_ParticleGenerator* gen) const;
    void initToNextPhase(QAN_Particle* p, f32 time, QAN_ParticleGenerator* gen) const;
    void getDstBlend(QAN_Particle* p, QAN_ParticleGenerator* gen) const;
    // Width, then height (or the uniform scale of the width), of one phase.
    void drawPhaseSize(const ParPhase& phase, Vec2d& size) const;
    // One colour draw of a phase (its ends kept for draws within 0.02 of
    // them), times the generator's colour factor, packed.
    u32 phaseColor(const ParPhase& phase, const QAN_ParticleGenerator* gen) const;
    // The timing part shared by both phase starts; null with no phases.
    const ParPhase* beginPhase(QAN_Particle* p, f32 time) const;

    // The emission direction from a unit direction, turned by the cooked
    // angle and its spread (one draw) when that angle is set.
    void setVelocity(const Vec3d& v);

    // Whether the enumerations read are known ones; names the first that is not.
    const char* findBadEnumeration() const;

    u32 m_maxParticles = 1;
    Color m_defaultColor = Color::white();
    u32 m_emitParticlesCount = 0xFFFFFFFFu;
    bbool m_ForceNoDynamicFog = 0;
    bbool m_renderInReflection = 1;
    f32 m_dieFadeTime = -1.0f;
    f32 m_emitterMaxLifeTime = -1.0f;
    Vec3d m_posOffset = Vec3d(0.0f, 0.0f, 0.0f);
    Vec2d m_pivot = Vec2d(0.0f, 0.0f);
    f32 m_velNorm = 1.0f;
    f32 m_velParamAngle = 0.0f;
    f32 m_velParamAngleDelta = 0.0f;
    Vec3d m_grav = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_acc = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_depth = 0.0f;
    bbool m_useZAsDepth = 1;
    f32 m_velocityVar = 1.0f;
    f32 m_friction = 1.0f;
    f32 m_freq = 0.05f;
    f32 m_freqDelta = 0.0f;
    bbool m_ForceEmitAtStart = 0;
    u32 m_emitBatchCount = 1;
    u32 m_emitBatchCountAAO = 1;
    u32 m_emitBatchCountAAOMax = 0xFFFFFFFFu;
    Angle m_initAngle;
    Angle m_angleDelta;
    Angle m_angularSpeed;
    Angle m_angularSpeedDelta;
    f32 m_timeTarget = 0.0f;
    u32 m_nbPhase = 1;
    f32 m_renderPrio = 0.0f;
    f32 m_initLifeTime = 0.0f;
    f32 m_circleRadius = 1.0f;
    f32 m_innerCircleRadius = 0.0f;
    Vec3d m_scaleShape = Vec3d(1.0f, 1.0f, 1.0f);
    Vec3d m_rotateShape = Vec3d(0.0f, 0.0f, 0.0f);
    bbool m_randomizeDirection = 1;
    s32 m_FollowBezier = 1;
    bbool m_getAtlasSize = 0;
    AABB m_genBox;
    f32 m_genSize = 0.0f;
    u32 m_genSide = 0;
    f32 m_genBezierStart = 0.0f;
    f32 m_genBezierEnd = 1.0f;
    f32 m_genBezierDensity = -1.0f;
    AABB m_bounding;
    u32 m_orientDir = 0;
    UVMODE m_UVmodeDeprecated = UV_Default;
    u32 m_UVmodeFlag = UVF_Default;
    f32 m_uniformScale = 0.0f;
    bbool m_useImpostor = 0;
    bbool m_showImpostorRender = 0;
    u32 m_impostorTextureSizeX = 128;
    u32 m_impostorTextureSizeY = 128;
    Angle m_genAngMin = Angle(-MTH_PI);
    Angle m_genAngMax = Angle(MTH_PI);
    bbool m_canFlipAngleOffset = 0;
    bbool m_canFlipInitAngle = 0;
    bbool m_canFlipAngularSpeed = 0;
    bbool m_canFlipPivot = 0;
    bbool m_canFlipPosOffset = 0;
    bbool m_canFlipUV = 0;
    bbool m_canFlipAngleMin = 0;
    bbool m_canFlipAngleMax = 0;
    bbool m_canFlipAccel = 0;
    bbool m_canFlipOrientDir = 0;
    u32 m_nSplit = 0;
    Angle m_splitDelta;
    BOOL_COND m_useMatrix = BOOL_false;
    bbool m_usePhasesColorAndSize = 1;
    bbool m_useActorTranslation = 0;
    Vec2d m_actorTranslationOffset = Vec2d(0.0f, 0.0f);
    bbool m_disableLight = 0;
    vector<ParPhase> m_phaseList;

    ParLifeTimeCurve m_parPosition;
    ParLifeTimeCurve m_parAngle;
    ParLifeTimeCurve m_parVelocityMult;
    ParLifeTimeCurve m_parAccelerationX;
    ParLifeTimeCurve m_parAccelerationY;
    ParLifeTimeCurve m_parAccelerationZ;
    ParLifeTimeCurve m_parSize;
    ParLifeTimeCurve m_parSizeY;
    ParLifeTimeCurve m_parAlpha;
    ParLifeTimeCurve m_parRGB;
    ParLifeTimeCurve m_parRGB1;
    ParLifeTimeCurve m_parRGB2;
    ParLifeTimeCurve m_parRGB3;
    ParLifeTimeCurve m_parAnim;

    EmitLifeTimeCurve m_parEmitVelocity;
    EmitLifeTimeCurve m_parEmitVelocityAngle;
    EmitLifeTimeCurve m_parEmitAngle;
    EmitLifeTimeCurve m_parEmitAngularSpeed;
    EmitLifeTimeCurve m_genFreq;
    EmitLifeTimeCurve m_parLifeTime;
    EmitLifeTimeCurve m_parEmitAlpha;
    EmitLifeTimeCurve m_parEmitColorFactor;
    EmitLifeTimeCurve m_parEmitSizeXY;
    EmitLifeTimeCurve m_parEmitAcceleration;
    EmitLifeTimeCurve m_parEmitGravity;
    EmitLifeTimeCurve m_parEmitAnim;

    PARGEN_GEN_TYPE m_genGenType = PARGEN_GEN_POINTS;
    PARGEN_MODE m_genMode = PARGEN_MODE_COMPLEX;
    PARGEN_EMITMODE m_genEmitMode = PARGEN_EMITMODE_OVERTIME;

    // Run time (never serialised; a copy keeps the destination's).
    AABB m_boundingWorking;
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_vel = Vec3d(0.0f, 0.0f, 0.0f);
    bbool m_is2d = 0;
    f32 m_lifeTimeMultiplier = 1.0f;
    GFX_MATERIAL m_material;
    bbool m_canFlipBoundingBox = 0;
    u32 m_amvID = 0xFFFFFFFFu;
    bbool m_flipped = 0;
};

// The shared data template of an emitter: template-level switches and the
// parameters a generator copies at init.
class QAN_ParticleGenerator_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QAN_ParticleGenerator_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    QAN_ParticleGenerator_Template() = default;
    QAN_ParticleGenerator_Template(const QAN_ParticleGenerator_Template&) = default;
    QAN_ParticleGenerator_Template& operator=(const QAN_ParticleGenerator_Template&) = delete;
    ~QAN_ParticleGenerator_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // Registers the baked mesh, when the template names one.
    void onLoaded(ResourceContainer* container);
    f32 computeMaxSumPhaseTime() const { return m_params.computeMaxSumPhaseTime(); }

    bbool m_computeAABB = 0;
    bbool m_useAnim = 0;
    bbool m_loop = 0;
    Path m_amvPath;
    bbool m_useUVRandom = 0;
    s32 m_startAnimIndex = -1;
    s32 m_endAnimIndex = -1;
    StringID m_animName;
    f32 m_AnimUVfreq = 1.0f;
    ParticleGeneratorParameters m_params;
    PARGEN_ZSORT_MODE m_zSortMode = PARGEN_ZSORT_NONE;

    ResourceID m_amvResourceID;
};

} // namespace QAN
