#pragma once

#include "core/Types.h"
#include "core/math/BezierCurve4.h"
#include "core/math/vec3d.h"

namespace QAN
{

// What particle emitters read of a Bezier branch: its current curve in world
// space and how much of it has grown. A curve without edges (a branch of one
// node) has no point to offer: readers treat it as absent.
class BezierBranchCore
{
public:
    virtual ~BezierBranchCore();

    bool hasCurve() const { return m_curve.hasEdges(); }

    BezierCurve4<Vec3d> m_curve;
    f32 m_currentLength = 0.0f;
};

} // namespace QAN
