#pragma once

// The generic layer's Bezier helpers (positions, tangents, edges sampled by
// distance) are the core's curve templates over Vec3d, so branches, particle
// trajectories and the authored curves measure their paths the same way.
#include "core/math/BezierCurve4.h"
#include "core/math/vec3d.h"
