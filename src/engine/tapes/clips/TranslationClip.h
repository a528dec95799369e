#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Position of the actors per axis, as offsets from their initial position.
class TranslationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TranslationClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
    BezierCurveFloat m_curve_z;
};

} // namespace QAN
