/*
 * Declares an actor clip with a separate rotation curve for each of three axes.
 */
#pragma once

#include "core/Types.h"
#include "core/math/BezierCurveFloat.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// Rotation of the actors per axis.
class RotationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(RotationClip, ClipWithActor, 104)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    // Returns false on a failed read, possibly with some curves already replaced.
    bool fillFromBlob(Blob* blob) override;

    BezierCurveFloat m_curve_x;
    BezierCurveFloat m_curve_y;
    BezierCurveFloat m_curve_z;
};

} // namespace QAN
