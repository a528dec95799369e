/*
 * Triangulates a simple polygon by walking its outline and clipping ears. FillNgon builds a
 * segment table from the edges, takes the winding from the signed area, then slides a window of
 * corners round the points until three are left, which form the last triangle. A corner is clipped
 * when it is convex, the line closing it off is not cut by the table's segments, and the next
 * point lies outside the triangle. Clipped points are only flagged, so indices keep referring to
 * the caller's array.
 */
#include "core/math/Ngon2d.h"

#include "core/math/vec2d.h"

namespace QAN
{

namespace
{
// Compared with raw cross products, so the distance it stands for shrinks as the segment grows:
// 0.0005 for length 1, 0.00005 for length 10.
constexpr f32 CutTolerance = 0.0005f;

f32 cross(const Vec2d& u, const Vec2d& v)
{
    return u.m_x * v.m_y - u.m_y * v.m_x;
}

bool sameSide(f32 a, f32 b)
{
    // Both values must clear the tolerance on the same side; 0.3 and 0.0002 do not, so a near
    // touch counts as a cut.
    return (a > CutTolerance && b > CutTolerance) || (a < -CutTolerance && b < -CutTolerance);
}

bool samePoint(const Vec2d& a, const Vec2d& b)
{
    return (a - b).sqrnorm() == 0.0f;
}

// One bit per point of the largest accepted polygon.
class RemovedFlags
{
public:
    RemovedFlags()
    {
        for (u32& w : m_words)
            w = 0;
    }
    bool test(u32 i) const { return (m_words[i >> 5] >> (i & 31)) & 1u; }
    void set(u32 i) { m_words[i >> 5] |= 1u << (i & 31); }

private:
    // Rounds to 32 words, 1024 bits, enough for indices 0 to 1022.
    u32 m_words[(Space_HACH_2DLInes::MaxPoints + 32) / 32];
};

// With y up, a counter-clockwise polygon turns left at a convex corner; k is
// measured so that convex (or inside) reads k <= 0 for it and k >= 0 for a
// clockwise one.
bool signRule(f32 k, bool ccw)
{
    return ccw ? k <= 0.0f : k >= 0.0f;
}
} // namespace

bool Space_HACH_2DLInes::Build(const Vec2d* points, u32 count)
{
    // Only the pointer is kept, so the points must stay alive and unmoved while IsCut is in use.
    Ngon = points;
    ulNumberOfHach = 0;
    Surface = 0.0f;
    if (!points || count < 3 || count > MaxPoints)
        return false;
    ulNumberOfHach = count;
    f32 twiceArea = 0.0f;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 prev = i == 0 ? count - 1 : i - 1;
        Line_INDEXES[0][i] = i;
        Line_INDEXES[1][i] = prev;
        // Trapezoid sum, twice the signed area. For the square (0,0), (1,0), (1,1), (0,1) only the
        // top edge contributes, (1 - 0) * (1 + 1) = 2, giving an area of +1.
        twiceArea += (points[prev].m_x - points[i].m_x) * (points[i].m_y + points[prev].m_y);
    }
    Surface = 0.5f * twiceArea;
    return true;
}

bool Space_HACH_2DLInes::AddSegment(u32 a, u32 b)
{
    if (ulNumberOfHach >= MaxSegments)
        return false;
    Line_INDEXES[0][ulNumberOfHach] = a;
    Line_INDEXES[1][ulNumberOfHach] = b;
    ++ulNumberOfHach;
    return true;
}

bool Space_HACH_2DLInes::IsCut(const Vec2d& p, const Vec2d& q, u32 ia, u32 ib) const
{
    const Vec2d& a = Ngon[ia];
    const Vec2d& b = Ngon[ib];
    const Vec2d ab = b - a;
    if (sameSide(cross(ab, p - a), cross(ab, q - a)))
        return false;
    const Vec2d pq = q - p;
    if (sameSide(cross(pq, a - p), cross(pq, b - p)))
        return false;
    return true;
}

