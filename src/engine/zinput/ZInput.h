#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

// What a binding asks of its control this frame.
enum EInputQuery : s32
{
    QUERY_AXIS = 0,
    QUERY_PRESS = 1,
    QUERY_RELEASE = 2,
    QUERY_HOLD = 3,
    QUERY_ACC = 4,
    // Not yet translated from the query's name.
    QUERY_UNSET = 5,
    // The name is none of the known queries: never matches.
    QUERY_MAX = 6,
};

// One binding of an action to one control of a device, with per-pad match
// state. Only the name ids, the axis range, the threshold and the delay are
// stored in data; the rest is worked out at each evaluation.
class ZInput
{
    QAN_DECLARE_SERIALIZE()

public:
    struct PlayerStruct
    {
        // Frame in which this binding last matched for the pad.
        u32 m_matchFrameID = 0;
        // Console time of the pad's last accelerometer match, in seconds.
        f64 m_timer = 0.0;
    };

    StringID m_control;
    // Index of the control in the evaluating device; -1 when it has none.
    u32 m_translatedControl = 0xFFFFFFFFu;
    StringID m_query;
    EInputQuery m_translatedQuery = QUERY_UNSET;
    vector<PlayerStruct> m_player;
    // Open interval (low, high) an axis value must lie in; (0, 0) is none.
    Vec2d m_axisRange = Vec2d(0.0f, 0.0f);
    // Signed accelerometer threshold (ACC only).
    f32 m_threshold = 0.0f;
    // Seconds between two ACC matches of one pad.
    f32 m_delay = 0.0f;
};

} // namespace QAN
