#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"

namespace QAN
{

// A cubic Bezier from p0 to p3.
Vec3d getBezierPosition(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, f32 t);
Vec3d getBezierTangent(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, f32 t);

struct Bezier4
{
    Vec3d getPos(f32 t) const { return getBezierPosition(m_p0, m_p1, m_p2, m_p3, t); }

    Vec3d m_p0 = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_p1 = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_p2 = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_p3 = Vec3d(0.f, 0.f, 0.f);
};

// One Bezier piece of a curve, sampled at equal parameter steps so that a
// distance along the curve maps back to a parameter.
struct BezierEdge4
{
    // Samples the piece in `sampleCount` steps (at least 1) starting at curve
    // distance `start`.
    void build(const Bezier4& bezier, f32 start, u32 sampleCount);

    Vec3d getPosAtT(f32 t) const { return m_bezier.getPos(t); }
    f32 getEnd() const { return m_start + m_length; }
    // The parameter at a curve distance, searching from `sampleIndex` on; the
    // index and the position within the found sample are left for the next
    // query, so growing distances continue where the last one stopped.
    f32 getTAtDistance(f32 distance, u32& sampleIndex, f32& sampleCursor) const;
    f32 getTAtDistance(f32 distance) const;
    Vec3d getPosAtDistance(f32 distance) const { return getPosAtT(getTAtDistance(distance)); }

    Bezier4 m_bezier;
    f32 m_start = 0.f;
    f32 m_length = 0.f;
    u32 m_sampleCount = 0;
    f32 m_sampleT = 0.f;
    // The curve distance at the end of each sample step, increasing.
    vector<f32> m_samples;
};

struct BezierCurve4
{
    // Appends a piece that continues where the last one ended.
    void addEdge(const Bezier4& bezier, u32 sampleCount);

    // The edge holding a distance, searching from `edgeIndex` on; passing an
    // edge resets the sample index.
    void getEdgeIndexAtDistance(u32& edgeIndex, u32& sampleIndex, f32 distance) const;
    u32 getEdgeIndexAtDistance(f32 distance) const;
    Vec3d getPosAtDistance(u32 edgeIndex, f32 distance) const { return m_edges[edgeIndex].getPosAtDistance(distance); }

    vector<BezierEdge4> m_edges;
    f32 m_totalLength = 0.f;
};

} // namespace QAN
