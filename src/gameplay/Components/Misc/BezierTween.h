#pragma once

#include "core/Types.h"
#include "core/math/transform.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/Tweening/TweenInterpreter.h"

namespace QAN
{

// The tween a Bezier node dances: a set of its branch's tweens, played at the
// node's own phase offset, in the frame of the node's authored handle.
class BezierTween
{
public:
    // m_set, then m_offset.
    QAN_DECLARE_SERIALIZE()

    StringID m_set;
    f32 m_offset = 0.0f;
    Transform3d m_initialTransform = Transform3d::Identity();
    TweenInterpreter m_interpreter;
};

} // namespace QAN