bool Space_HACH_2DLInes::IsCut(u32 i, u32 j) const
{
    const Vec2d& pi = Ngon[i];
    const Vec2d& pj = Ngon[j];
    for (u32 k = 0; k < ulNumberOfHach; ++k)
    {
        const u32 ia = Line_INDEXES[0][k];
        const u32 ib = Line_INDEXES[1][k];
        const Vec2d& a = Ngon[ia];
        const Vec2d& b = Ngon[ib];
        // Segments meeting the diagonal at an end would always register as touching it. Comparing
        // coordinates rather than indices also covers repeated points.
        if (samePoint(a, pi) || samePoint(a, pj) || samePoint(b, pi) || samePoint(b, pj))
            continue;
        if (IsCut(pi, pj, ia, ib))
            return true;
    }
    return false;
}

u32 FillNgon(const Vec2d* points, u32 count, u16* indices)
{
    // Covers the same limits as Build, which is why its result is not checked below.
    if (!points || !indices || count < 3 || count > Space_HACH_2DLInes::MaxPoints)
        return 0;

    RemovedFlags removed;
    Space_HACH_2DLInes space;
    space.Build(points, count);
    const bool ccw = space.Surface >= 0.0f;

    // B is the candidate ear tip between A and C; D follows C.
    u32 a = count - 2;
    // Starting on the last two points lets C begin at index 0: with five points the first
    // candidate is A = 3, B = 4, C = 0.
    u32 b = count - 1;
    u32 c = 0;
    u32 d = 1;
    u32 remaining = count - 3;
    u32 passes = 0;
    u32 sinceClip = 0;
    u32 triangles = 0;
    u16* out = indices;

    while (remaining != 0)
    {
        if (!removed.test(c))
        {
            // Right after a clip the walk moves on before testing again, and
            // only every eighth candidate is tried until it has wrapped three
            // times without success; this spreads the ears around the outline.
            bool clip = false;
            if (sinceClip % 8 == 0 || passes > 2)
            {
                const Vec2d& pa = points[a];
                const Vec2d& pb = points[b];
                const Vec2d& pc = points[c];
                // A straight corner gives 0 and passes as convex.
                if (signRule(cross(pa - pb, pc - pb), ccw) && !space.IsCut(c, a))
                {
                    // IsCut skips the edge from C to D because it shares C, so D lying inside the
                    // triangle needs its own test, one side at a time.
                    const Vec2d& pd = points[d];
                    const f32 k1 = cross(pc - pa, pd - pa);
                    const f32 k2 = cross(pa - pb, pd - pb);
                    const f32 k3 = cross(pb - pc, pd - pc);
                    const bool dInside = signRule(k1, ccw) && signRule(k2, ccw) && signRule(k3, ccw);
                    clip = !dInside;
                }
            }
            if (clip)
            {
                // Cannot fail: a polygon of count points adds count - 3
                // diagonals to its count edges.
                space.AddSegment(b, a);
                *out++ = static_cast<u16>(c);
                // A, B, C follow the outline, so a counter-clockwise polygon is written backwards
                // to come out clockwise.
                if (ccw)
                {
                    *out++ = static_cast<u16>(b);
                    *out++ = static_cast<u16>(a);
                }
                else
                {
                    *out++ = static_cast<u16>(a);
                    *out++ = static_cast<u16>(b);
                }
                removed.set(b);
                b = c;
                ++triangles;
                --remaining;
                sinceClip = 0;
                passes = 0;
            }
            else
            {
                a = b;
                b = c;
            }
            ++sinceClip;
        }
        c = d;
        if (++d == count)
        {
            d = 0;
            ++passes;
        }
        // passes restarts at each clip, so this gives up after six wraps without an ear and
        // guarantees the loop ends.
        if (passes > 5)
            return 0;
    }

    // count - 3 points have been removed, so three remain, found in ascending order. A triangle as
    // input skips the loop above and is written here directly.
    u32 last[3];
    u32 n = 0;
    for (u32 i = 0; i < count && n < 3; ++i)
        if (!removed.test(i))
            last[n++] = i;
    if (n != 3)
        return 0;
    *out++ = static_cast<u16>(last[2]);
    if (ccw)
    {
        *out++ = static_cast<u16>(last[1]);
        *out++ = static_cast<u16>(last[0]);
    }
    else
    {
        *out++ = static_cast<u16>(last[0]);
        *out++ = static_cast<u16>(last[1]);
    }
    return triangles + 1;
}

} // namespace QAN
