// Frame values: a component is driven only when its curve has keys, whatever
// value it holds.

#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

// Builds a curve from pairs of time and value, with the key's point and both its normals set to
// the same pair. Keys are kept in the order given.
BezierCurveFloat curveOf(std::initializer_list<Vec2d> keys)
{
    BezierCurveFloat c;
    for (const Vec2d& k : keys)
    {
        KeyFloat key;
        key.m_value = key.m_normalIn = key.m_normalOut = k;
        c.m_keys.push_back(key);
    }
    return c;
}

} // namespace

TEST(CurveKeyValue, ComponentSetClearAndActiveValue)
{
    const BezierCurveFloat empty;
    const BezierCurveFloat oneKey = curveOf({{4.0f, 7.5f}});
    // The clear flag picks the call under test. The value matters just when clearing, the time
    // just when sampling.
    struct Case
    {
        const char* what;
        const BezierCurveFloat* curve;
        bool clear;
        f64 time;
        f32 value;
        f32 expectedStored;
        bool expectedSet;
        f32 expectedActive; // fallback 100, base 10
    };
    const Case cases[] = {
        {"empty curve samples 0, unset", &empty, false, 3.0, 0.0f, 0.0f, false, 100.0f},
        {"one key before it", &oneKey, false, -50.0, 0.0f, 7.5f, true, 17.5f},
        {"one key after it", &oneKey, false, 1e6, 0.0f, 7.5f, true, 17.5f},
        {"clear to 5 with an empty curve stays unset", &empty, true, 0.0, 5.0f, 5.0f, false, 100.0f},
        {"clear to 5 with keys is set", &oneKey, true, 0.0, 5.0f, 5.0f, true, 15.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FrameValue1 v;
        if (c.clear)
            v.clear(*c.curve, c.value);
        else
            v.set(c.time, *c.curve);
        // The stored number and the set flag are separate. Clearing to 5 on an empty curve stores
        // 5 but leaves the component unset, so the fallback 100 comes back. With keys the result
        // is base plus stored: 10 + 7.5 = 17.5.
        EXPECT_EQ(v.m_values[0], c.expectedStored);
        EXPECT_EQ(v.m_isSet[0] != 0, c.expectedSet);
        EXPECT_EQ(v.getActiveValueComponent(0, 100.0f, 10.0f), c.expectedActive);
    }
}

TEST(CurveKeyValue, OnlyDrivenComponentsMove)
{
    const BezierCurveFloat empty;
    const BezierCurveFloat x = curveOf({{0.0f, 3.0f}});
    FrameValue2 v2;
    v2.set(12.0, x, empty);
    const Vec2d r2 = v2.getActiveValue(Vec2d(1.0f, 2.0f), Vec2d(10.0f, 20.0f));
    // The keyed x gives base plus curve, 10 + 3 = 13. The unkeyed y returns the fallback 2 and
    // ignores its base of 20.
    EXPECT_EQ(r2.m_x, 13.0f);
    EXPECT_EQ(r2.m_y, 2.0f);

    // A rotation keyed on z only leaves x and y as they are.
    const BezierCurveFloat z = curveOf({{0.0f, 0.0f}, {10.0f, 90.0f}});
    FrameValue3 v3;
    v3.set(10.0, empty, empty, z);
    const Vec3d r3 = v3.getActiveValue(Vec3d(1.0f, 2.0f, 3.0f), Vec3d(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r3.getX(), 1.0f);
    EXPECT_EQ(r3.getY(), 2.0f);
    EXPECT_EQ(r3.getZ(), 90.0f);

    // Clearing puts every driven component to the value, and no other.
    v3.clear(empty, x, z, 1.0f);
    const Vec3d cleared = v3.getActiveValue(Vec3d(7.0f, 8.0f, 9.0f), Vec3d(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(cleared.getX(), 7.0f);
    EXPECT_EQ(cleared.getY(), 1.0f);
    EXPECT_EQ(cleared.getZ(), 1.0f);
}
