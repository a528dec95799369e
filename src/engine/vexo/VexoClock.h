#pragma once

#include "core/Types.h"

namespace QAN
{

// The time base of a video clip, in seconds of video time. The decoder threads
// read getTime() while the main thread moves the clock once per frame.
class VexoClock
{
public:
    virtual ~VexoClock() = default;
    virtual f64 getTime() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Jumps to the position of the value (its meaning is the clock's own).
    virtual void reset(f32 value) = 0;
    // Moves on to the position of the value.
    virtual void update(f32 value) = 0;
    virtual bool isPaused() const = 0;
};

} // namespace QAN
