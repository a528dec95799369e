#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"

namespace QAN
{

// The whole-character frame of one animated object: the character
// transforms move its origin and the tips of its two axes exactly as they
// move the bones, so unequal x and y scales can be undone afterwards.
struct AnimGlobalData
{
    // The state before each evaluation.
    void reset()
    {
        m_mirror = 0;
        m_isRatioOne = 1;
        m_processDone = 0;
        m_ratio = 1.f;
        m_origin = Vec2d(0.f, 0.f);
        m_xAxis = Vec2d(1.f, 0.f);
        m_yAxis = Vec2d(0.f, 1.f);
    }

    // A vector with its y-axis part scaled by the ratio (unequal scales made
    // equal), and the way back; the axes must be processed.
    Vec2d stretchVector(const Vec2d& v) const { return m_xAxis * v.dot(m_xAxis) + m_yAxis * (m_ratio * v.dot(m_yAxis)); }
    Vec2d unstretchVector(const Vec2d& v) const { return m_xAxis * v.dot(m_xAxis) + m_yAxis * (v.dot(m_yAxis) / m_ratio); }

    int m_mirror = 0;
    int m_isRatioOne = 1;
    int m_processDone = 0;
    f32 m_ratio = 1.f;
    Vec2d m_origin = Vec2d(0.f, 0.f);
    // Before processing: origin + axis; after: the unit axis.
    Vec2d m_xAxis = Vec2d(1.f, 0.f);
    Vec2d m_yAxis = Vec2d(0.f, 1.f);
};

} // namespace QAN
