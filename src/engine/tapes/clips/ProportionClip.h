#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Scale of the actors as a factor (x, y) of their initial scale.
class ProportionClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(ProportionClip, ClipWithActor, 84)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
};

} // namespace QAN
