#include "core/Blob.h"
#include "core/math/BezierCurve.h"
#include "core/math/BezierCurveFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace QAN;

namespace
{
BezierCurve::Point point(const Vec3d& pos, const Vec3d& tanA, const Vec3d& tanB)
{
    BezierCurve::Point p;
    p.m_pos = pos;
    p.m_tanA = tanA;
    p.m_tanB = tanB;
    return p;
}

// Quarter circle of radius 10 in the xy plane, from (10, 0) to (0, 10), with
// the usual 0.5523 control-arm factor, followed by a straight edge to (0, 20).
BezierCurve arcThenLine()
{
    const f32 k = 10.0f * 0.5522847f;
    BezierCurve c;
    c.m_points.push_back(point(Vec3d(10.0f, 0.0f, 0.0f), Vec3d(10.0f, 0.0f, 0.0f), Vec3d(10.0f, k, 0.0f)));
    c.m_points.push_back(point(Vec3d(0.0f, 10.0f, 0.0f), Vec3d(k, 10.0f, 0.0f), Vec3d(0.0f, 12.0f, 0.0f)));
    c.m_points.push_back(point(Vec3d(0.0f, 20.0f, 0.0f), Vec3d(0.0f, 18.0f, 0.0f), Vec3d(0.0f, 20.0f, 0.0f)));
    return c;
}

KeyFloat key(f32 t, f32 v, const Vec2d& in, const Vec2d& out)
{
    KeyFloat k;
    k.m_value = Vec2d(t, v);
    k.m_normalIn = in;
    k.m_normalOut = out;
    return k;
}

void expectSameKeys(const BezierCurveFloat& a, const BezierCurveFloat& b)
{
    ASSERT_EQ(a.m_keys.size(), b.m_keys.size());
    for (u32 i = 0; i < a.m_keys.size(); ++i)
    {
        EXPECT_EQ(a.m_keys[i].m_value, b.m_keys[i].m_value) << i;
        EXPECT_EQ(a.m_keys[i].m_normalIn, b.m_keys[i].m_normalIn) << i;
        EXPECT_EQ(a.m_keys[i].m_normalOut, b.m_keys[i].m_normalOut) << i;
    }
}

std::vector<u8> bytesOf(const Blob& blob)
{
    const u8* data = reinterpret_cast<const u8*>(blob.getData());
    return std::vector<u8>(data, data + blob.getSize());
}

// How a reader meets the bytes: consumed from an owned copy, or read in
// sequence from the caller's bytes, with or without tag checks.
struct BlobReading
{
    const char* name;
    bool extract;
    bool safe;
};
constexpr BlobReading BlobReadings[] = {
    {"extract", true, true},
    {"readonly", false, true},
    {"readonly-unsafe", false, false},
};

// Fails the test (returning false) when the copy for extract mode is refused.
bool openBlob(Blob& blob, const BlobReading& reading)
{
    if (reading.extract)
        blob.setMode(BLOB_EXTRACT_AND_WRITE_ENABLED);
    EXPECT_FALSE(blob.hasFailed()) << reading.name;
    return !blob.hasFailed();
}

// Two keys, every field a distinct float with short bits, and the blob form
// written out by hand: the count, then per key the key, in-point and
// out-point, each as time then value.
BezierCurveFloat twoKeyCurve()
{
    BezierCurveFloat c;
    c.m_keys.push_back(key(0.0f, 1.0f, Vec2d(-0.5f, 0.25f), Vec2d(0.5f, 1.5f)));
    c.m_keys.push_back(key(2.0f, 3.0f, Vec2d(1.5f, 2.5f), Vec2d(2.5f, -0.5f)));
    return c;
}
const std::vector<u8> TwoKeyBytes = {
    0x06, 0x02, 0x00, 0x00, 0x00, // i32 count 2
    0x0E, 0x00, 0x00, 0x00, 0x00, // f32 0
    0x0E, 0x00, 0x00, 0x80, 0x3F, // f32 1
    0x0E, 0x00, 0x00, 0x00, 0xBF, // f32 -0.5
    0x0E, 0x00, 0x00, 0x80, 0x3E, // f32 0.25
    0x0E, 0x00, 0x00, 0x00, 0x3F, // f32 0.5
    0x0E, 0x00, 0x00, 0xC0, 0x3F, // f32 1.5
    0x0E, 0x00, 0x00, 0x00, 0x40, // f32 2
    0x0E, 0x00, 0x00, 0x40, 0x40, // f32 3
    0x0E, 0x00, 0x00, 0xC0, 0x3F, // f32 1.5
    0x0E, 0x00, 0x00, 0x20, 0x40, // f32 2.5
    0x0E, 0x00, 0x00, 0x20, 0x40, // f32 2.5
    0x0E, 0x00, 0x00, 0x00, 0xBF, // f32 -0.5
};
} // namespace

