/*
 * Maps one named input of an owner to an output value, and fills input lists from their
 * descriptions. The input is found by name and its place cached; its value then becomes a position
 * t in the input range, is shaped by the flags and stretched over the value range.
 */
#include "engine/animation3D/ProceduralInputData.h"

#include "core/serializer/CSerializerObject.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(InputDesc)

void InputDesc::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_id);
    u32 type = m_type;
    QAN_SERIALIZE_MEMBER(type);
    // Only the two value kinds exist; anything else reads as a float input.
    m_type = type == InputType_U32 ? InputType_U32 : InputType_F32;
}

void buildInputList(const vector<InputDesc>& descs, vector<Input>& inputs)
{
    inputs.clear();
    inputs.reserve(descs.size());
    for (const InputDesc& desc : descs)
    {
        Input input;
        input.m_type = desc.m_type;
        input.m_id = desc.m_id;
        inputs.push_back(input);
    }
}

QAN_IMPLEMENT_SERIALIZE(ProceduralInputData)

void ProceduralInputData::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_input);
    QAN_SERIALIZE_MEMBER(m_minInput);
    QAN_SERIALIZE_MEMBER(m_maxInput);
    QAN_SERIALIZE_MEMBER(m_minVal);
    QAN_SERIALIZE_MEMBER(m_maxVal);
    u32 flags = m_flags;
    QAN_SERIALIZE_MEMBER(flags);
    m_flags = u8(flags & 0x7u);
    // The read may have changed the input's name, so the cached position is dropped.
    if (serializer->isReading())
        m_inputIndex = -1;
}

f32 ProceduralInputData::getValue(f32 scale, f32 fallback, const vector<Input>& inputs)
{
    // The cached position first: owners keep their input lists in one order.
    if (m_inputIndex < 0 || u32(m_inputIndex) >= inputs.size() || inputs[u32(m_inputIndex)].m_id != m_input)
    {
        m_inputIndex = -1;
        for (u32 i = 0; i < inputs.size(); ++i)
            if (inputs[i].m_id == m_input)
            {
                m_inputIndex = s32(i);
                break;
            }
        // The fallback is returned as it is, without the scale.
        if (m_inputIndex < 0)
            return fallback;
    }
    f32 value = inputs[u32(m_inputIndex)].getAsFloat();
    if (m_flags & Flag_Absolute)
        value = std::fabs(value);
    // Input 15 in a range of 10 to 20 gives t = 0.5; with values 0 to 4 and scale 2 the result is
    // 4. Without flags t is not clamped: input 25 gives 1.5 and a result of 12.
    const f32 span = m_maxInput - m_minInput;
    // A range of no width maps everything to its value end.
    f32 t = span != 0.0f ? (value - m_minInput) / span : 1.0f;
    // Subtracting the floor handles negatives too: 1.25 becomes 0.25, -0.25 becomes 0.75, and
    // exactly 1 becomes 0.
    if (m_flags & Flag_Wrap)
        t -= std::floor(t);
    if (m_flags & Flag_Sine)
        t = 0.5f - 0.5f * std::cos(3.14159265f * t);
    return (m_minVal + t * (m_maxVal - m_minVal)) * scale;
}

} // namespace QAN
