/*
 * Declares a material clip whose own data is a single alpha curve, added to the indices it
 * inherits.
 */
#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Diffuse alpha of the layer.
class MaterialGraphicDiffuseAlphaClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicDiffuseAlphaClip, MaterialGraphicClip, 72)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    // On false the clip may be partly filled.
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_a;
};

} // namespace QAN
