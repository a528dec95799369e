/*
 * Gives the displacement of a camera shake along one axis at a time and finds shakes by name. A
 * config loads its list of shakes; once a shake's members have been read in template mode, setup
 * checks them and copies the shared intensity, duration and easing into the three axis curves.
 * computeValue works from those copies, so a curve follows its shake's timing only after setup has
 * succeeded.
 */
#include "engine/actors/components/Camera/CameraShake.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <cmath>
#include <new>

namespace QAN
{

CameraShakeCurveParams::~CameraShakeCurveParams() = default;
QAN_IMPLEMENT_SERIALIZE(CameraShakeCurveParams)
QAN_IMPLEMENT_CREATION(CameraShakeCurveParams, mId_Serialization)

void CameraShakeCurveParams::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BaseCurveParams);
    QAN_SERIALIZE_MEMBER(m_frequency);
    QAN_SERIALIZE_MEMBER(m_amplitude);
    QAN_SERIALIZE_MEMBER(m_offset);
}

f32 CameraShakeCurveParams::computeValue(f32 t) const
{
    constexpr f32 kPi = 3.14159265358979f;
    if (t < m_xMin || t > m_xMax)
        return 0.0f;
    // With a duration of 2 and an ease-in of 0.5, t = 0.25 gives 0.5 * (1 + cos(pi / 2)) = 0.5, so
    // the sine swings at half its amplitude.
    f32 ease = 1.0f;
    if (t < m_easeInDuration)
        ease = 0.5f * (1.0f + std::cos(kPi * (1.0f - t / m_easeInDuration)));
    else if (t > m_xMax - m_easeOutDuration)
        ease = 0.5f * (1.0f + std::cos(kPi * (1.0f - (m_xMax - t) / m_easeOutDuration)));
    return m_intensity * (ease * m_amplitude) * std::sin(m_frequency * 2.0f * kPi * t + m_offset);
}

QAN_IMPLEMENT_SERIALIZE(CameraShake)

void CameraShake::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_intensity);
    QAN_SERIALIZE_MEMBER(m_duration);
    QAN_SERIALIZE_MEMBER(m_easeInDuration);
    QAN_SERIALIZE_MEMBER(m_easeOutDuration);
    QAN_SERIALIZE_OBJECT(m_shakeX);
    QAN_SERIALIZE_OBJECT(m_shakeY);
    QAN_SERIALIZE_OBJECT(m_shakeZ);
    // Once cooked data has been read the shake decides whether it can play.
    if ((flags & CSerializerObject::Flags_Template) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        setup();
}

void CameraShake::setup()
{
    // Both ramps must fit within the duration, or the ease-in and ease-out spans would overlap. A
    // rejected shake returns before its curves are touched.
    if (!m_name.isValid() || m_intensity < 0.0f || m_duration < 0.0f || m_easeInDuration < 0.0f ||
        m_easeOutDuration < 0.0f || m_duration < m_easeInDuration + m_easeOutDuration)
        return;
    for (CameraShakeCurveParams* curve : {&m_shakeX, &m_shakeY, &m_shakeZ})
    {
        curve->m_yMin = -1.0f;
        curve->m_yMax = 1.0f;
        curve->m_intensity = m_intensity;
        curve->m_xMax = m_duration;
        curve->m_easeInDuration = m_easeInDuration;
        curve->m_easeOutDuration = m_easeOutDuration;
        curve->m_setup = 1;
    }
    m_setup = 1;
}

CameraShakeConfig_Template::~CameraShakeConfig_Template() = default;
QAN_IMPLEMENT_SERIALIZE(CameraShakeConfig_Template)
QAN_IMPLEMENT_CREATION(CameraShakeConfig_Template, mId_GameplayTemplate)

void CameraShakeConfig_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_shakes);
}

const CameraShake* CameraShakeConfig_Template::findShake(StringID name) const
{
    // The result points into m_shakes, so it holds only while the vector is unchanged.
    for (const CameraShake& shake : m_shakes)
        if (shake.m_name == name)
            return &shake;
    return nullptr;
}

} // namespace QAN
