/*
 * Checks polygon filling, the segment table and the line intersection helpers. Most outlines,
 * written by hand or generated by star, go through expectFilled, which judges triangles by their
 * geometry rather than by exact indices, so another valid cut also passes. Its area and
 * point-in-polygon helpers work in f64 to keep their rounding small beside the f32 input. Refused
 * and degenerate outlines call FillNgon directly, since expectFilled demands a complete fill.
 */
#include "core/math/MathTools.h"
#include "core/math/Ngon2d.h"
#include "core/math/vec2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QAN;

namespace
{
// Shoelace sum over the edges from point j to point i; j starts at the last point to close the
// outline. Counter-clockwise is positive with y up: the unit square gives 1, its reverse -1.
f64 signedArea(const std::vector<Vec2d>& poly)
{
    f64 twice = 0.0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        twice += static_cast<f64>(poly[j].m_x) * poly[i].m_y - static_cast<f64>(poly[i].m_x) * poly[j].m_y;
    return 0.5 * twice;
}

// Half the cross product of b - a and c - a, so a clockwise triangle is negative.
f64 triangleArea(const Vec2d& a, const Vec2d& b, const Vec2d& c)
{
    return 0.5 * ((static_cast<f64>(b.m_x) - a.m_x) * (static_cast<f64>(c.m_y) - a.m_y) -
                  (static_cast<f64>(c.m_x) - a.m_x) * (static_cast<f64>(b.m_y) - a.m_y));
}

// Even-odd rule: a ray from (x, y) towards larger x flips the result at each edge it crosses. A
// point exactly on an edge may come out either way.
bool insidePolygon(const std::vector<Vec2d>& poly, f64 x, f64 y)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const f64 xi = poly[i].m_x, yi = poly[i].m_y, xj = poly[j].m_x, yj = poly[j].m_y;
        // Comparing both ends the same way counts a vertex once when the outline passes through
        // its height. It also skips horizontal edges, so yj - yi is not zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Fills the polygon and checks what a mesh builder relies on: count - 2
// triangles over valid, distinct indices, each clockwise and inside the
// polygon, whose areas add up to the polygon's.
void expectFilled(const std::vector<Vec2d>& poly)
{
    const u32 count = static_cast<u32>(poly.size());
    // Three spare entries after the expected triangles act as a guard. count must be at least 3,
    // because count - 2 is unsigned and would wrap.
    std::vector<u16> indices(3 * (count - 2) + 3, 0xFFFF);
    const u32 triangles = FillNgon(poly.data(), count, indices.data());
    // Stops here on a mismatch, because the reads below use this number to stay within the buffer.
    ASSERT_EQ(triangles, count - 2);
    EXPECT_EQ(indices[3 * triangles], 0xFFFF); // nothing written past the end

    std::vector<u32> uses(count, 0);
    f64 total = 0.0;
    for (u32 t = 0; t < triangles; ++t)
    {
        const u16* tri = &indices[3 * t];
        ASSERT_TRUE(tri[0] < count && tri[1] < count && tri[2] < count) << t;
        ASSERT_TRUE(tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) << t;
        const Vec2d& a = poly[tri[0]];
        const Vec2d& b = poly[tri[1]];
        const Vec2d& c = poly[tri[2]];
        const f64 area = triangleArea(a, b, c);
        EXPECT_LE(area, 0.0) << "triangle " << t << " is not clockwise";
        total += -area;
        const f64 cx = (static_cast<f64>(a.m_x) + b.m_x + c.m_x) / 3.0;
        const f64 cy = (static_cast<f64>(a.m_y) + b.m_y + c.m_y) / 3.0;
        // A flat triangle has its centroid on its own line, possibly on the outline, where
        // insidePolygon gives no dependable answer.
        if (area != 0.0)
        {
            EXPECT_TRUE(insidePolygon(poly, cx, cy)) << "triangle " << t;
        }
        for (u32 k = 0; k < 3; ++k)
            ++uses[tri[k]];
    }
    const f64 polyArea = std::fabs(signedArea(poly));
    // Centroids inside the outline do not rule out overlapping triangles; the area sum exposes
    // them. The tolerance is relative, so it suits unit squares and stars of radius 500 alike.
    EXPECT_NEAR(total, polyArea, 1e-5 * polyArea);
    for (u32 i = 0; i < count; ++i)
        EXPECT_GT(uses[i], 0u) << "point " << i << " unused";
}

std::vector<Vec2d> reversed(std::vector<Vec2d> poly)
{
    return std::vector<Vec2d>(poly.rbegin(), poly.rend());
}

// Points run counter-clockwise at distance radius * (1 + wobble * sin(lobes * a)). Radius 100 with
// wobble 0.3 stays between 70 and 130; a wobble from 0 to below 1 keeps the distance positive, so
// the outline does not cross itself. Wobble 0 gives a regular polygon.
std::vector<Vec2d> star(u32 count, f32 radius, f32 wobble, u32 lobes)
{
    std::vector<Vec2d> poly;
    for (u32 i = 0; i < count; ++i)
    {
        const f64 a = 2.0 * M_PI * i / count;
        const f64 r = radius * (1.0 + wobble * std::sin(lobes * a));
        poly.emplace_back(static_cast<f32>(r * std::cos(a)), static_cast<f32>(r * std::sin(a)));
    }
    return poly;
}
} // namespace

