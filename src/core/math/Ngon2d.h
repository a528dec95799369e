#pragma once

#include "core/Types.h"

namespace QAN
{

class Vec2d;

// Segment table of one polygon being cut into triangles: its edges, then one
// diagonal per ear cut off. Lives on the caller's stack.
class Space_HACH_2DLInes
{
public:
    // Largest polygon FillNgon accepts.
    static constexpr u32 MaxPoints = 1023;
    // count edges plus count - 3 diagonals: room for the largest polygon.
    static constexpr u32 MaxSegments = 2 * MaxPoints - 3;

    // Edges of the polygon (segment 0 joins the last point to point 0,
    // segment i joins point i to point i - 1) and its signed area, positive
    // counter-clockwise. False, with an empty table, for fewer than 3 or more
    // than MaxPoints points.
    bool Build(const Vec2d* points, u32 count);
    // Appends segment a-b; false when the table is full.
    bool AddSegment(u32 a, u32 b);
    // The diagonal i-j crosses or touches a segment that shares no end point
    // (by coordinates) with it.
    bool IsCut(u32 i, u32 j) const;
    // Segment p-q crosses, touches or comes within a small tolerance of the
    // segment between points ia and ib. Collinear segments always count.
    bool IsCut(const Vec2d& p, const Vec2d& q, u32 ia, u32 ib) const;

    const Vec2d* Ngon = nullptr;
    u32 Line_INDEXES[2][MaxSegments];
    u32 ulNumberOfHach = 0;
    f32 Surface = 0.0f;
};

// Cuts a simple polygon into triangles by clipping ears and writes three
// 16-bit point indices per triangle, each triangle clockwise (y up); indices
// needs room for 3 * (count - 2). Returns the number of triangles, count - 2
// on success, 0 when the polygon has fewer than 3 or more than 1023 points or
// no ear can be found (what was written then is not meaningful).
u32 FillNgon(const Vec2d* points, u32 count, u16* indices);

} // namespace QAN
