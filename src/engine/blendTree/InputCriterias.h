#pragma once

// Named inputs an owner exposes to its blend trees, sounds, music and
// effects, and the small tools that read them: criteria comparing one input
// with a constant, procedural data mapping one input onto a value range, and
// a branch weight that is a constant or such a mapping.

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
    // Also the type of an input that was never given one.
    InputType_COUNT = 2,
};

// One named value. Its cooked form (inside serialised criteria) is the name
// and the type; the value is the owner's business.
struct Input
{
    QAN_DECLARE_SERIALIZE()

    InputType m_type = InputType_COUNT;
    StringID m_id;
    union
    {
        f32 f32Value;
        u32 u32Value;
    };

    Input() : u32Value(0) {}
    // Writes the value when the input holds a float; leaves `out` otherwise.
    void getValue(f32& out) const
    {
        if (m_type == InputType_F32)
            out = f32Value;
    }
};

// The declaration of one input an owner offers: its name and value type.
struct InputDesc
{
    QAN_DECLARE_SERIALIZE()

    StringID m_id;
    InputType m_type = InputType_COUNT;
};

// One Input per description, same order, type and name, value 0.
void buildInputList(const vector<InputDesc>& descs, vector<Input>& inputs);

// Index of the first input of that name, 0xFFFFFFFF when none.
u32 findInputIndex(const vector<Input>& inputs, const StringID& name);

// Cooked form of one criterion: the input, the operator's text id, the
// constant, and whether the criterion alone suffices.
struct CriteriaDesc
{
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    StringID m_eval;
    f32 m_value = 0.0f;
    bbool m_or = 0;
};

// A criterion bound to one input list.
class Criteria
{
public:
    QAN_DECLARE_SERIALIZE()

    enum Type : u32
    {
        Undefined = 0,
        LessThan = 1,
        LessThanOrEquals = 2,
        GreaterThan = 3,
        GreaterThanOrEquals = 4,
        Equals = 5,
        NotEquals = 6,
        And = 7,
    };

    // The operator of a text id, Undefined for any other id.
    static Type typeFromEval(const StringID& eval);
    // The constant of a float as an unsigned input sees it: truncated toward
    // zero and saturated at both ends.
    static u32 toUnsigned(f32 value);

    // Binds the description to the list: an operator outside the table
    // keeps the current one; an input not found leaves the index unset and
    // the constant and `m_or` as they were.
    void init(const CriteriaDesc& desc, const vector<Input>& inputs);
    // Whether this criterion holds for the list. One whose input is missing
    // (never found, or past the end of this list) fails.
    bool holds(const vector<Input>& inputs) const;
    // Required criteria must all hold; a sufficient one that holds decides;
    // the last one evaluated decides otherwise. An empty list matches.
    static bool matchCriteria(const vector<Criteria>& criterias, const vector<Input>& inputs);

    u32 m_inputIndex = 0xFFFFFFFFu;
    Input m_compare;
    Type m_type = Undefined;
    bbool m_or = 0;
};

// Maps one input onto a value range, optionally wrapped, made absolute,
// passed through a sine or integrated over time.
class ProceduralInputData
{
public:
    QAN_DECLARE_SERIALIZE()

    enum Flags : u8
    {
        Flag_Mod = 0x01, // the input wraps above its range
        Flag_Abs = 0x02, // the input's magnitude is mapped
        Flag_Add = 0x04, // the mapped value is a rate added to the current value
        Flag_Sin = 0x08, // the sine of the input is mapped
    };

    bool isValid() const { return m_input.isValid(); }
    // The mapped value of the input in `inputs`, 0 when the list has no such
    // input. `currentValue` and `dt` count only for Flag_Add. The index
    // cache is trusted only while it fits the list and names the input.
    f32 getValue(f32 currentValue, f32 dt, const vector<Input>& inputs) const;

    StringID m_input;
    mutable u32 m_inputIndex = 0xFFFFFFFFu;
    f32 m_minInput = 0.0f;
    f32 m_maxInput = 1.0f;
    f32 m_minVal = 0.0f;
    f32 m_maxVal = 1.0f;
    u8 m_flags = 0;
};

// A constant weight, or one computed from an input when the procedural data
// names one.
struct BlendTreeBranchWeight
{
    QAN_DECLARE_SERIALIZE()

    f32 m_weight = 1.0f;
    ProceduralInputData m_proceduralWeight;
};

// The records' load-in-place size words are their in-memory sizes, which the
// cooked data fixes.
static_assert(sizeof(InputDesc) == 8 && sizeof(CriteriaDesc) == 16 && sizeof(Input) == 12);
static_assert(sizeof(Criteria) == 24 && sizeof(ProceduralInputData) == 28 && sizeof(BlendTreeBranchWeight) == 32);

} // namespace QAN
