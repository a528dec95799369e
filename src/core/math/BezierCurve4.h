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
        const u32 samples = m_edges[edgeIndex].m_samples.size();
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

    // A curve without edges has no point to give: owners treat it as absent,
    // and the lookups below answer zeros for it instead of reading edge -1.
    bool hasEdges() const { return m_edges.size() != 0; }

    // Parameter of path distance d on the given edge (0 for an edge the curve
    // does not have).
    f32 getTAtDistance(u32 edgeIndex, f32 d) const
    {
        return edgeIndex < m_edges.size() ? m_edges[edgeIndex].getTAtDistance(d) : 0.0f;
    }

    // Point and derivative at path distance d, on the given edge or on the
    // edge holding d.
    void getPosTanAtDistance(u32 edgeIndex, f32 d, T& pos, T& tan) const
    {
        if (edgeIndex >= m_edges.size())
        {
            pos = T{};
            tan = T{};
            return;
        }
        m_edges[edgeIndex].getPosTanAtDistance(d, pos, tan);
    }
    void getPosTanAtDistance(f32 d, T& pos, T& tan) const { getPosTanAtDistance(getEdgeIndexAtDistance(d), d, pos, tan); }

    vector<BezierEdge4<T>> m_edges;
    f32 m_totalLength = 0.0f;
};

} // namespace QAN
