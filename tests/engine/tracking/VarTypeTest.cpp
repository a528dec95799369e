/*
 * Checks the tagged value used by tracking: arithmetic, comparison, clamping, copying and the
 * cooked form. A value carries a kind, its data and a stat name with its hash, and these travel
 * differently: copies take the hash and leave the name text behind. Operations between two
 * different kinds do nothing or compare as false. The small helpers build the kinds that are set
 * through methods.
 */
#include "core/Log.h"
#include "core/strings/StringID.h"
#include "engine/display/CookedTestSupport.h"
#include "engine/tracking/VarType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace QAN;

namespace
{

VarType vtI64(s64 v)
{
    VarType t;
    t.setI64(v);
    return t;
}

VarType vtF64(f64 v)
{
    VarType t;
    t.setF64(v);
    return t;
}

// The text is handed over with copyString, so the value does not depend on the caller's buffer.
VarType vtText(const char* s)
{
    VarType t;
    t.copyString(s);
    return t;
}

// Returned by copy: the hash travels, the name text does not.
VarType vtNamed(VarType t, const char* name)
{
    t.setName(String8(name));
    return t;
}

} // namespace

TEST(VarType, ArithmeticOnlyBetweenEqualKinds)
{
    struct Case
    {
        const char* what;
        VarType left;
        VarType right;
        bool subtract;
        VarType expected;
    };
    // An empty left side acts as zero of the other kind, so empty minus 7 gives -7. The 64-bit
    // rows cross the boundary between halves: 0xFFFFFFFF + 1 must become 0x100000000, and taking 1
    // away must bring it back. The float values are exact in binary, so plain equality is enough.
    const Case cases[] = {
        {"kinds differ: unchanged", VarType(s32(5)), VarType(2.5f), false, VarType(s32(5))},
        {"i32 add", VarType(s32(5)), VarType(s32(7)), false, VarType(s32(12))},
        {"i32 wraps", VarType(s32(INT32_MAX)), VarType(s32(1)), false, VarType(s32(INT32_MIN))},
        {"i32 subtract", VarType(s32(5)), VarType(s32(7)), true, VarType(s32(-2))},
        {"i64 carries into the high half", vtI64(0xFFFFFFFFll), vtI64(1), false, vtI64(0x100000000ll)},
        {"i64 borrows from the high half", vtI64(0x100000000ll), vtI64(1), true, vtI64(0xFFFFFFFFll)},
        {"f32 add", VarType(1.5f), VarType(2.25f), false, VarType(3.75f)},
        {"f64 subtract", vtF64(1.5), vtF64(0.25), true, vtF64(1.25)},
        {"empty takes the other's kind", VarType(), VarType(s32(7)), false, VarType(s32(7))},
        {"empty minus i32", VarType(), VarType(s32(7)), true, VarType(s32(-7))},
        {"texts never change", vtText("ab"), vtText("cd"), false, vtText("ab")},
    };
    for (const Case& c : cases)
    {
        VarType v(c.left);
        if (c.subtract)
            v -= c.right;
        else
            v += c.right;
        // The kind is checked separately, so that a failure shows whether the kind or the data
        // went wrong.
        EXPECT_EQ(v.getType(), c.expected.getType()) << c.what;
        EXPECT_TRUE(v == c.expected) << c.what;
    }
}

TEST(VarType, EmptyValueTakesKindButNotHash)
{
    VarType v;
    // The right side carries the hash of "NumStars", yet the left side must end with 7 and a hash
    // of 0.
    v += vtNamed(VarType(s32(7)), "NumStars");
    EXPECT_EQ(v.getType(), VarType::TypeI32);
    EXPECT_EQ(v.m_int32, 7);
    EXPECT_EQ(v.getStatType(), 0u);
}

TEST(VarType, ComparisonsByKind)
{
    struct Case
    {
        const char* what;
        VarType a;
        VarType b;
        bool eq, gt, lt;
    };
    // Static storage outlives the values, which are given a pointer to it.
    static int blobBytes[2];
    VarType blobA;
    blobA.setBlob(blobBytes, 4);
    VarType blobB(blobA);
    // In the low-half row both high halves are 1, and the low halves are 0x80000000 and 1. Read as
    // signed, the first would be negative and the order would flip. For empty values, blobs and
    // differing kinds all three operators are false, so a false "equal" does not mean that one
    // side is larger.
    const Case cases[] = {
        {"two empty values are unequal", VarType(), VarType(), false, false, false},
        {"equal texts", vtText("abc"), vtText("abc"), true, false, false},
        {"texts by bytes", vtText("abd"), vtText("abc"), false, true, false},
        {"i32 signed", VarType(s32(-1)), VarType(s32(1)), false, false, true},
        {"i64 by its signed high half", vtI64(-1), vtI64(1), false, false, true},
        {"i64 then its unsigned low half", vtI64(0x180000000ll), vtI64(0x100000001ll), false, true, false},
        {"f32", VarType(2.5f), VarType(2.5f), true, false, false},
        {"kinds differ", VarType(s32(2)), VarType(2.0f), false, false, false},
        {"blobs never compare", blobA, blobB, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.eq) << c.what;
        EXPECT_EQ(c.a > c.b, c.gt) << c.what;
        EXPECT_EQ(c.a < c.b, c.lt) << c.what;
    }
}

