/*
 * Declares a material clip with three colour curves on top of the inherited indices.
 */
#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Diffuse red, green and blue of the layer.
class MaterialGraphicDiffuseColorClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicDiffuseColorClip, MaterialGraphicClip, 112)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    // A blob fills the curves in this order, so a failure at green leaves blue untouched.
    BezierCurveFloat m_curve_r;
    BezierCurveFloat m_curve_g;
    BezierCurveFloat m_curve_b;
};

} // namespace QAN