TEST(BezierCurve, StraightEdgeMeasuresItsLength)
{
    BezierCurve c;
    c.m_points.push_back(point(Vec3d(0.0f, 0.0f, 0.0f), Vec3d::Zero, Vec3d(1.0f, 1.0f, 0.5f)));
    c.m_points.push_back(point(Vec3d(3.0f, 3.0f, 1.5f), Vec3d(2.0f, 2.0f, 1.0f), Vec3d::Zero));
    c.buildEdges(10);
    ASSERT_EQ(c.getEdgeCount(), 1u);
    EXPECT_NEAR(c.getTotalLength(), 4.5f, 1e-5f);
    const BezierEdge4<Vec3d>& e = c.getEdgeAt(0);
    EXPECT_EQ(e.m_sampleCount, 10u);
    EXPECT_EQ(e.m_samples.size(), 10u);
    EXPECT_FLOAT_EQ(e.m_sampleT, 0.1f);
    EXPECT_NEAR(e.m_samples[9], 4.5f, 1e-5f);

    // Beyond the end: the last edge, parameter 1.
    EXPECT_EQ(c.getEdgeIndexAtDistance(100.0f), 0u);
    EXPECT_TRUE(c.getPosAtDistance(0, 100.0f).IsEqual(Vec3d(3.0f, 3.0f, 1.5f), 1e-6f));
}

TEST(BezierCurve, ArcLengthAndSamplingByDistance)
{
    BezierCurve c = arcThenLine();
    c.buildEdges(64);
    ASSERT_EQ(c.getEdgeCount(), 2u);
    const f32 arc = 10.0f * MTH_PIBY2;
    // 64 chords of an arc a little longer than the circle's: within 1e-3.
    EXPECT_NEAR(c.getEdgeAt(0).m_length, arc, 1e-3f * arc);
    EXPECT_NEAR(c.getEdgeAt(1).m_start, c.getEdgeAt(0).m_length, 0.0f);
    EXPECT_NEAR(c.getTotalLength(), c.getEdgeAt(0).m_length + 10.0f, 1e-4f);

    // Points at a distance lie on the arc at the matching angle, then on the
    // line at the matching height.
    for (f32 d = 0.0f; d <= c.getTotalLength(); d += 0.37f)
    {
        const u32 e = c.getEdgeIndexAtDistance(d);
        const Vec3d p = c.getPosAtDistance(e, d);
        if (d < c.getEdgeAt(0).getEnd())
        {
            EXPECT_EQ(e, 0u) << d;
            EXPECT_NEAR(p.norm(), 10.0f, 0.01f) << d;
            EXPECT_NEAR(std::atan2(p.m_y, p.m_x), d / c.getEdgeAt(0).m_length * MTH_PIBY2, 2e-3f) << d;
        }
        else
        {
            EXPECT_EQ(e, 1u) << d;
            EXPECT_NEAR(p.m_y, 10.0f + (d - c.getEdgeAt(0).m_length), 1e-3f) << d;
        }
    }
}

TEST(BezierCurve, WalkingResumesFromTheLastIndices)
{
    BezierCurve c = arcThenLine();
    c.buildEdges(16);
    u32 edge = 0;
    u32 sample = 0;
    f32 lastT = -1.0f;
    for (f32 d = 0.0f; d < c.getEdgeAt(0).getEnd(); d += 0.5f)
    {
        EXPECT_EQ(c.getEdgeIndexAtDistance(edge, sample, d), 0u);
        const u32 before = sample;
        f32 fraction;
        const f32 t = c.getEdgeAt(edge).getTAtDistance(d, sample, fraction);
        EXPECT_GE(sample, before);
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
        EXPECT_GT(t, lastT);
        lastT = t;
        EXPECT_NEAR(t, c.getEdgeAt(0).getTAtDistance(d), 1e-6f);
    }
    // Moving on to the next edge restarts the sample index.
    sample = 9;
    EXPECT_EQ(c.getEdgeIndexAtDistance(edge, sample, c.getEdgeAt(0).getEnd() + 1.0f), 1u);
    EXPECT_EQ(edge, 1u);
    EXPECT_EQ(sample, 0u);
    // Past the end: the last edge's last sample.
    EXPECT_EQ(c.getEdgeIndexAtDistance(edge, sample, 1e9f), 1u);
    EXPECT_EQ(sample, 15u);
}

