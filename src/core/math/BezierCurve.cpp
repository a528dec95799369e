/*
 * Turns the curve's points into cubic edges, has the base class measure them by arc length, and
 * serializes the points alone. Edges copy the point data, so changed points need another
 * buildEdges.
 */
#include "core/math/BezierCurve.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

void BezierCurve::buildEdges(u32 sampleCount)
{
    m_totalLength = 0.0f;
    const u32 pointCount = m_points.size();
    // Handled apart because pointCount - 1 would wrap to 0xFFFFFFFF; a single point gives zero
    // edges and length 0.
    if (pointCount == 0)
    {
        for (u32 i = 0; i < m_edges.size(); ++i)
            m_edges[i].m_samples.free();
        m_edges.free();
        return;
    }
    m_edges.resize(pointCount - 1);
    // The resize got no room, so the curve is left without edges rather than partly built.
    if (m_edges.size() != pointCount - 1)
    {
        m_edges.free();
        return;
    }
    for (u32 i = 0; i + 1 < pointCount; ++i)
    {
        Bezier4<Vec3d>& b = m_edges[i].m_bezier;
        b.m_p0 = m_points[i].m_pos;
        b.m_p1 = m_points[i].m_tanB;
        b.m_p2 = m_points[i + 1].m_tanA;
        b.m_p3 = m_points[i + 1].m_pos;
    }
    BezierCurve4<Vec3d>::buildEdges(sampleCount);
}


QAN_IMPLEMENT_SERIALIZE(BezierCurve::Point)

void BezierCurve::Point::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_pos);
        QAN_SERIALIZE_MEMBER(m_tanA);
        QAN_SERIALIZE_MEMBER(m_tanB);
    }
    serializer->closeCondition();
}

QAN_IMPLEMENT_SERIALIZE(BezierCurve)

void BezierCurve::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
        QAN_SERIALIZE_CONTAINER(m_points);
    serializer->closeCondition();
}

} // namespace QAN
