/*
 * Turns printf-style reports into calls on the installed ErrorHandler. The variadic functions pack
 * their arguments into a va_list and pass it to the handler's matching V method, which does the
 * real output. Assert can go on to DebuggerStop, which counts the stop and raises a trap only
 * under a debugger. The queue template's misuse reports also come through Assert.
 */
#include "private/system/Error.h"

#include "vexo/LLQueue.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace vexo
{

// A plain pointer with no lock around it, so install the handler before other threads can report.
ErrorHandler* Error::m_handler = nullptr;

namespace
{
// Relaxed order is enough, since the count stands alone and no other data depends on it.
std::atomic<uint32_t> s_errorDebuggerStops{0};

// Linux lists the tracing process in /proc/self/status: "TracerPid: 0" means none and gives false,
// while "TracerPid: 1234" gives true. If the file can't be opened, the answer is false and no trap
// is raised.
bool ErrorIsDebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof(line), status))
    {
        // The prefix is 10 characters long, which is why the number is parsed from line + 10; %d
        // skips the blank space before it.
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            int pid = 0;
            attached = std::sscanf(line + 10, "%d", &pid) == 1 && pid != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}
} // namespace

void ErrorHandler::OnError(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OnErrorV(file, function, line, format, args);
    va_end(args);
}

void ErrorHandler::OnWarning(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OnWarningV(file, function, line, format, args);
    va_end(args);
}

void ErrorHandler::OnMessage(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OnMessageV(file, function, line, format, args);
    va_end(args);
}

void Error::Assert(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    // Read once into a local, so the null check, the report and ShouldBreak all use the same
    // handler even if the report replaces m_handler.
    ErrorHandler* handler = m_handler;
    // Without a handler the assertion ends here, so it neither stops nor raises the stop count.
    if (!handler)
        return;
    va_list args;
    va_start(args, format);
    handler->OnErrorV(file, function, line, format, args);
    va_end(args);
    // Asked after the report, so the message has reached the handler before the program halts.
    if (handler->ShouldBreak())
        DebuggerStop();
}

void Error::Report(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    if (!m_handler)
        return;
    va_list args;
    va_start(args, format);
    m_handler->OnErrorV(file, function, line, format, args);
    va_end(args);
}

void Error::Warning(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    if (!m_handler)
        return;
    va_list args;
    va_start(args, format);
    m_handler->OnWarningV(file, function, line, format, args);
    va_end(args);
}

void Error::Message(const char* file, const char* function, uint32_t line, const char* format, ...)
{
    if (!m_handler)
        return;
    va_list args;
    va_start(args, format);
    m_handler->OnMessageV(file, function, line, format, args);
    va_end(args);
}

void Error::DebuggerStop()
{
    s_errorDebuggerStops.fetch_add(1, std::memory_order_relaxed);
    // An unhandled SIGTRAP ends the process by default, hence the check first.
    if (ErrorIsDebuggerAttached())
        std::raise(SIGTRAP);
}

uint32_t Error::GetDebuggerStopCount() { return s_errorDebuggerStops.load(std::memory_order_relaxed); }

namespace detail
{
// The location passed on is this function's own, so a report tells push from pop but not which
// queue or caller was involved.
void ReportQueueMisuse(bool onPush)
{
    if (onPush)
        Error::Assert(__FILE__, "LLQueue::push", __LINE__,
                      "Calling push on the full queue! This is an undefined operation and unexpected things will "
                      "happen.");
    else
        Error::Assert(__FILE__, "LLQueue::pop", __LINE__,
                      "Calling pop on the empty queue! This is an undefined operation and unexpected things will "
                      "happen.");
}
} // namespace detail

} // namespace vexo