TEST(BezierCurve, DegenerateCurves)
{
    BezierCurve c;
    c.buildEdges(8);
    EXPECT_EQ(c.getEdgeCount(), 0u);
    EXPECT_EQ(c.getEdgeIndexAtDistance(1.0f), BezierCurve::InvalidEdge);
    EXPECT_EQ(c.getPosAtDistance(BezierCurve::InvalidEdge, 1.0f), Vec3d::Zero);

    c.m_points.push_back(point(Vec3d(1.0f, 1.0f, 1.0f), Vec3d::Zero, Vec3d::Zero));
    c.buildEdges(8);
    EXPECT_EQ(c.getEdgeCount(), 0u);
    EXPECT_EQ(c.getTotalLength(), 0.0f);

    // Two points in the same place: a zero-length edge still answers its
    // point rather than NaN.
    c.m_points.push_back(point(Vec3d(1.0f, 1.0f, 1.0f), Vec3d(1.0f, 1.0f, 1.0f), Vec3d(1.0f, 1.0f, 1.0f)));
    c.m_points[0].m_tanB = Vec3d(1.0f, 1.0f, 1.0f);
    c.buildEdges(8);
    ASSERT_EQ(c.getEdgeCount(), 1u);
    EXPECT_EQ(c.getTotalLength(), 0.0f);
    EXPECT_EQ(c.getPosAtDistance(0, 0.0f), Vec3d(1.0f, 1.0f, 1.0f));

    // No samples asked: one chord instead of a division by zero.
    c.buildEdges(0);
    EXPECT_EQ(c.getEdgeAt(0).m_sampleCount, 1u);

    // Removing every point frees the edges.
    c.m_points.clear();
    c.buildEdges(8);
    EXPECT_EQ(c.getEdgeCount(), 0u);
}

namespace
{
// A straight edge from a to b with its controls at the thirds: run through
// at constant speed, so distances map linearly to parameters.
Bezier4<Vec3d> straight(const Vec3d& a, const Vec3d& b)
{
    return Bezier4<Vec3d>(a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b);
}

BezierCurve4<Vec3d> chain(std::initializer_list<Vec3d> points, u32 samples)
{
    BezierCurve4<Vec3d> c;
    const std::vector<Vec3d> p(points);
    c.m_edges.resize(u32(p.size() - 1));
    for (u32 i = 0; i + 1 < p.size(); ++i)
        c.m_edges[i].m_bezier = straight(p[i], p[i + 1]);
    c.buildEdges(samples);
    return c;
}

bool finite(const Vec3d& v)
{
    return std::isfinite(v.m_x) && std::isfinite(v.m_y) && std::isfinite(v.m_z);
}
} // namespace

