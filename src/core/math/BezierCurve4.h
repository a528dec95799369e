#pragma once

#include "core/container/vector.h"
#include "core/math/BezierEdge4.h"

namespace QAN
{

// A path of cubic Bezier edges measured by arc length.
template <typename T>
class BezierCurve4
{
public:
    static constexpr u32 InvalidEdge = 0xFFFFFFFFu;

    u32 getEdgeCount() const { return m_edges.size(); }
    const BezierEdge4<T>& getEdgeAt(u32 i) const { return m_edges[i]; }
    f32 getTotalLength() const { return m_totalLength; }

    // Measures every edge with `sampleCount` chords and totals the length.
    void buildEdges(u32 sampleCount)
    {
        const f32 step = sampleCount != 0 ? 1.0f / static_cast<f32>(sampleCount) : 1.0f;
        m_totalLength = 0.0f;
        for (u32 i = 0; i < m_edges.size(); ++i)
        {
            m_edges[i].sample(m_totalLength, sampleCount, step);
            m_totalLength += m_edges[i].m_length;
        }
    }

    // Edge holding path distance d, searching from edgeIndex; both indices
    // are updated so that a caller walking forward resumes where it stopped
    // (the sample index restarts at 0 on each later edge). Past the end: the
    // last edge and its last sample. No edges: InvalidEdge.
    u32 getEdgeIndexAtDistance(u32& edgeIndex, u32& sampleIndex, f32 d) const
    {
        const u32 count = m_edges.size();
        if (count == 0)
        {
            edgeIndex = InvalidEdge;
            sampleIndex = 0;
            return InvalidEdge;
        }
        for (u32 e = edgeIndex; e < count; ++e)
        {
            if (e != edgeIndex)
                sampleIndex = 0;
            if (m_edges[e].getEnd() >= d)
            {
                edgeIndex = e;
                return e;
            }
        }
        edgeIndex = count - 1;
        const u32 samples = m_edges[edgeIndex].m_sampleCount;
        sampleIndex = samples != 0 ? samples - 1 : 0;
        return edgeIndex;
    }
    u32 getEdgeIndexAtDistance(f32 d) const
    {
        u32 edgeIndex = 0;
        u32 sampleIndex = 0;
        return getEdgeIndexAtDistance(edgeIndex, sampleIndex, d);
    }

    // Position at path distance d on the given edge; zero for an edge index
    // the curve does not have (an empty curve).
    T getPosAtDistance(u32 edgeIndex, f32 d) const
    {
        if (edgeIndex >= m_edges.size())
            return T{};
        return m_edges[edgeIndex].getPosAtDistance(d);
    }

    vector<BezierEdge4<T>> m_edges;
    f32 m_totalLength = 0.0f;
};

} // namespace QAN
