#pragma once

#include "core/Types.h"

namespace QAN
{

// Trapezoidal speed profile of a step: accelerate from vs over ts seconds,
// cruise, decelerate to ve over the last te seconds, covering m_dist in
// m_duration. Turns linear progress into eased progress along the distance.
class TimeSmoother
{
public:
    void init(f32 duration, f32 dist);
    f32 getSmoothedT(f32 t) const;
    // Time left between the acceleration and the deceleration; a profile
    // without any cannot be played (its cruise speed divides by it).
    f32 getCruiseTime() const { return m_duration - 0.5f * ts - 0.5f * te; }

    f32 ts = 0.0f;
    f32 te = 0.0f;
    f32 vs = 0.0f;
    f32 ve = 0.0f;
    f32 m_duration = -1.0f;
    f32 m_dist = -1.0f;
    f32 vm = -1.0f;
    f32 ds = -1.0f;
    f32 dm = -1.0f;
    f32 as = -1.0f;
    f32 ae = -1.0f;
};

} // namespace QAN
