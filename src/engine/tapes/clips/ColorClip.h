#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Red, green and blue of the actors' colour.
class ColorClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(ColorClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_r;
    BezierCurveFloat m_curve_g;
    BezierCurveFloat m_curve_b;
};

} // namespace QAN
