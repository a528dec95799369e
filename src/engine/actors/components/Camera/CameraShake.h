#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "gameplay/Curves/CurveParams.h"

namespace QAN
{

// One axis of a camera shake: a sine of the shake's frequency and amplitude,
// eased in and out along half a cosine and scaled by the shake's intensity.
// The shake fills in the range and the easing when it is set up.
class CameraShakeCurveParams : public BaseCurveParams
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraShakeCurveParams, BaseCurveParams)
    QAN_DECLARE_CREATION()

public:
    CameraShakeCurveParams() = default;
    CameraShakeCurveParams(const CameraShakeCurveParams&) = default;
    CameraShakeCurveParams& operator=(const CameraShakeCurveParams&) = default;
    ~CameraShakeCurveParams() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Zero outside [m_xMin, m_xMax]; t in seconds since the shake started.
    f32 computeValue(f32 t) const override;
    f32 getDrawPeriod() const { return m_xMax - m_xMin; }

    f32 m_frequency = 5.0f; // oscillations per second
    f32 m_amplitude = 1.0f;
    f32 m_offset = 0.0f; // phase, radians
    // Not cooked: the shake copies these in when it is set up.
    bbool m_setup = 0;
    f32 m_intensity = 1.0f;
    f32 m_easeInDuration = 0.0f;
    f32 m_easeOutDuration = 1.0f;
};

// A named, timed displacement of the camera, one curve per axis.
class CameraShake
{
    QAN_DECLARE_SERIALIZE()

public:
    // Makes the shake playable when its name, durations and intensity make
    // sense; otherwise leaves it unplayable.
    void setup();

    StringID m_name;
    f32 m_intensity = 1.0f;
    f32 m_duration = 0.0f;
    f32 m_easeInDuration = 0.0f;
    f32 m_easeOutDuration = 0.0f;
    CameraShakeCurveParams m_shakeX;
    CameraShakeCurveParams m_shakeY;
    CameraShakeCurveParams m_shakeZ;
    bbool m_setup = 0;
};

// The catalogue of the game's shakes, named by the game configuration.
class CameraShakeConfig_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CameraShakeConfig_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    CameraShakeConfig_Template() = default;
    ~CameraShakeConfig_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // The first playable-or-not entry of that name, or null.
    const CameraShake* findShake(StringID name) const;

    vector<CameraShake> m_shakes;
};

} // namespace QAN
