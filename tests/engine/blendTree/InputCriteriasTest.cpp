// Named inputs and the tools that read them: criteria lists, procedural
// mappings and their cooked forms.

#include "engine/CookedHex.h"

#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/math/Mathf32.h"
#include "engine/blendTree/InputCriterias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{

using namespace QAN;

// Checks how named inputs are read by criteria, criteria lists and procedural mappings, and what
// those records look like when cooked. Helpers turn short literals into an input list and bind a
// criterion to it. Binding stores an index into the list and a constant converted to the input's
// type, so evaluation depends on the list that is passed later. The cooked tests write records to
// memory, compare bytes or sizes and read them back to see which fields survive.
struct NamedValue
{
    const char* name;
    InputType type;
    f32 value;
};

// Builds the list in the order given, and that order decides the indices that criteria and
// mappings store.
vector<Input> inputList(std::initializer_list<NamedValue> values)
{
    vector<Input> inputs;
    for (const NamedValue& v : values)
    {
        Input input;
        input.m_id = StringID(v.name);
        input.m_type = v.type;
        // Writes only the member that matches the type. The literal is a float in both cases, so
        // 6.0f becomes the unsigned value 6.
        if (v.type == InputType_U32)
            input.u32Value = u32(v.value);
        else
            input.f32Value = v.value;
        inputs.push_back(input);
    }
    return inputs;
}

// Goes through a description, as loaded data would, so the operator lookup and the conversion of
// the constant are tested along with the comparison.
Criteria criterion(const char* input, const char* op, f32 value, bbool sufficient, const vector<Input>& inputs)
{
    CriteriaDesc desc;
    desc.m_name = StringID(input);
    desc.m_eval = StringID(op);
    desc.m_value = value;
    // Nonzero makes the criterion sufficient: if it holds, the list matches at once. Zero makes it
    // required.
    desc.m_or = sufficient;
    Criteria c;
    // Looks up the input by name in this list and keeps its index, so the criterion fits lists
    // with the same layout.
    c.init(desc, inputs);
    return c;
}

// Ties the operator's text, its id and the comparison type together; a change to the hash or to
// the lookup breaks one of the two checks.
TEST(InputCriteriasTest, OperatorIdsAreTheTextIds)
{
    const struct
    {
        const char* text;
        u32 id;
        Criteria::Type type;
    } operators[] = {
        {"<", 0x8B2DF96Cu, Criteria::LessThan},         {"<=", 0x15285401u, Criteria::LessThanOrEquals},
        {">", 0x8CAECE26u, Criteria::GreaterThan},      {">=", 0x4D07B33Fu, Criteria::GreaterThanOrEquals},
        {"==", 0x158D0FAFu, Criteria::Equals},          {"!=", 0x0FB9AE83u, Criteria::NotEquals},
        {"&", 0x2166158Fu, Criteria::And},
    };
    for (const auto& op : operators)
    {
        EXPECT_EQ(StringID(op.text).getId(), op.id) << op.text;
        EXPECT_EQ(Criteria::typeFromEval(StringID(op.text)), op.type) << op.text;
    }
    // A text that is no operator gives Undefined instead of a nearby match.
    EXPECT_EQ(Criteria::typeFromEval(StringID("=<")), Criteria::Undefined);
}

