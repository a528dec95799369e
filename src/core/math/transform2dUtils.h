#pragma once

#include "core/math/transform.h"

namespace QAN
{

// A point placed by a 2D transform.
inline Vec2d mulTransform2d(const Transform2d& t, const Vec2d& v) { return t.transformPos(v); }

} // namespace QAN
