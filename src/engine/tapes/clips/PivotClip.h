#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Pivot of the actors' texture (x, y) and the anchor it is taken from.
class PivotClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(PivotClip, ClipWithActor, 88)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_pivot_curve_x;
    BezierCurveFloat m_pivot_curve_y;
    // Texture anchor of the actor's graphic (-1 none, 0 top left, 1 middle
    // centre, ... 9 custom).
    s32 m_selectedAnchor = 1;
};

} // namespace QAN