TEST(FillNgon, TriangleAndSquare)
{
    const std::vector<Vec2d> triangle = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    u16 idx[3] = {};
    ASSERT_EQ(FillNgon(triangle.data(), 3, idx), 1u);
    // The input is counter-clockwise, so the clockwise result lists its points backwards.
    EXPECT_EQ(idx[0], 2);
    EXPECT_EQ(idx[1], 1);
    EXPECT_EQ(idx[2], 0);
    expectFilled(triangle);
    expectFilled(reversed(triangle));

    const std::vector<Vec2d> square = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    expectFilled(square);
    expectFilled(reversed(square));
}

TEST(FillNgon, ConcaveOutlines)
{
    // A comb whose tooth bases sit at different heights, an L and an arrow.
    const std::vector<Vec2d> shapes[] = {
        {{0, 0}, {7, 0}, {7, 4}, {6, 4}, {6, 1}, {5, 1}, {5, 4}, {4, 4}, {4, 2}, {3, 2}, {3, 4}, {2, 4}, {2, 1.5f}, {1, 1.5f}, {1, 4}, {0, 4}},
        {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}},
        {{0, 0}, {3, 2}, {6, 0}, {3, 6}},
    };
    for (const std::vector<Vec2d>& shape : shapes)
    {
        // The point count, 16, 6 or 4, tells which shape failed.
        SCOPED_TRACE(shape.size());
        expectFilled(shape);
        expectFilled(reversed(shape));
    }
}

// 2 * count - 3 segments: far more than a 1024-entry table could hold.
TEST(FillNgon, LargePolygons)
{
    expectFilled(star(600, 100.0f, 0.3f, 7));
    expectFilled(reversed(star(600, 100.0f, 0.3f, 7)));
    expectFilled(star(Space_HACH_2DLInes::MaxPoints, 500.0f, 0.0f, 0));
}

TEST(FillNgon, RefusedPolygons)
{
    std::vector<Vec2d> big = star(1024, 100.0f, 0.0f, 0);
    std::vector<u16> indices(3 * 1024, 0xFFFF);
    // 5000 is more than big holds, so that count has to be refused before the points are read.
    for (u32 count : {0u, 1u, 2u, 1024u, 5000u})
        EXPECT_EQ(FillNgon(big.data(), count, indices.data()), 0u) << count;
    EXPECT_EQ(indices[0], 0xFFFF); // nothing written
    EXPECT_EQ(FillNgon(nullptr, 3, indices.data()), 0u);

    // Every remaining diagonal of this comb runs along the line of its tooth
    // bases and so counts as cutting an edge: the filler gives up.
    const std::vector<Vec2d> comb = {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3},
                                     {3, 3}, {3, 1}, {2, 1}, {2, 3}, {1, 3}, {1, 1}, {0, 1}};
    EXPECT_EQ(FillNgon(comb.data(), static_cast<u32>(comb.size()), indices.data()), 0u);

    // Degenerate outlines from damaged data: no crash, and any triangles
    // reported use only the polygon's own points.
    const f32 nan = std::nanf("");
    const std::vector<Vec2d> degenerate[] = {
        std::vector<Vec2d>(40, Vec2d(1.0f, 1.0f)),
        {{0, 0}, {1, 0}, {nan, 1}, {0, 1}, {0.5f, nan}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
    };
    for (const std::vector<Vec2d>& poly : degenerate)
    {
        const u32 count = static_cast<u32>(poly.size());
        const u32 triangles = FillNgon(poly.data(), count, indices.data());
        EXPECT_TRUE(triangles == 0 || triangles == count - 2) << count;
        for (u32 i = 0; i < 3 * triangles; ++i)
            EXPECT_LT(indices[i], count);
    }
}

