/*
 * Measures time as the difference between two readings of a replaceable clock. A watch holds a
 * finished total and, while started, the clock value at which the current run began; stop moves
 * the run into the total, and the getters add it without changing the watch.
 */
#include "core/misc/StopWatch.h"

#include "core/archive/ArchiveMemory.h"
#include "platform/os/os.h"

#include <atomic>

namespace QAN
{

namespace
{
f64 osSeconds()
{
    return os::ticksToSeconds(os::getTime());
}

// Set once by the framework while other threads may already read watches.
std::atomic<StopWatch::TimeFunction> s_timeFunction{&osSeconds};
} // namespace

void StopWatch::setTimeFunction(TimeFunction function)
{
    s_timeFunction.store(function ? function : &osSeconds, std::memory_order_release);
}

f64 StopWatch::now()
{
    return s_timeFunction.load(std::memory_order_acquire)();
}

StopWatch::StopWatch()
{
    reset();
}

StopWatch::StopWatch(const StopWatch& other)
{
    // The fields have no initializers, so they are all set here before the total is copied.
    reset();
    m_elapsedSeconds = other.m_elapsedSeconds;
}

StopWatch& StopWatch::operator=(const StopWatch& other)
{
    if (this != &other)
    {
        reset();
        m_elapsedSeconds = other.m_elapsedSeconds;
    }
    return *this;
}

StopWatch::~StopWatch() = default;

void StopWatch::reset()
{
    m_elapsedSeconds = 0.0;
    init();
}

void StopWatch::setSeconds(f64 seconds)
{
    m_elapsedSeconds = seconds;
    // Without a new start time, the seconds already run would be added to the new total.
    if (m_isStarted)
        m_timeOnStart = now();
}

void StopWatch::init()
{
    m_timeOnStart = 0.0;
    m_isStarted = 0;
}

void StopWatch::start()
{
    if (m_isStarted)
        return;
    m_timeOnStart = now();
    m_isStarted = 1;
}

void StopWatch::stop()
{
    if (!m_isStarted)
        return;
    m_elapsedSeconds += now() - m_timeOnStart;
    m_isStarted = 0;
}

f64 StopWatch::getSeconds() const
{
    if (m_isStarted)
        return m_elapsedSeconds + (now() - m_timeOnStart);
    return m_elapsedSeconds;
}

f64 StopWatch::getMinutes() const
{
    return getSeconds() / 60.0;
}

f64 StopWatch::getMilliseconds() const
{
    return getSeconds() * 1000.0;
}

void StopWatch::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        if (m_isStarted)
        {
            // One reading closes the old run and opens the next, so no time is lost between them.
            const f64 t = now();
            m_elapsedSeconds += t - m_timeOnStart;
            m_timeOnStart = t;
        }
        archive.serialize(m_elapsedSeconds);
        return;
    }
    // Read into a local so that a failed read leaves the total alone. A running watch keeps its
    // start time, so its current run still counts on top of the loaded value.
    f64 seconds = 0.0;
    archive.serialize(seconds);
    if (!archive.hasError())
        m_elapsedSeconds = seconds;
}

} // namespace QAN