TEST(InputCriteriasTest, OneCriterionAgainstItsInput)
{
    // One input of each type plus two special ones: "two" shows the truncated constant and "nan"
    // the unordered comparisons.
    const vector<Input> inputs = inputList({{"f", InputType_F32, 2.0f}, {"u", InputType_U32, 6.0f},
                                            {"two", InputType_U32, 2.0f}, {"nan", InputType_F32, NAN}});
    const struct
    {
        const char* input;
        const char* op;
        f32 value;
        bool holds;
    } cases[] = {
        // Equal values pass only the inclusive and equality tests.
        {"f", "<", 2.0f, false},
        {"f", "<=", 2.0f, true},
        {"f", ">", 2.0f, false},
        {"f", ">=", 2.0f, true},
        {"f", "==", 2.0f, true},
        {"f", "!=", 2.0f, false},
        {"u", "<", 6.0f, false},
        {"u", "<=", 6.0f, true},
        {"u", ">=", 6.0f, true},
        {"u", "==", 6.0f, true},
        // An unsigned input sees the constant truncated and saturated.
        {"two", "==", 2.7f, true},
        {"two", ">", 2.7f, false},
        {"u", ">", -1.0f, true},
        {"u", "!=", -1.0f, true},
        {"u", "<", 5e9f, true},
        // Bits: 6 & 4 holds, 6 & 1 does not; never on a float.
        {"u", "&", 4.0f, true},
        {"u", "&", 1.0f, false},
        {"f", "&", 2.0f, false},
        // NaN compares false, so only "!=" holds.
        {"nan", "==", 0.0f, false},
        {"nan", "<", 1.0f, false},
        {"nan", "!=", 0.0f, true},
        // An operator outside the table never holds.
        {"f", "=>", 2.0f, false},
        // An input the list lacks fails, and is never read.
        {"absent", "<=", 100.0f, false},
        {"absent", "!=", 100.0f, false},
    };
    for (const auto& c : cases)
    {
        // The sufficient flag is 0, as it matters to a list and not to a single criterion.
        const Criteria criteria = criterion(c.input, c.op, c.value, 0, inputs);
        EXPECT_EQ(criteria.holds(inputs), c.holds) << c.input << " " << c.op << " " << c.value;
    }
    // 2.7 is cut to 2, which is why "two" counts as equal to it above.
    EXPECT_EQ(criterion("two", "==", 2.7f, 0, inputs).m_compare.u32Value, 2u);
    // A negative constant becomes 0. In the table, 6 > -1 is therefore evaluated as 6 > 0.
    EXPECT_EQ(criterion("two", "==", -1.0f, 0, inputs).m_compare.u32Value, 0u);
    // 4294967296 is one more than a u32 can hold, so it ends at the largest value and does not
    // wrap to 0.
    EXPECT_EQ(Criteria::toUnsigned(4294967296.0f), 0xFFFFFFFFu);
    // All ones marks an input that was not found. No list is that long, so a bounds check rejects
    // it.
    EXPECT_EQ(criterion("absent", "<", 1.0f, 1, inputs).m_inputIndex, 0xFFFFFFFFu);

    // A criterion bound to a longer list than the one evaluated fails.
    const Criteria late = criterion("nan", "!=", 0.0f, 0, inputs);
    EXPECT_FALSE(late.holds(inputList({{"f", InputType_F32, 1.0f}})));
}