TEST(VarType, ClampTakesTheLimitWithItsHash)
{
    const VarType limit = vtNamed(VarType(s32(10)), "Limit");
    VarType above = vtNamed(VarType(s32(12)), "Value");
    // 12 is above 10, so the whole limit is taken over, hash included. A value inside the limit,
    // such as the 8 below, keeps its own hash.
    above.clampMax(limit);
    EXPECT_EQ(above.m_int32, 10);
    EXPECT_EQ(above.getStatType(), StringID("Limit").getId());

    VarType below = vtNamed(VarType(s32(8)), "Value");
    below.clampMax(limit);
    EXPECT_EQ(below.m_int32, 8);
    EXPECT_EQ(below.getStatType(), StringID("Value").getId());

    // The same limit used as a minimum raises 8 to 10 and again brings its hash along.
    below.clampMin(limit);
    EXPECT_EQ(below.m_int32, 10);
    EXPECT_EQ(below.getStatType(), StringID("Limit").getId());
}

TEST(VarType, CopiesKeepTheHashNeverTheName)
{
    const VarType named = vtNamed(VarType(s32(3)), "BestCombo");
    VarType copy(named);
    EXPECT_TRUE(copy.m_statName.isEmpty());
    EXPECT_EQ(copy.getStatType(), StringID("BestCombo").getId());
    EXPECT_EQ(copy.m_int32, 3);

    VarType assigned;
    assigned.copyString("x");
    assigned.setName(String8("Own"));
    // Assignment replaces the text by the integer and takes the new hash, but the target's name
    // stays. Afterwards "Own" and the hash of "BestCombo" stand side by side, so the name cannot
    // be used to find the hash.
    assigned = named;
    EXPECT_STREQ(assigned.m_statName.cStr(), "Own");
    EXPECT_EQ(assigned.getStatType(), StringID("BestCombo").getId());
    EXPECT_EQ(assigned.getType(), VarType::TypeI32);
}

// Leaks and reads of freed text show under the sanitizer build.
TEST(VarType, TextsAreOwnedOnceAndSurviveSelfAssignment)
{
    VarType v;
    // Each call replaces the text of the one before. The last index is 7, which is odd, so "first"
    // remains.
    for (int i = 0; i < 8; ++i)
        v.copyString(i % 2 ? "first" : "second, longer");
    EXPECT_STREQ(v.getString(), "first");

    VarType& alias = v;
    // Source and target are the same object here; releasing the old text before copying it would
    // lose it.
    v = alias;
    EXPECT_STREQ(v.getString(), "first");

    VarType other = vtText("other");
    v = other;
    // Changing the source afterwards shows that the assignment made its own copy of the text.
    other.copyString("changed");
    EXPECT_STREQ(v.getString(), "other");
    v.clear();
    EXPECT_EQ(v.getType(), VarType::TypeNone);
}

TEST(VarType, CookedFormRoundTrips)
{
    struct Case
    {
        const char* what;
        VarType value;
        size_t bytes;
        VarType expected;
        bool logs;
    };
    // The kind takes 4 bytes and a number 4 more, so 64-bit values are narrowed. (1 << 32) + 5
    // becomes INT32_MAX, not the 5 left in its low half, and the clamping is logged. A text writes
    // its kind alone and reads back without its characters.
    const Case cases[] = {
        {"i32", VarType(s32(-7)), 8, VarType(s32(-7)), false},
        {"i64 in range", vtI64(-3), 8, vtI64(-3), false},
        {"i64 above 32 bits is clamped", vtI64((1ll << 32) + 5), 8, vtI64(INT32_MAX), true},
        {"i64 below 32 bits is clamped", vtI64(-(1ll << 40)), 8, vtI64(INT32_MIN), true},
        {"f32", VarType(2.25f), 8, VarType(2.25f), false},
        {"f64 through f32", vtF64(1.5), 8, vtF64(1.5), false},
        {"text keeps only its kind", vtText("abc"), 4, vtText(""), false},
    };
    for (const Case& c : cases)
    {
        VarType source(c.value);
        // A new silencer for each case, so the count covers this value only.
        QAN::LogSilencer quiet;
        const std::vector<u8> bytes = DisplayTest::cook(source);
        EXPECT_EQ(quiet.count() > 0, c.logs) << c.what;
        ASSERT_EQ(bytes.size(), c.bytes) << c.what;
        // Words are stored high byte first, so the kind is found in the fourth byte.
        EXPECT_EQ(bytes[3], u8(c.value.getType())) << c.what;
        VarType back;
        ASSERT_TRUE(DisplayTest::uncook(bytes, back)) << c.what;
        EXPECT_EQ(back.getType(), c.expected.getType()) << c.what;
        EXPECT_TRUE(back == c.expected) << c.what;
    }
    // The dereferenced pointer gives an lvalue that lives until the end of the full expression,
    // long enough for cook to use it.
    const std::vector<u8> minusThree = DisplayTest::cook(*std::make_unique<VarType>(vtI64(-3)));
    EXPECT_EQ(minusThree, (std::vector<u8>{0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFD}));
    EXPECT_TRUE(DisplayTest::everyCutFails<VarType>(DisplayTest::cook(*std::make_unique<VarType>(vtF64(1.5)))));
}
