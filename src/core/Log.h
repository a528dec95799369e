#pragma once

#include "core/Types.h"

namespace QAN
{

enum LogLevel : u32
{
    LogLevel_Error = 0,
    LogLevel_Warning = 1,
    LogLevel_Info = 2,
    LogLevel_Verbose = 3,
};

// Writes one line to stderr (errors, warnings) or stdout (the rest). Thread-safe.
void logMessage(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lines above this level are dropped; the default shows errors, warnings and info.
void setLogLevel(LogLevel level);
LogLevel getLogLevel();
// Errors and warnings logged since start (silenced ones included); tests use it
// to check that a failure path really reported itself.
u32 getLogErrorCount();

// While one exists, errors and warnings are counted but not printed: tests wrap
// the expected failures of bad input in it so the output stays readable.
class LogSilencer
{
public:
    LogSilencer();
    ~LogSilencer();
    LogSilencer(const LogSilencer&) = delete;
    LogSilencer& operator=(const LogSilencer&) = delete;
    // Errors and warnings logged while this silencer lived.
    u32 count() const;

private:
    u32 m_startCount;
};

} // namespace QAN

#define QAN_LOG_ERROR(...) ::QAN::logMessage(::QAN::LogLevel_Error, __VA_ARGS__)
#define QAN_LOG_WARNING(...) ::QAN::logMessage(::QAN::LogLevel_Warning, __VA_ARGS__)
#define QAN_LOG_INFO(...) ::QAN::logMessage(::QAN::LogLevel_Info, __VA_ARGS__)
#define QAN_LOG_VERBOSE(...) ::QAN::logMessage(::QAN::LogLevel_Verbose, __VA_ARGS__)

// Logs the message the first time this site fires (a damaged file or a broken
// caller would otherwise flood the log every frame).
#define QAN_LOG_ERROR_ONCE(...)                                            \
    do                                                                     \
    {                                                                      \
        static bool qanLoggedOnce_ = false;                                \
        if (!__atomic_exchange_n(&qanLoggedOnce_, true, __ATOMIC_RELAXED)) \
            QAN_LOG_ERROR(__VA_ARGS__);                                    \
    } while (0)

// Early return on a failed condition, logging once per site.
#define QAN_CHECK_RETURN(cond, retval, ...) \
    do                                      \
    {                                       \
        if (!(cond)) [[unlikely]]           \
        {                                   \
            QAN_LOG_ERROR_ONCE(__VA_ARGS__); \
            return retval;                  \
        }                                   \
    } while (0)

#define QAN_CHECK_RETURN_VOID(cond, ...)     \
    do                                       \
    {                                        \
        if (!(cond)) [[unlikely]]            \
        {                                    \
            QAN_LOG_ERROR_ONCE(__VA_ARGS__); \
            return;                          \
        }                                    \
    } while (0)
