#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Translation (U, V) of the modifier with translation animation off.
class MaterialGraphicUVTranslationClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicUVTranslationClip, MaterialGraphicClip, 92)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_U;
    BezierCurveFloat m_curve_V;
};

} // namespace QAN
