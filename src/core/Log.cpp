/*
 * Formats messages and prints those that pass the level filter and the silencers. The level and
 * the counters are relaxed atomics because no other data depends on their order; a mutex guards
 * the output. Silencers are counted, so they can nest.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace QAN
{

namespace
{
std::atomic<u32> s_level{LogLevel_Info};
std::atomic<u32> s_errorCount{0};
std::atomic<u32> s_silencers{0};
std::mutex s_outputMutex;

const char* levelPrefix(LogLevel level)
{
    switch (level)
    {
    case LogLevel_Error: return "error: ";
    case LogLevel_Warning: return "warning: ";
    default: return "";
    }
}
} // namespace

void logMessage(LogLevel level, const char* format, ...)
{
    if (level <= LogLevel_Warning)
    {
        // Counted before either filter, so a warning dropped by the level still shows in the
        // count.
        s_errorCount.fetch_add(1, std::memory_order_relaxed);
        if (s_silencers.load(std::memory_order_relaxed) != 0)
            return;
    }
    if (level > s_level.load(std::memory_order_relaxed))
        return;

    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(s_outputMutex);
    FILE* out = level <= LogLevel_Warning ? stderr : stdout;
    fprintf(out, "%s%s\n", levelPrefix(level), line);
    fflush(out);
}

void setLogLevel(LogLevel level) { s_level.store(level, std::memory_order_relaxed); }

LogLevel getLogLevel() { return static_cast<LogLevel>(s_level.load(std::memory_order_relaxed)); }

u32 getLogErrorCount() { return s_errorCount.load(std::memory_order_relaxed); }

LogSilencer::LogSilencer()
    : m_startCount(getLogErrorCount())
{
    s_silencers.fetch_add(1, std::memory_order_relaxed);
}

LogSilencer::~LogSilencer() { s_silencers.fetch_sub(1, std::memory_order_relaxed); }

// The counter is shared by all threads, so their errors are included.
u32 LogSilencer::count() const { return getLogErrorCount() - m_startCount; }

} // namespace QAN
