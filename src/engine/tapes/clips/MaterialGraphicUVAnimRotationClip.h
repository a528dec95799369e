#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Rotation angle and pivot of the modifier, with rotation animation on.
class MaterialGraphicUVAnimRotationClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVAnimRotationClip, MaterialGraphicClip, 112)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_angle;
    BezierCurveFloat m_curve_PivotX;
    BezierCurveFloat m_curve_PivotY;
};

} // namespace QAN
