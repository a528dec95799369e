#pragma once

#include "core/Types.h"
#include "core/math/MathTools.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/display/particle/ParticuleGeneratorParameters.h"

namespace QAN
{

// One named effect of an FX bank: the emitter template to instantiate, the
// material to draw it with, its start delay and angle offset, whether it is
// drawn in 2D, and the inputs that drive generator settings while it plays.
// Copies are deep: every copy owns its template, phase list and curves.
class FxDescriptor_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    FxDescriptor_Template() = default;
    FxDescriptor_Template(const FxDescriptor_Template& other);
    FxDescriptor_Template& operator=(const FxDescriptor_Template&) = delete;
    ~FxDescriptor_Template();

    StringID m_name;
    QAN_ParticleGenerator_Template m_gen;
    GFXMaterialSerializable m_material;
    Angle m_angleOffset;
    f32 m_minDelay = 0.0f;
    f32 m_maxDelay = 0.0f;
    // Drive m_params.m_freq, m_params.m_emitParticlesCount,
    // m_maxParticulesClamp, m_params.m_velNorm, m_params.m_velocityVar,
    // m_params.m_angularSpeed, m_params.m_angularSpeedDelta and m_alpha.
    ProceduralInputData m_frequencyInput;
    ProceduralInputData m_emitCountInput;
    ProceduralInputData m_maxParticlesInput;
    ProceduralInputData m_velocityInput;
    ProceduralInputData m_velocityDeltaInput;
    ProceduralInputData m_angularSpeedInput;
    ProceduralInputData m_angularSpeedDeltaInput;
    ProceduralInputData m_defaultAlphaInput;
    bbool m_draw2D = 0;
};

// One actor's use of an effect template, lent from the feedback manager's
// pool; the template stays the table's.
class FxDescriptor
{
public:
    const FxDescriptor_Template* m_template = nullptr;
};

} // namespace QAN