TEST(InputCriteriasTest, ListsShortCircuitOnTheirDecisiveMember)
{
    vector<Criteria> none;
    // With nothing required, an empty list matches.
    EXPECT_TRUE(Criteria::matchCriteria(none, vector<Input>()));

    // [A required, B sufficient, C required] over three flags.
    const struct
    {
        f32 a, b, c;
        bool match;
    } cases[] = {
        {0, 1, 1, false}, // A fails: B is never looked at
        {1, 1, 0, true},  // B holds and suffices
        {1, 0, 1, true},
        {1, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        const vector<Input> inputs = inputList({{"A", InputType_F32, c.a}, {"B", InputType_F32, c.b}, {"C", InputType_F32, c.c}});
        vector<Criteria> list;
        // The order is what is tested: a required member that fails ends the list with false, a
        // sufficient one that holds ends it with true, and otherwise the next member is looked at.
        list.push_back(criterion("A", "==", 1.0f, 0, inputs));
        list.push_back(criterion("B", "==", 1.0f, 1, inputs));
        list.push_back(criterion("C", "==", 1.0f, 0, inputs));
        // In the third row B fails, but it is only sufficient, so the walk goes on and C decides.
        EXPECT_EQ(Criteria::matchCriteria(list, inputs), c.match) << c.a << c.b << c.c;
    }

    // Only sufficient members: the last decides when none holds.
    const vector<Input> inputs = inputList({{"A", InputType_F32, 0.0f}});
    vector<Criteria> anyOf;
    anyOf.push_back(criterion("A", "==", 1.0f, 1, inputs));
    anyOf.push_back(criterion("A", "==", 2.0f, 1, inputs));
    // A is 0, so neither comparison holds and the failed last member makes the list fail.
    EXPECT_FALSE(Criteria::matchCriteria(anyOf, inputs));
    anyOf.push_back(criterion("A", "<", 1.0f, 1, inputs));
    // The added member holds, as 0 < 1, and that is enough although the two before it fail.
    EXPECT_TRUE(Criteria::matchCriteria(anyOf, inputs));
}

// Takes the input through magnitude, sine or wrap, clamps it to the input range and scales it to
// the output range. For example, 0.25 in [0, 1] gives 2.5 for an output up to 10, and 2.5 wraps to
// 0.5 and gives 5.
TEST(InputCriteriasTest, ProceduralMapping)
{
    const struct
    {
        const char* what;
        f32 x;
        u8 flags;
        f32 minInput, maxInput;
        f32 expected;
    } cases[] = {
        {"inside the range", 0.25f, 0, 0.0f, 1.0f, 2.5f},
        {"wrapped above the range", 2.5f, ProceduralInputData::Flag_Mod, 0.0f, 1.0f, 5.0f},
        {"a whole multiple wraps to the start", 2.0f, ProceduralInputData::Flag_Mod, 0.0f, 1.0f, 0.0f},
        {"clamped without wrap", 3.0f, 0, 0.0f, 1.0f, 10.0f},
        {"below the range is not wrapped", -0.5f, ProceduralInputData::Flag_Mod, 0.0f, 1.0f, 0.0f},
        {"magnitude", -0.5f, ProceduralInputData::Flag_Abs, 0.0f, 1.0f, 5.0f},
        {"sine of 0 sits mid-range", 0.0f, ProceduralInputData::Flag_Sin, 0.0f, 0.0f, 5.0f},
        {"sine scaled by the upper end", 0.5f, ProceduralInputData::Flag_Sin, 0.0f, 3.14159265f, 10.0f},
        {"absolute sine maps [0, 1]", -1.5707963f,
         ProceduralInputData::Flag_Sin | ProceduralInputData::Flag_Abs, 0.0f, 1.0f, 10.0f},
        {"an empty range gives its end", 100.0f, 0, 3.0f, 3.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        // With the sine flag the upper end scales the angle: 0.5 times pi has the sine 1, the top
        // of [-1, 1], which gives 10. A sine of 0 lies in the middle and gives 5.
        const vector<Input> inputs = inputList({{"x", InputType_F32, c.x}});
        ProceduralInputData data;
        data.m_input = StringID("x");
        data.m_flags = c.flags;
        data.m_minInput = c.minInput;
        data.m_maxInput = c.maxInput;
        // Only the upper output end is set; the lower one keeps its default of 0, which the rows
        // with result 0 show.
        data.m_maxVal = 10.0f;
        // The current value and the time step are 0 because without the add flag they play no
        // part. The tolerance covers the rounding of sine and pi.
        EXPECT_NEAR(data.getValue(0.0f, 0.0f, inputs), c.expected, 1e-4f) << c.what;
    }

    ProceduralInputData rate;
    rate.m_input = StringID("x");
    rate.m_flags = ProceduralInputData::Flag_Add;
    rate.m_maxVal = 10.0f;
    // 0.5 maps to 5, times the step of 0.5 is 2.5, added to the current value 1 gives 3.5.
    EXPECT_FLOAT_EQ(rate.getValue(1.0f, 0.5f, inputList({{"x", InputType_F32, 0.5f}})), 3.5f) << "a rate over dt";
    // The current value is 7, so a result of 0 shows that it is dropped even with the add flag.
    EXPECT_EQ(rate.getValue(7.0f, 1.0f, inputList({{"y", InputType_F32, 0.5f}})), 0.0f)
        << "a missing input gives 0, not the current value";
    EXPECT_FLOAT_EQ(rate.getValue(0.0f, 1.0f, inputList({{"x", InputType_U32, 1.0f}})), 10.0f) << "unsigned inputs";
    // A record without an input name is not valid.
    EXPECT_FALSE(ProceduralInputData().isValid());
}

// The record remembers where it found its input, and that index must be checked by name before it
// is used again.
TEST(InputCriteriasTest, ProceduralIndexCacheFollowsTheList)
{
    // One shared record read against lists that hold the input elsewhere.
    ProceduralInputData data;
    data.m_input = StringID("x");
    data.m_maxVal = 10.0f;
    EXPECT_FLOAT_EQ(data.getValue(0.0f, 0.0f, inputList({{"a", InputType_F32, 0.0f}, {"x", InputType_F32, 0.5f}})), 5.0f);
    // Reading the value stores the index in the record as a side effect.
    EXPECT_EQ(data.m_inputIndex, 1u);
    // The stored index 1 now belongs to "a", whose 0.9 would give 9; the name check leads to a new
    // search and to 0.2.
    EXPECT_FLOAT_EQ(data.getValue(0.0f, 0.0f, inputList({{"x", InputType_F32, 0.2f}, {"a", InputType_F32, 0.9f}})), 2.0f)
        << "the cached index names another input";
    EXPECT_EQ(data.m_inputIndex, 0u);
    // Set by hand to a place that a list of one entry does not have.
    data.m_inputIndex = 7;
    EXPECT_FLOAT_EQ(data.getValue(0.0f, 0.0f, inputList({{"x", InputType_F32, 0.3f}})), 3.0f) << "past the list";
}

TEST(InputCriteriasTest, CookedForms)
{
    // Flags are four boolean words, each its own bit when set.
    ProceduralInputData data;
    data.m_input = StringID("speed");
    data.m_flags = ProceduralInputData::Flag_Abs | ProceduralInputData::Flag_Sin;
    char name[16];
    const u32 id = data.m_input.getId();
    // Spells the id with its highest byte first, the byte order of the cooked words.
    std::snprintf(name, sizeof name, "%02X %02X %02X %02X", id >> 24, (id >> 16) & 0xFF, (id >> 8) & 0xFF, id & 0xFF);
    const std::string fields = std::string(name) + " 00 00 00 00 3F 80 00 00 00 00 00 00 3F 80 00 00";
    const std::string absSin = " 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 08";
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { data.Serialize(s, 0); }), fields + absSin);
    // The second text has 1 in place of the flag's own bit. Both must read alike, so a nonzero
    // word counts as set whatever its value.
    for (const std::string& flags : {absSin, std::string(" 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01")})
    {
        ProceduralInputData back;
        // Stale values that reading has to replace: the wrap flag is not in the data and must be
        // gone afterwards.
        back.m_flags = ProceduralInputData::Flag_Mod;
        back.m_inputIndex = 3;
        ASSERT_TRUE(QANTest::readsHex(fields + flags, back, 0)) << flags;
        // 0x0A is 2 + 8, the bits of the magnitude and sine flags.
        EXPECT_EQ(back.m_flags, 0x0A) << flags;
        // The stored index is not part of the data, so after reading it is back to "not found" and
        // the next use searches again.
        EXPECT_EQ(back.m_inputIndex, 0xFFFFFFFFu);
    }

    // Criteria keep the index, the compare input's name and type, operator
    // and the sufficient flag; not the compare value.
    Criteria c;
    c.m_inputIndex = 2;
    c.m_compare.m_id = StringID("u");
    c.m_compare.m_type = InputType_U32;
    c.m_compare.u32Value = 9;
    c.m_type = Criteria::And;
    c.m_or = 1;
    Criteria back;
    ArchiveMemory out(false);
    {
        // The block ends the writer before the archive is read back.
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        c.Serialize(&writer, 0);
    }
    ASSERT_TRUE(QANTest::readsWhole(out, back, 0));
    EXPECT_EQ(back.m_inputIndex, 2u);
    EXPECT_EQ(back.m_compare.m_id, StringID("u"));
    EXPECT_EQ(back.m_compare.m_type, InputType_U32);
    EXPECT_EQ(back.m_type, Criteria::And);
    EXPECT_EQ(back.m_or, 1);
    // Five words of four bytes for the index, name, type, operator and flag, plus four bytes that
    // belong to none of them: 24 in all. There is no room for the compare value.
    EXPECT_EQ(out.getSize(), 4u + 5u * 4u);

    // In load-in-place data each record carries its size word.
    const struct
    {
        const char* what;
        // An inner word of 0 means that the row has no nested record to check.
        u32 firstWord, innerWord;
        std::function<void(CSerializerObject*)> write;
    } records[] = {
        {"input description", 8, 0, [](CSerializerObject* s) { InputDesc d; d.Serialize(s, 0); }},
        {"criterion description", 16, 0, [](CSerializerObject* s) { CriteriaDesc d; d.Serialize(s, 0); }},
        {"criterion", 24, 12, [](CSerializerObject* s) { Criteria d; d.Serialize(s, 0); }},
        {"procedural data", 28, 0, [](CSerializerObject* s) { ProceduralInputData d; d.Serialize(s, 0); }},
        {"branch weight", 32, 28, [](CSerializerObject* s) { BlendTreeBranchWeight d; d.Serialize(s, 0); }},
    };
    for (const auto& r : records)
    {
        ArchiveMemory image(false);
        CSerializerLoadInPlace writer;
        writer.Init(&image, 0);
        r.write(&writer);
        writer.close();
        // Asked after close(), so that an error raised while finishing the image is seen too.
        ASSERT_FALSE(writer.hasError()) << r.what;
        // Puts the word together from its bytes, highest first, so the result does not depend on
        // the byte order of the machine.
        auto word = [&](u32 at) {
            const u8* p = image.getData() + at;
            return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
        };
        EXPECT_EQ(word(8), r.firstWord) << r.what;
        if (r.innerWord != 0)
        {
            // The nested record has its own size word further in. The branch weight shows 28
            // there, the same size that procedural data has in its own row.
            EXPECT_EQ(word(16), r.innerWord) << r.what;
        }
    }
}

