#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// Start/stop timer that accumulates seconds over its runs. "Now" comes from a
// settable time source, seconds as f64: the framework points it at the system
// adapter's clock (which stands still while the game is frozen); until then
// it reads the OS clock.
class StopWatch
{
public:
    using TimeFunction = f64 (*)();

    StopWatch();
    // The copy holds only the other's accumulated seconds and is stopped: a
    // running run belongs to the watch that started it.
    StopWatch(const StopWatch& other);
    StopWatch& operator=(const StopWatch& other);
    virtual ~StopWatch();

    // Accumulated seconds 0, then init().
    void reset();
    // Start time 0, not started; the accumulated seconds stay.
    void init();
    // Records the start time; nothing while already running.
    void start();
    // Adds the running time to the accumulated seconds; nothing when stopped.
    void stop();
    bool isStarted() const { return m_isStarted != 0; }
    // Replaces the accumulated seconds; a running run restarts from now.
    void setSeconds(f64 seconds);

    // Accumulated seconds, plus the running time while started.
    f64 getSeconds() const;
    f64 getMinutes() const;
    f64 getMilliseconds() const;

    // The accumulated seconds as one 8-byte big-endian double. Writing a
    // running watch first folds the running time in and restarts the run from
    // now, so the value stored is up to date and the watch keeps running.
    // Reading replaces only the accumulated seconds (not on a failed read).
    void serialize(ArchiveMemory& archive);

    // Null restores the OS clock.
    static void setTimeFunction(TimeFunction function);
    static f64 now();

private:
    s32 m_isStarted;
    f64 m_timeOnStart;
    f64 m_elapsedSeconds;
};

} // namespace QAN
