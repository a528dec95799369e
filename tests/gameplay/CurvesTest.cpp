/*
 * Checks how a curve treats its input and output and what its cooked form keeps. An input is
 * wrapped or clamped into the range, the shape is computed, and the result is scaled, offset and
 * clamped to 0..1. The base curve has a flat shape, so the tests call its clamping steps directly.
 */
#include "gameplay/Curves/CurveParams.h"

#include "engine/CookedHex.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

struct WrapCase
{
    f32 x;
    bool loop;
    f32 expected;
};

TEST(CurvesTest, InputsWrapOrClampIntoTheRange)
{
    // The default range is 0 to 1. Wrapping -0.25 must give 0.75, where a plain fmod would keep
    // the sign and leave -0.25.
    const WrapCase cases[] = {
        {1.25f, true, 0.25f}, {-0.25f, true, 0.75f}, {1.25f, false, 1.f}, {-0.25f, false, 0.f}, {0.5f, true, 0.5f},
    };
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        BaseCurveParams curve;
        curve.m_loop = c.loop;
        f32 x = c.x;
        curve.clampXInput(x);
        EXPECT_FLOAT_EQ(x, c.expected);
    }
    // A range of zero width with wrapping makes the remainder 0.
    BaseCurveParams flat;
    flat.m_loop = 1;
    flat.m_xMax = 0.f;
    // A plain fmod by a zero width would give NaN, which the comparison below would also reject.
    f32 x = 3.f;
    flat.clampXInput(x);
    EXPECT_EQ(x, 0.f);
}

TEST(CurvesTest, ValuesAreScaledInvertedAndClamped)
{
    BaseCurveParams curve;
    EXPECT_EQ(curve.getValue(0.3f), 0.f);
    EXPECT_EQ(curve.getValue(7.f), 0.f);

    curve.m_invert = 1;
    f32 v = 0.2f;
    curve.clampValue(v);
    EXPECT_FLOAT_EQ(v, 0.8f);

    curve.m_invert = 0;
    curve.m_yScale = 3.f;
    curve.m_yofs = 0.5f;
    v = 0.2f;
    curve.clampValue(v);
    EXPECT_EQ(v, 1.f); // 1.1 clamped
    // -1 * 3 + 0.5 is -2.5, below the output range.
    v = -1.f;
    curve.clampValue(v);
    EXPECT_EQ(v, 0.f);
}

TEST(CurvesTest, LogisticShapeKeepsItsNormalisation)
{
    LogisticParams curve;
    EXPECT_NEAR(curve.computeValue(0.f), 1.23e-5f, 1e-6f);
    EXPECT_NEAR(curve.computeValue(0.5f), 0.500012f, 1e-6f);
    EXPECT_NEAR(curve.computeValue(1.f), 1.000012f, 1e-6f);
    // Clamped into the output range; the input scale and offset apply first.
    EXPECT_EQ(curve.getValue(1.f), 1.f);
    EXPECT_NEAR(curve.getValue(0.5f), 0.500012f, 1e-6f);
    curve.m_xScale = 0.5f;
    curve.m_xofs = 0.25f;
    // 0.5 * 0.5 + 0.25 is 0.5 again, so the value is unchanged; adding the offset before scaling
    // would give 0.375.
    EXPECT_NEAR(curve.getValue(0.5f), 0.500012f, 1e-6f);
    EXPECT_EQ(curve.getDrawPeriod(), 2.f);
    EXPECT_TRUE(curve.IsClassCRC(BaseCurveParams::GetClassCRCStatic()));
}

TEST(CurvesTest, CookedFormLeavesOutInvertAndHeight)
{
    LogisticParams curve;
    curve.m_xMax = 2.f;
    curve.m_loop = 1;
    curve.m_invert = 1;
    curve.m_Sheight = 5.f;
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { curve.Serialize(writer, 0); }),
              "00 00 00 00 00 00 00 00 3F 80 00 00 3F 80 00 00 00 00 00 00 40 00 00 00 00 00 00 00 3F 80 00 00 "
              "00 00 00 01");
    ArchiveMemory bytes(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&bytes, 0);
        curve.Serialize(&writer, 0);
    }
    LogisticParams read;
    ASSERT_TRUE(QANTest::readsWhole(bytes, read, 0));
    EXPECT_EQ(read.m_xMax, 2.f);
    EXPECT_EQ(read.m_loop, 1);
    // The written curve had 1 and 5 in these two fields; the new object keeps its defaults.
    EXPECT_EQ(read.m_invert, 0);
    EXPECT_EQ(read.m_Sheight, 1.f);
}

} // namespace
