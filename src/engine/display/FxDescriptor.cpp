/*
 * Serializes one effect descriptor: its name, emitter template, material, delays, angle offset and
 * driving inputs. Saved data depends on this sequence of calls, so moving, adding or removing one
 * changes the layout that existing cooked templates were written with.
 */
#include "engine/display/FxDescriptor.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FxDescriptor_Template)

FxDescriptor_Template::FxDescriptor_Template(const FxDescriptor_Template& other) = default;
FxDescriptor_Template::~FxDescriptor_Template() = default;

void FxDescriptor_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_OBJECT(m_gen);
    // The diffuse texture's path rides in front of the material, in cooked
    // templates only.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        // The path is a part of m_material, handled ahead of the object that contains it.
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        // Closes only a condition that was met, hence its place inside the branch; leaving the
        // block early would keep the condition open.
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    QAN_SERIALIZE_MEMBER(m_angleOffset);
    QAN_SERIALIZE_MEMBER(m_minDelay);
    QAN_SERIALIZE_MEMBER(m_maxDelay);
    QAN_SERIALIZE_OBJECT(m_frequencyInput);
    QAN_SERIALIZE_OBJECT(m_emitCountInput);
    QAN_SERIALIZE_OBJECT(m_maxParticlesInput);
    QAN_SERIALIZE_OBJECT(m_velocityInput);
    QAN_SERIALIZE_OBJECT(m_velocityDeltaInput);
    QAN_SERIALIZE_OBJECT(m_angularSpeedInput);
    QAN_SERIALIZE_OBJECT(m_angularSpeedDeltaInput);
    QAN_SERIALIZE_OBJECT(m_defaultAlphaInput);
    QAN_SERIALIZE_MEMBER(m_draw2D);
}

} // namespace QAN
