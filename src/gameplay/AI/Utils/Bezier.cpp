/*
 * Evaluates cubic Bezier curves and finds positions on them by distance travelled. Each edge
 * stores the running distance at even steps of t, counted from the start of the whole curve. A
 * query first picks the edge, then the sample interval, and interpolates t inside it. Searches
 * only go forward from the caller's indices, so these must go back to 0 when the distance
 * decreases.
 */
#include "gameplay/AI/Utils/Bezier.h"

namespace QAN
{

Vec3d getBezierPosition(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, f32 t)
{
    const f32 u = 1.f - t;
    return p0 * (u * u * u) + p1 * (3.f * u * u * t) + p2 * (3.f * u * t * t) + p3 * (t * t * t);
}

Vec3d getBezierTangent(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, f32 t)
{
    const f32 u = 1.f - t;
    return ((p1 - p0) * (u * u) + (p2 - p1) * (2.f * u * t) + (p3 - p2) * (t * t)) * 3.f;
}

void BezierEdge4::build(const Bezier4& bezier, f32 start, u32 sampleCount)
{
    m_bezier = bezier;
    m_start = start;
    // At least one sample, because the step below divides by the count.
    m_sampleCount = sampleCount ? sampleCount : 1;
    m_sampleT = 1.f / static_cast<f32>(m_sampleCount);
    m_samples.clear();
    m_samples.reserve(m_sampleCount);
    f32 distance = start;
    Vec3d previous = bezier.getPos(0.f);
    for (u32 i = 1; i <= m_sampleCount; ++i)
    {
        const Vec3d pos = bezier.getPos(static_cast<f32>(i) * m_sampleT);
        // Straight chords stand in for the arc, so a low sample count measures a bent edge too
        // short.
        distance += (pos - previous).norm();
        m_samples.push_back(distance);
        previous = pos;
    }
    m_length = distance - start;
}

f32 BezierEdge4::getTAtDistance(f32 distance, u32& sampleIndex, f32& sampleCursor) const
{
    for (u32 i = sampleIndex; i < m_samples.size(); ++i)
    {
        if (m_samples[i] >= distance)
        {
            const f32 previous = i ? m_samples[i - 1] : m_start;
            // With a start of 0 and samples 1, 2, 4 and 5, distance 3 stops at index 2: the cursor
            // is (3 - 2) / (4 - 2) = 0.5 and t is 0.25 * 2.5 = 0.625.
            sampleCursor = (distance - previous) / (m_samples[i] - previous);
            sampleIndex = i;
            return m_sampleT * (static_cast<f32>(i) + sampleCursor);
        }
    }
    sampleIndex = m_sampleCount ? m_sampleCount - 1 : 0;
    sampleCursor = 1.f;
    return 1.f;
}

f32 BezierEdge4::getTAtDistance(f32 distance) const
{
    u32 index = 0;
    f32 cursor = 0.f;
    return getTAtDistance(distance, index, cursor);
}

void BezierCurve4::addEdge(const Bezier4& bezier, u32 sampleCount)
{
    BezierEdge4 edge;
    edge.build(bezier, m_totalLength, sampleCount);
    m_totalLength = edge.getEnd();
    m_edges.push_back(edge);
}

void BezierCurve4::getEdgeIndexAtDistance(u32& edgeIndex, u32& sampleIndex, f32 distance) const
{
    for (; edgeIndex < m_edges.size(); ++edgeIndex)
    {
        if (m_edges[edgeIndex].getEnd() >= distance)
            return;
        // A sample index is only valid within its own edge, so the next edge is searched from its
        // first sample.
        sampleIndex = 0;
    }
    if (m_edges.empty())
    {
        edgeIndex = 0;
        sampleIndex = 0;
        return;
    }
    edgeIndex = m_edges.size() - 1;
    sampleIndex = m_edges[edgeIndex].m_sampleCount ? m_edges[edgeIndex].m_sampleCount - 1 : 0;
}

u32 BezierCurve4::getEdgeIndexAtDistance(f32 distance) const
{
    u32 edgeIndex = 0;
    u32 sampleIndex = 0;
    getEdgeIndexAtDistance(edgeIndex, sampleIndex, distance);
    return edgeIndex;
}

} // namespace QAN