TEST(FillNgon, SegmentTable)
{
    const std::vector<Vec2d> square = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Space_HACH_2DLInes space;
    ASSERT_TRUE(space.Build(square.data(), 4));
    EXPECT_EQ(space.ulNumberOfHach, 4u);
    // Segment k joins Line_INDEXES[0][k] and Line_INDEXES[1][k]: segment 0 joins points 0 and 3,
    // the closing edge, and segment 2 joins points 2 and 1.
    EXPECT_EQ(space.Line_INDEXES[0][0], 0u);
    EXPECT_EQ(space.Line_INDEXES[1][0], 3u);
    EXPECT_EQ(space.Line_INDEXES[0][2], 2u);
    EXPECT_EQ(space.Line_INDEXES[1][2], 1u);
    EXPECT_EQ(space.Surface, 1.0f);
    // A failed build also empties the table, so the square is built again before the next query.
    EXPECT_FALSE(space.Build(square.data(), 2));
    EXPECT_EQ(space.ulNumberOfHach, 0u);

    // Diagonals touch only edges that share their corners.
    ASSERT_TRUE(space.Build(square.data(), 4));
    EXPECT_FALSE(space.IsCut(0, 2));
    // Collinear segments always count as cutting, even apart.
    const std::vector<Vec2d> line = {{0, 1}, {1, 1}, {3, 1}, {4, 1}};
    Space_HACH_2DLInes onLine;
    onLine.Build(line.data(), 4);
    EXPECT_TRUE(onLine.IsCut(line[0], line[1], 2, 3));
    EXPECT_FALSE(onLine.IsCut(Vec2d(0, 0), Vec2d(1, 0), 2, 3));
}

TEST(MathTools, SegmentAndLineIntersections)
{
    Vec2d hit;
    f32 t = -1.0f;
    EXPECT_TRUE(Segment_Segment(Vec2d(0, 0), Vec2d(2, 0), Vec2d(1, -1), Vec2d(1, 1), hit, &t));
    EXPECT_EQ(hit, Vec2d(1, 0));
    // The hit at x = 1 is halfway along the first segment, which runs from 0 to 2.
    EXPECT_EQ(t, 0.5f);
    // Touching at an end point counts; the parameter pointer is optional.
    EXPECT_TRUE(Segment_Segment(Vec2d(0, 0), Vec2d(1, 0), Vec2d(1, 0), Vec2d(1, 1), hit, nullptr));
    EXPECT_EQ(hit, Vec2d(1, 0));

    struct Miss
    {
        Vec2d a0, a1, b0, b1;
    };
    const Miss misses[] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},     // parallel
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},     // collinear
        {{0, 0}, {1, 0}, {5, -1}, {5, 1}},    // lines meet beyond a
        {{0, 0}, {2, 0}, {1, 0.5f}, {1, 2}},  // lines meet beyond b
        {{0, 0}, {0, 0}, {1, -1}, {1, 1}},    // degenerate
    };
    for (const Miss& m : misses)
    {
        // A marker value, to show that a miss leaves the output alone.
        hit = Vec2d(42, 42);
        EXPECT_FALSE(Segment_Segment(m.a0, m.a1, m.b0, m.b1, hit, &t));
        EXPECT_EQ(hit, Vec2d(42, 42));
    }

    EXPECT_TRUE(intersectionLineLine(Vec2d(0, 0), Vec2d(1, 0), Vec2d(5, -1), Vec2d(5, 1), hit));
    EXPECT_EQ(hit, Vec2d(5, 0));
    EXPECT_TRUE(intersectionLineLineCoeff(Vec2d(0, 0), Vec2d(1, 0), Vec2d(5, -1), Vec2d(5, 1), t));
    // Lines ignore the segment ends: x = 5 lies five lengths of the first segment from its start.
    EXPECT_EQ(t, 5.0f);
    EXPECT_FALSE(intersectionLineLine(Vec2d(0, 0), Vec2d(1, 1), Vec2d(0, 1), Vec2d(2, 3), hit));
}
