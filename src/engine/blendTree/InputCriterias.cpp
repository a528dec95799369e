/*
 * Turns declared inputs into a flat list of named values and evaluates rules and mappings against
 * that list. A criterion resolves its input's name to an index once, in init, and later
 * evaluations read the list by that index alone. Procedural data resolves its index on first use
 * instead and checks the name on each call, because one record may meet several lists. The
 * serialisation bodies carry names, operators and constants, and the owner supplies the live
 * values.
 */
#include "engine/blendTree/InputCriterias.h"

#include "core/math/Mathf32.h"
#include "core/serializer/CSerializerObject.h"

#include <type_traits>

namespace QAN
{

namespace
{

// Enumerations travel as one u32 word; a value outside the type's range
// reads as the unset type.
void serializeInputType(CSerializerObject* serializer, InputType& type)
{
    u32 word = type;
    QAN_SERIALIZE_MEMBER(word);
    if (serializer->isReading())
        type = word == InputType_F32 || word == InputType_U32 ? InputType(word) : InputType_COUNT;
}

// One operator on two values of the input's type. NaN compares false, so
// only NotEquals holds for it; bits are tested on unsigned values only.
template <typename V>
bool compare(Criteria::Type type, V v, V k)
{
    switch (type)
    {
    case Criteria::LessThan: return v < k;
    case Criteria::LessThanOrEquals: return v <= k;
    case Criteria::GreaterThan: return v > k;
    case Criteria::GreaterThanOrEquals: return v >= k;
    case Criteria::Equals: return v == k;
    case Criteria::NotEquals: return !(v == k);
    case Criteria::And:
        // The bitwise operator does not compile for floats, so that instantiation must drop this
        // branch. For unsigned values one shared bit is enough: 6 against 4 holds, 6 against 1
        // does not.
        if constexpr (std::is_same_v<V, u32>)
            return (v & k) != 0;
        else
            return false;
    case Criteria::Undefined: return false;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- inputs

QAN_IMPLEMENT_SERIALIZE(Input)

void Input::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_id);
    serializeInputType(serializer, m_type);
}

QAN_IMPLEMENT_SERIALIZE(InputDesc)

void InputDesc::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_id);
    serializeInputType(serializer, m_type);
}

void buildInputList(const vector<InputDesc>& descs, vector<Input>& inputs)
{
    // Refilling resets every value to zero. Criteria bound to the list earlier stay correct only
    // if the descriptions keep their order.
    inputs.clear();
    inputs.reserve(descs.size());
    for (const InputDesc& desc : descs)
    {
        Input input;
        input.m_type = desc.m_type;
        input.m_id = desc.m_id;
        if (desc.m_type == InputType_F32)
            input.f32Value = 0.0f;
        else
            input.u32Value = 0;
        inputs.push_back(input);
    }
}

u32 findInputIndex(const vector<Input>& inputs, const StringID& name)
{
    for (u32 i = 0; i < inputs.size(); ++i)
        if (inputs[i].m_id == name)
            return i;
    return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- criteria

QAN_IMPLEMENT_SERIALIZE(CriteriaDesc)

void CriteriaDesc::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_eval);
    QAN_SERIALIZE_MEMBER(m_value);
    QAN_SERIALIZE_MEMBER(m_or);
}

QAN_IMPLEMENT_SERIALIZE(Criteria)

void Criteria::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_inputIndex);
    // The constant's value is not stored: init rebuilds it.
    QAN_SERIALIZE_OBJECT(m_compare);
    u32 type = m_type;
    QAN_SERIALIZE_MEMBER(type);
    // The word is unsigned, so the upper bound alone covers the range. A word of 9 becomes
    // Undefined, which compare never lets hold.
    if (serializer->isReading())
        m_type = type <= And ? Type(type) : Undefined;
    QAN_SERIALIZE_MEMBER(m_or);
}

Criteria::Type Criteria::typeFromEval(const StringID& eval)
{
    struct Operator
    {
        u32 id;
        Type type;
    };
    // The text ids of "<", "<=", ">", ">=", "==", "!=" and "&".
    static constexpr Operator operators[] = {
        {0x8B2DF96Cu, LessThan}, {0x15285401u, LessThanOrEquals},    {0x8CAECE26u, GreaterThan},
        {0x4D07B33Fu, GreaterThanOrEquals}, {0x158D0FAFu, Equals},   {0x0FB9AE83u, NotEquals},
        {0x2166158Fu, And},
    };
    for (const Operator& op : operators)
        if (eval.getId() == op.id)
            return op.type;
    return Undefined;
}

