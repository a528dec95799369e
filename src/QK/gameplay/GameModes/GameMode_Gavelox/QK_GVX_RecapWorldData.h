#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/math/spline.h"

namespace QAN
{

class CSerializerObject;

// The world recap's tuning (its steps' durations in seconds, how far the
// stars rise, their take-off delays, scales and landing span, the flight's
// easing curve and the star actor), cooked after the page's own fields. The
// page and the data cooker share it so both write and read the same order:
// the nineteen floats, then the curve and the path.
struct QK_GVX_RecapWorldData
{
    void serializeRecapWorld(CSerializerObject* serializer, u32 flags);

    f32 m_step_PictoAppear = 1.0f;
    f32 m_step_JaugeAppear = 1.0f;
    f32 m_step_StarsAppearLocal = 1.0f;
    f32 m_step_StarsAppearOthers = 1.0f;
    f32 m_step_StarsPauseLocal = 0.6f;
    f32 m_step_StarsPauseOthers = 0.3f;
    f32 m_step_JaugeAnim = 2.0f;
    f32 m_startAnimOffset = 65.0f;
    f32 m_startAnimOffsetLocal = 65.0f;
    f32 m_startAnimOffsetLocalCrown = 65.0f;
    f32 m_startAnimOffsetCrown = 65.0f;
    f32 m_starMoveDelayMin = 0.05f;
    f32 m_starMoveDelayMax = 0.4f;
    f32 m_starLocalScaleFactor = 1.0f;
    f32 m_starScaleFactor = 0.75f;
    f32 m_starsSpeedFactor = 0.3f;
    f32 m_starsDestOffsetLeft = 0.0f;
    f32 m_starsDestOffsetRight = 0.0f;
    f32 m_starsDestOffsetY = 0.0f;
    // Progress in (time), progress out (x); without points the flight is linear.
    Spline m_stars2JaugeTranslationCurve;
    Path m_pictoStarActorPath;
};

} // namespace QAN
