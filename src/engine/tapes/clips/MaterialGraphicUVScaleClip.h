/*
 * Declares a modifier clip with four curves, a scale and a pivot for each of two axes, beside the
 * inherited indices.
 */
#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Scale (U, V) and scale pivot of the modifier.
class MaterialGraphicUVScaleClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVScaleClip, MaterialGraphicClip, 132)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_scaleU;
    BezierCurveFloat m_curve_scaleV;
    // The pivot curves follow both scale curves in each stored form.
    BezierCurveFloat m_curve_PivotX;
    BezierCurveFloat m_curve_PivotY;
};

} // namespace QAN
