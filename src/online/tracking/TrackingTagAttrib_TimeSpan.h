#pragma once

#include "core/Types.h"
#include "core/misc/StopWatch.h"

namespace QAN
{

// A tracking attribute measuring time: a stopwatch started and stopped
// around what is timed, summing its runs. The value is the stopwatch's
// total in seconds; each variant reports it in its own whole unit.
class TrackingTagAttrib_TimeSpan
{
public:
    TrackingTagAttrib_TimeSpan(const char* name, int persistent) : m_name(name), m_isPersistent(persistent) {}
    virtual ~TrackingTagAttrib_TimeSpan() = default;

    // Starts the stopwatch (nothing while it runs) and marks the attribute given.
    void startTimer()
    {
        m_stopWatch.start();
        m_isSet = 1;
    }
    // Adds the running time to the total; nothing while stopped.
    void stopTimer() { m_stopWatch.stop(); }
    // Total seconds, the running time included.
    f64 getValue()
    {
        m_value = m_stopWatch.getSeconds();
        return m_value;
    }
    // A persistent attribute keeps its total; any other restarts from 0, stopped.
    void reset();
    // The total in the variant's whole units, rounded down.
    virtual s64 getWholeUnits() = 0;

    const char* getName() const { return m_name; }
    bool isSet() const { return m_isSet != 0; }
    bool isRunning() const { return m_stopWatch.isStarted(); }

protected:
    StopWatch m_stopWatch;

private:
    const char* m_name;
    int m_isSet = 0;
    int m_isPersistent;
    f64 m_value = 0.0;
};

class TrackingTagAttrib_TimeSpan_Min : public TrackingTagAttrib_TimeSpan
{
public:
    using TrackingTagAttrib_TimeSpan::TrackingTagAttrib_TimeSpan;
    s64 getWholeUnits() override;
};

} // namespace QAN
