#pragma once

#include "core/container/vector.h"
#include "core/math/Bezier4.h"

namespace QAN
{

// One segment of a Bezier path, measured by sampling: m_samples[i] is the
// distance along the whole path at parameter (i + 1) * m_sampleT, so that
// distances map back to parameters without solving the cubic.
template <typename T>
class BezierEdge4
{
public:
    static constexpr u32 NotSampled = 0xFFFFFFFFu;

    T getPosAtT(f32 t) const { return m_bezier.getPos(t); }
    f32 getEnd() const { return m_start + m_length; }

    // Measures the edge as a polyline of `count` chords (at least one);
    // `start` is the path distance where the edge begins. The parameter grows
    // by repeated addition of `step`, so the last sample may sit a rounding
    // away from 1.
    void sample(f32 start, u32 count, f32 step)
    {
        if (count == 0)
        {
            count = 1;
            step = 1.0f;
        }
        m_start = start;
        m_sampleCount = count;
        m_sampleT = step;
        m_samples.resize(count);
        m_length = 0.0f;
        if (m_samples.size() != count)
        {
            // No room for the samples: the edge reads as empty.
            m_samples.clear();
            m_sampleCount = 0;
            return;
        }
        T prev = m_bezier.m_p0;
        f32 sum = 0.0f;
        f32 t = step;
        for (u32 i = 0; i < count; ++i)
        {
            const T pos = m_bezier.getPos(t);
            sum += (pos - prev).norm();
            m_samples[i] = start + sum;
            prev = pos;
            t += step;
        }
        m_length = sum;
    }

    // Parameter at path distance d, searching from sampleIndex (updated, so
    // a caller walking forward resumes where it stopped); fraction receives
    // the position between the two samples around d. Past the end: the last
    // sample, fraction 1, parameter 1.
    f32 getTAtDistance(f32 d, u32& sampleIndex, f32& fraction) const
    {
        const u32 count = m_samples.size();
        for (u32 i = sampleIndex; i < count; ++i)
        {
            if (d <= m_samples[i])
            {
                const f32 prev = i == 0 ? m_start : m_samples[i - 1];
                const f32 chord = m_samples[i] - prev;
                // A zero-length chord (coincident control points) answers the
                // sample's own parameter rather than 0/0.
                fraction = chord != 0.0f ? (d - prev) / chord : 1.0f;
                sampleIndex = i;
                return m_sampleT * (static_cast<f32>(i) + fraction);
            }
        }
        sampleIndex = count != 0 ? count - 1 : 0;
        fraction = 1.0f;
        return 1.0f;
    }
    f32 getTAtDistance(f32 d) const
    {
        u32 sampleIndex = 0;
        f32 fraction;
        return getTAtDistance(d, sampleIndex, fraction);
    }
    T getPosAtDistance(f32 d) const { return getPosAtT(getTAtDistance(d)); }

    // Point and derivative (not normalised) at parameter t.
    void getPosTanAtT(f32 t, T& pos, T& tan) const
    {
        pos = m_bezier.getPos(t);
        tan = m_bezier.getTangent(t);
    }
    void getPosTanAtDistance(f32 d, T& pos, T& tan) const { getPosTanAtT(getTAtDistance(d), pos, tan); }

    Bezier4<T> m_bezier;
    f32 m_start = 0.0f;
    f32 m_length = 0.0f;
    u32 m_sampleCount = NotSampled;
    f32 m_sampleT = 0.0f;
    vector<f32> m_samples;
};

} // namespace QAN
