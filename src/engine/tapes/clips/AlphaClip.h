/*
 * Declares a clip that adds one Bezier curve to the actor clip's data and saves and loads it as a
 * blob.
 */
#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Opacity of the actors.
class AlphaClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(AlphaClip, ClipWithActor, 64)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve;
};

} // namespace QAN
