#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Translation of the modifier with translation animation on (scrolling).
class MaterialGraphicUVScrollClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVScrollClip, MaterialGraphicClip, 92)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_scrollU;
    BezierCurveFloat m_curve_scrollV;
};

} // namespace QAN
