#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

enum InputType : u32
{
    InputType_F32 = 0,
    InputType_U32 = 1,
};

// A named value an owner exposes to its blend trees, sounds and music.
struct Input
{
    InputType m_type = InputType_F32;
    StringID m_id;
    union
    {
        f32 m_f32;
        u32 m_u32;
    };
    Input() : m_u32(0) {}
    f32 getAsFloat() const { return m_type == InputType_U32 ? f32(m_u32) : m_f32; }
};

// The declaration of one input an owner offers: its name and value type.
// Owners build their Input list from these, in order, with value 0.
struct InputDesc
{
    QAN_DECLARE_SERIALIZE()

    StringID m_id;
    InputType m_type = InputType_F32;
};

// One Input per description, same order, type and name, value 0.
void buildInputList(const vector<InputDesc>& descs, vector<Input>& inputs);

// Reads one named input of an owner and maps it from an input range to a
// value range.
class ProceduralInputData
{
public:
    QAN_DECLARE_SERIALIZE()

    enum Flags : u8
    {
        Flag_Wrap = 1,     // the mapped position wraps round instead of running past the range
        Flag_Absolute = 2, // the input's magnitude is mapped
        Flag_Sine = 4,     // the position follows a half cosine ease
    };

    // The mapped value of the input in `inputs`; `fallback` when the list has
    // no such input. The first argument scales the mapped value.
    f32 getValue(f32 scale, f32 fallback, const vector<Input>& inputs);

    StringID m_input;
    // Position of the input in the last list it was found in; -1 before.
    s32 m_inputIndex = -1;
    f32 m_minInput = 0.0f;
    f32 m_maxInput = 1.0f;
    f32 m_minVal = 0.0f;
    f32 m_maxVal = 1.0f;
    u8 m_flags = 0;
};

} // namespace QAN
