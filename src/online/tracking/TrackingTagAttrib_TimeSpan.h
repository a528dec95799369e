#pragma once

#include "core/misc/StopWatch.h"
#include "online/tracking/TrackingTagAttribAbstract.h"

namespace QAN
{

// A tracking attribute measuring time: a stopwatch started and stopped
// around what is timed, summing its runs. The value is the stopwatch's
// total in seconds; each variant sends it in its own whole unit.
class TrackingTagAttrib_TimeSpan : public TrackingTagAttrib<f64>
{
public:
    TrackingTagAttrib_TimeSpan(const char* name, u32 length, int persistent, const char* serializedDefault = nullptr)
        : TrackingTagAttrib<f64>(name, length, persistent, serializedDefault)
    {
    }

    u32 getAttribTypeId() const override;

    // Starts the stopwatch (nothing while it runs) and marks the attribute given.
    void startTimer()
    {
        m_stopWatch.start();
        m_isSet = 1;
    }
    // Adds the running time to the total; nothing while stopped.
    void stopTimer() { m_stopWatch.stop(); }
    // Total seconds, the running time included.
    const f64& getValue() override
    {
        m_value = m_stopWatch.getSeconds();
        return m_value;
    }
    // Replaces the accumulated seconds.
    void setValue(const f64& seconds) override;

    // The accumulated seconds (a running watch keeps running).
    void serialize(ArchiveMemory& archive) override;
    u32 getRequiredSpace() const override { return 8; }
    // Restarts from 0, stopped.
    void innerReset() override;
    void innerSerializeValue(String8& out) override;
    // The total in the variant's whole units, rounded down.
    s64 getWholeUnits();

    bool isRunning() const { return m_stopWatch.isStarted(); }

protected:
    // Seconds in the variant's unit, before rounding.
    virtual f64 toUnits(f64 seconds) const = 0;

    StopWatch m_stopWatch;
};

class TrackingTagAttrib_TimeSpan_Ms : public TrackingTagAttrib_TimeSpan
{
public:
    using TrackingTagAttrib_TimeSpan::TrackingTagAttrib_TimeSpan;

protected:
    f64 toUnits(f64 seconds) const override { return seconds * 1000.0; }
};

class TrackingTagAttrib_TimeSpan_Sec : public TrackingTagAttrib_TimeSpan
{
public:
    using TrackingTagAttrib_TimeSpan::TrackingTagAttrib_TimeSpan;

protected:
    f64 toUnits(f64 seconds) const override { return seconds; }
};

class TrackingTagAttrib_TimeSpan_Min : public TrackingTagAttrib_TimeSpan
{
public:
    using TrackingTagAttrib_TimeSpan::TrackingTagAttrib_TimeSpan;

protected:
    f64 toUnits(f64 seconds) const override { return seconds / 60.0; }
};

} // namespace QAN