TEST(BezierCurve4, DistancesMapToEdgesAndParameters)
{
    const BezierCurve4<Vec3d> one = chain({Vec3d(0, 0, 0), Vec3d(10, 0, 0)}, 10);
    const BezierCurve4<Vec3d> two = chain({Vec3d(0, 0, 0), Vec3d(3, 0, 0), Vec3d(7, 0, 0)}, 10);
    EXPECT_NEAR(one.m_totalLength, 10.0f, 1e-4f);
    EXPECT_NEAR(two.m_edges[1].m_samples[0], 3.4f, 1e-4f);
    EXPECT_NEAR(two.m_edges[1].m_samples[9], 7.0f, 1e-4f);
    EXPECT_EQ(two.m_edges[1].m_start, two.m_edges[0].m_length);

    struct Case
    {
        const BezierCurve4<Vec3d>* curve;
        f32 distance;
        u32 edge;
        f32 t;
    };
    const Case cases[] = {
        {&one, 0.0f, 0, 0.0f},  {&one, 5.0f, 0, 0.5f}, {&one, 10.0f, 0, 1.0f}, {&two, 3.0f, 0, 1.0f},
        {&two, 3.5f, 1, 0.125f}, {&two, 8.0f, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const u32 edge = c.curve->getEdgeIndexAtDistance(c.distance);
        EXPECT_EQ(edge, c.edge);
        EXPECT_NEAR(c.curve->getTAtDistance(edge, c.distance), c.t, 1e-4f);
        Vec3d pos, tan;
        c.curve->getPosTanAtDistance(c.distance, pos, tan);
        EXPECT_NEAR(pos.m_x, std::min(c.distance, c.curve->m_totalLength), 1e-3f);
        // A straight edge at constant speed: the derivative is the chord.
        const Vec3d chord = c.curve->m_edges[edge].m_bezier.m_p3 - c.curve->m_edges[edge].m_bezier.m_p0;
        EXPECT_TRUE(tan.IsEqual(chord, 1e-4f));
    }
}

TEST(BezierCurve4, TangentIsTheDerivative)
{
    BezierEdge4<Vec3d> e;
    e.m_bezier = Bezier4<Vec3d>(Vec3d(0, 0, 0), Vec3d(2, 6, 1), Vec3d(8, -3, 2), Vec3d(10, 1, 0));
    const f32 h = 1e-3f;
    for (f32 t : {0.0f, 0.3f, 0.75f, 1.0f})
    {
        SCOPED_TRACE(t);
        Vec3d pos, tan;
        e.getPosTanAtT(t, pos, tan);
        EXPECT_EQ(pos, e.getPosAtT(t));
        const Vec3d numeric = (e.getPosAtT(t + h) - e.getPosAtT(t - h)) * (0.5f / h);
        EXPECT_TRUE(tan.IsEqual(numeric, 2e-2f)) << tan.m_x << " " << tan.m_y << " " << tan.m_z;
    }
}

TEST(BezierCurve4, DegenerateChainsStayFinite)
{
    // Two coincident nodes: every chord is zero long.
    const BezierCurve4<Vec3d> same = chain({Vec3d(0, 0, 0), Vec3d(0, 0, 0), Vec3d(3, 0, 0)}, 10);
    EXPECT_EQ(same.m_edges[0].m_length, 0.0f);
    for (f32 d : {0.0f, 1.0f, 3.0f})
    {
        Vec3d pos, tan;
        same.getPosTanAtDistance(d, pos, tan);
        EXPECT_TRUE(finite(pos) && finite(tan)) << d;
        EXPECT_TRUE(std::isfinite(same.getTAtDistance(0, d))) << d;
    }
    EXPECT_EQ(same.getTAtDistance(0, 0.0f), same.m_edges[0].m_sampleT);

    // No edges: the curve is absent and its lookups answer zeros.
    BezierCurve4<Vec3d> none;
    none.buildEdges(10);
    EXPECT_FALSE(none.hasEdges());
    Vec3d pos(1, 1, 1), tan(1, 1, 1);
    none.getPosTanAtDistance(1.0f, pos, tan);
    EXPECT_EQ(pos, Vec3d::Zero);
    EXPECT_EQ(tan, Vec3d::Zero);
    EXPECT_EQ(none.getTAtDistance(0, 1.0f), 0.0f);
    // An edge never sampled has no samples to read.
    EXPECT_EQ(BezierEdge4<Vec3d>().m_sampleCount, BezierEdge4<Vec3d>::NotSampled);
    EXPECT_EQ(BezierEdge4<Vec3d>().getTAtDistance(1.0f), 1.0f);
}

TEST(BezierCurveFloat, ValuesBetweenAndAroundKeys)
{
    BezierCurveFloat curve;
    EXPECT_EQ(curve.getValueAt(0.5f), 0.0f);

    // A straight diagonal: 0.5 at 0.5 on the first evaluation.
    curve.m_keys.push_back(key(0.0f, 0.0f, Vec2d(0.0f, 0.0f), Vec2d(1.0f / 3.0f, 1.0f / 3.0f)));
    curve.m_keys.push_back(key(1.0f, 1.0f, Vec2d(2.0f / 3.0f, 2.0f / 3.0f), Vec2d(1.0f, 1.0f)));
    EXPECT_NEAR(curve.getValueAt(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(helpers::interpolate(curve.m_keys[0], curve.m_keys[1], 0.25f), 0.25f, 1e-3f);

    // An ease-in-out segment to (3, 5): flat at both ends, symmetric.
    curve.m_keys.push_back(key(3.0f, 5.0f, Vec2d(2.0f, 5.0f), Vec2d(4.0f, 5.0f)));
    curve.m_keys[1].m_normalOut = Vec2d(2.0f, 1.0f);
    EXPECT_NEAR(curve.getValueAt(2.0f), 3.0f, 0.01f);
    EXPECT_LT(curve.getValueAt(1.2f), 1.1f);
    EXPECT_GT(curve.getValueAt(2.8f), 4.9f);
    EXPECT_NEAR(curve.getValueAt(1.5f) + curve.getValueAt(2.5f), 6.0f, 0.02f);

    EXPECT_EQ(curve.getValueAt(-1.0f), 0.0f);
    EXPECT_EQ(curve.getValueAt(3.0f), 5.0f);
    EXPECT_EQ(curve.getValueAt(static_cast<f64>(99.0)), 5.0f);
}

TEST(BezierCurveFloat, BlobRoundTripInSequence)
{
    // No keys, one key, and keys whose fields are not exact in decimal, one
    // after the other in a blob: each reader takes exactly its own values.
    BezierCurveFloat curves[3];
    curves[1].m_keys.push_back(key(-4.0f, 7.0f, Vec2d(-5.0f, 6.0f), Vec2d(-3.0f, 8.0f)));
    for (u32 i = 0; i < 3; ++i)
        curves[2].m_keys.push_back(key(0.1f * i, 1.0f / (i + 3), Vec2d(-1e-7f, 1e30f), Vec2d(0.3f * i, -2.7f)));

    Blob written;
    for (const BezierCurveFloat& c : curves)
        ASSERT_TRUE(c.serializeToBlob(written));
    const std::vector<u8> bytes = bytesOf(written);
    EXPECT_EQ(bytes.size(), 3 * 5 + 4 * 6 * 5u);

    for (const BlobReading& reading : BlobReadings)
    {
        Blob blob(bytes.data(), static_cast<u32>(bytes.size()), reading.safe);
        if (!openBlob(blob, reading))
            continue;
        for (const BezierCurveFloat& expected : curves)
        {
            BezierCurveFloat read = twoKeyCurve();
            EXPECT_TRUE(read.fillFromBlob(blob)) << reading.name;
            expectSameKeys(read, expected);
        }
        EXPECT_EQ(blob.getBytesLeft(), 0u) << reading.name;
        EXPECT_FALSE(blob.hasFailed()) << reading.name;
    }
}

TEST(BezierCurveFloat, BlobBytesOfTwoKeys)
{
    Blob written;
    ASSERT_TRUE(twoKeyCurve().serializeToBlob(written));
    EXPECT_EQ(bytesOf(written), TwoKeyBytes);

    for (const BlobReading& reading : BlobReadings)
    {
        Blob blob(TwoKeyBytes.data(), static_cast<u32>(TwoKeyBytes.size()), reading.safe);
        if (!openBlob(blob, reading))
            continue;
        // A failure left by an earlier reader of the same blob does not make
        // this one fail.
        EXPECT_EQ(blob.extract(blob.getBytesLeft(), 1), nullptr);
        ASSERT_TRUE(blob.hasFailed());
        BezierCurveFloat read;
        EXPECT_TRUE(read.fillFromBlob(blob)) << reading.name;
        expectSameKeys(read, twoKeyCurve());
        EXPECT_EQ(blob.getBytesLeft(), 0u) << reading.name;
        EXPECT_FLOAT_EQ(read.getValueAt(1.0f), 2.0f);
    }
}

TEST(BezierCurveFloat, DamagedBlobLeavesNoKeys)
{
    struct Damage
    {
        const char* name;
        std::vector<u8> bytes;
        bool needsTagChecks;
    };
    std::vector<Damage> damages;
    // Every cut of the two-key form, down to nothing.
    for (size_t n = 0; n < TwoKeyBytes.size(); ++n)
        damages.push_back({"truncated", std::vector<u8>(TwoKeyBytes.begin(), TwoKeyBytes.begin() + n), false});
    std::vector<u8> bytes = TwoKeyBytes;
    std::fill(bytes.begin() + 1, bytes.begin() + 5, 0xFF);
    damages.push_back({"negative count", bytes, false});
    bytes[4] = 0x7F;
    damages.push_back({"count beyond the bytes", bytes, false});
    bytes = TwoKeyBytes;
    bytes[1] = 3;
    damages.push_back({"one key missing", bytes, false});
    bytes = TwoKeyBytes;
    bytes[0] = Blob::DataType_u32;
    damages.push_back({"count with the wrong tag", bytes, true});
    bytes = TwoKeyBytes;
    bytes[5 + 6 * 5] = Blob::DataType_i32;
    damages.push_back({"second key with the wrong tag", bytes, true});

    for (const Damage& damage : damages)
    {
        for (const BlobReading& reading : BlobReadings)
        {
            if (damage.needsTagChecks && !reading.safe)
                continue;
            const std::string what = std::string(damage.name) + " " + std::to_string(damage.bytes.size()) + " " + reading.name;
            Blob blob(damage.bytes.data(), static_cast<u32>(damage.bytes.size()), reading.safe);
            if (!openBlob(blob, reading))
                continue;
            BezierCurveFloat read = twoKeyCurve();
            EXPECT_FALSE(read.fillFromBlob(blob)) << what;
            EXPECT_EQ(read.m_keys.size(), 0u) << what;
            EXPECT_TRUE(blob.hasFailed()) << what;
        }
    }
}
