#pragma once

#include "vexo/Types.h"

namespace vexo
{

// Error reports go to the client's handler; with none installed they are
// skipped. An assertion is an error report followed, when the handler asks
// for it, by a debugger stop that only stops under an attached debugger.
class Error
{
public:
    static ErrorHandler* m_handler;

    static void Assert(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void Report(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void Warning(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void Message(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Traps into a debugger when one is attached; otherwise nothing, so a
    // program without one neither ends nor hangs.
    static void DebuggerStop();
    // Debugger stops taken so far (with or without a debugger attached).
    static uint32_t GetDebuggerStopCount();
};

} // namespace vexo

#define VEXO_ASSERT(cond, ...)                                                                                       \
    do                                                                                                               \
    {                                                                                                                \
        if (!(cond))                                                                                                 \
            ::vexo::Error::Assert(__FILE__, __func__, __LINE__, __VA_ARGS__);                                        \
    } while (0)
#define VEXO_ASSERT_FAILED(...) ::vexo::Error::Assert(__FILE__, __func__, __LINE__, __VA_ARGS__)
#define VEXO_REPORT_ERROR(...) ::vexo::Error::Report(__FILE__, __func__, __LINE__, __VA_ARGS__)
#define VEXO_REPORT_WARNING(...) ::vexo::Error::Warning(__FILE__, __func__, __LINE__, __VA_ARGS__)
#define VEXO_REPORT_MESSAGE(...) ::vexo::Error::Message(__FILE__, __func__, __LINE__, __VA_ARGS__)