// Builds the run-time list from descriptions, one input per description and in the same order.
TEST(InputCriteriasTest, InputListsFollowTheirDescriptions)
{
    vector<InputDesc> descs;
    descs.resize(3);
    descs[0].m_id = StringID("f");
    descs[0].m_type = InputType_F32;
    descs[1].m_id = StringID("u");
    descs[1].m_type = InputType_U32;
    // Gets a name but no type, to show what a default description turns into.
    descs[2].m_id = StringID("unset");
    vector<Input> inputs;
    buildInputList(descs, inputs);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[1].m_id, StringID("u"));
    // A new input starts at 0 until something writes to it.
    EXPECT_EQ(inputs[1].u32Value, 0u);
    EXPECT_EQ(inputs[2].m_type, InputType_COUNT) << "a description without a type stays unset";
    // A mark that must survive the call on the unsigned input below.
    f32 out = 5.0f;
    inputs[1].getValue(out);
    EXPECT_EQ(out, 5.0f) << "only float inputs write the out-parameter";
    inputs[0].f32Value = 1.5f;
    inputs[0].getValue(out);
    EXPECT_EQ(out, 1.5f);

    // A cooked type outside the two value kinds reads as unset.
    InputDesc back;
    // A valid type set beforehand, so that the unset type after reading must come from the data.
    back.m_type = InputType_F32;
    // The second word, 9, names neither the float nor the unsigned kind.
    ASSERT_TRUE(QANTest::readsHex("00 00 00 07 00 00 00 09", back, 0));
    EXPECT_EQ(back.m_id.getId(), 7u);
    EXPECT_EQ(back.m_type, InputType_COUNT);
    // 2 + (4 - 2) * 1.5 = 5: a factor above 1 runs past the end and is not clamped.
    EXPECT_FLOAT_EQ(Interpolate(2.0f, 4.0f, 1.5f), 5.0f);
}

} // namespace