u32 Criteria::toUnsigned(f32 value)
{
    // Written so NaN lands on 0 with the negatives.
    if (!(value > 0.0f))
        return 0;
    // This is 2 to the 32nd, the first float too large for the type. Converting it or anything
    // above would be undefined behaviour, so it saturates first.
    if (value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return u32(value);
}

void Criteria::init(const CriteriaDesc& desc, const vector<Input>& inputs)
{
    const Type type = typeFromEval(desc.m_eval);
    if (type != Undefined)
        m_type = type;
    m_inputIndex = findInputIndex(inputs, desc.m_name);
    if (m_inputIndex == 0xFFFFFFFFu)
        return;
    // The constant takes the input's type so that holds reads the same union member on both sides.
    // For an unsigned input a constant of 2.7 is compared as 2.
    m_compare.m_type = inputs[m_inputIndex].m_type;
    m_compare.m_id = desc.m_name;
    m_or = desc.m_or;
    if (m_compare.m_type == InputType_F32)
        m_compare.f32Value = desc.m_value;
    else
        m_compare.u32Value = toUnsigned(desc.m_value);
}

bool Criteria::holds(const vector<Input>& inputs) const
{
    // An unset index is the largest u32, so this one test covers it too. The name is not checked
    // again, so the list must have the layout that init saw.
    if (m_inputIndex >= inputs.size())
        return false;
    const Input& input = inputs[m_inputIndex];
    if (input.m_type == InputType_F32)
        return compare(m_type, input.f32Value, m_compare.f32Value);
    return compare(m_type, input.u32Value, m_compare.u32Value);
}

bool Criteria::matchCriteria(const vector<Criteria>& criterias, const vector<Input>& inputs)
{
    // The order of the list matters. A required criterion that fails ends the search before later
    // sufficient ones are tried. A failed sufficient one followed by a required one that holds
    // gives true; the same two in reverse order give false.
    bool result = criterias.empty();
    for (const Criteria& c : criterias)
    {
        result = c.holds(inputs);
        if (result && c.m_or)
            return true;
        if (!result && !c.m_or)
            return false;
    }
    return result;
}

// ---------------------------------------------------------------- procedural data

QAN_IMPLEMENT_SERIALIZE(ProceduralInputData)

void ProceduralInputData::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_input);
    QAN_SERIALIZE_MEMBER(m_minInput);
    QAN_SERIALIZE_MEMBER(m_maxInput);
    QAN_SERIALIZE_MEMBER(m_minVal);
    QAN_SERIALIZE_MEMBER(m_maxVal);
    // Each flag is a boolean word of its own, written as its bit value.
    const bool reading = serializer->isReading();
    // The old bits are kept aside because reading clears the field before the loop rebuilds it
    // from the words.
    const u8 held = m_flags;
    if (reading)
        m_flags = 0;
    for (u8 bit : {Flag_Mod, Flag_Abs, Flag_Add, Flag_Sin})
    {
        bbool word = (held & bit) ? bit : 0;
        QAN_SERIALIZE_MEMBER(word);
        if (reading && word != 0)
            m_flags |= bit;
    }
    if (reading)
        m_inputIndex = 0xFFFFFFFFu;
}

f32 ProceduralInputData::getValue(f32 currentValue, f32 dt, const vector<Input>& inputs) const
{
    // The record is shared template data: another list may hold the input
    // elsewhere, so the cache only stands when it still names the input.
    if (m_inputIndex >= inputs.size() || inputs[m_inputIndex].m_id != m_input)
        m_inputIndex = findInputIndex(inputs, m_input);
    if (m_inputIndex == 0xFFFFFFFFu)
        return 0.0f;
    const Input& input = inputs[m_inputIndex];
    f32 x = input.m_type == InputType_F32 ? input.f32Value : input.m_type == InputType_U32 ? f32(input.u32Value) : 0.0f;
    f32 lo = m_minInput;
    f32 hi = m_maxInput;
    // Here the input bounds act as phase and frequency: bounds 0 and 2 give the sine of twice the
    // input, and an upper bound of 0 leaves the input unscaled. The bounds are then replaced by
    // the sine's own range, so a sine of 0 maps to the middle of the output, or to its start with
    // Flag_Abs.
    if (m_flags & Flag_Sin)
    {
        x = f32_Sin(hi != 0.0f ? x * hi + lo : x + lo);
        hi = 1.0f;
        lo = (m_flags & Flag_Abs) ? 0.0f : -1.0f;
    }
    if (hi == lo)
        return lo;
    // The magnitude is taken before the lower bound is subtracted. With bounds 1 and 5, an input
    // of -3 becomes 3, then 2, and maps halfway.
    if (m_flags & Flag_Abs)
        x = f32_Abs(x);
    x -= lo;
    const f32 range = hi - lo;
    // With bounds 0 and 10, an input of 23 wraps to 3 and 20 wraps to 0, while exactly 10 is left
    // alone and maps to the end of the output.
    if ((m_flags & Flag_Mod) && x > range)
    {
        f32 q = __builtin_truncf(x / range);
        if (x < 0.0f)
            q -= 1.0f;
        x -= range * q;
        if (x <= 0.0f || x >= range)
            x = 0.0f;
    }
    // Inputs outside the bounds stick to the nearest end. An input of 5 in 0 to 10 with outputs 2
    // to 4 gives 3, and outputs given in descending order make the mapping fall.
    const f32 t = f32_Clamp(x / range, 0.0f, 1.0f);
    f32 value = m_minVal + t * (m_maxVal - m_minVal);
    // To integrate over time, the caller must pass the previous result back as currentValue. A
    // rate of 2 over 0.5 seconds takes 1 to 2.
    if (m_flags & Flag_Add)
        value = currentValue + value * dt;
    return value;
}

// ---------------------------------------------------------------- branch weight

QAN_IMPLEMENT_SERIALIZE(BlendTreeBranchWeight)

void BlendTreeBranchWeight::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The constant and the mapping are both serialised, even when the mapping names no input.
    QAN_SERIALIZE_MEMBER(m_weight);
    QAN_SERIALIZE_OBJECT(m_proceduralWeight);
}

} // namespace QAN
