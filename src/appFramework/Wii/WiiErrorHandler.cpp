#include "appFramework/Wii/WiiErrorHandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace QAN
{

namespace
{
// Data access, instruction access, alignment, memory protection and program
// errors of the console map to these host signals.
const int s_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void writeText(const char* text)
{
    ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

std::atomic<void (*)()> s_lastWords{nullptr};

void onCpuError(int signal, siginfo_t* info, void* context)
{
    WiiFreezeErrorHandler(signal, context, 0, info ? info->si_addr : nullptr);
}
} // namespace

void Wii_InstallRetailErrorHandler()
{
    // The first backtrace() loads the unwinder and allocates; done here, the
    // one in the handler neither allocates nor can hang on an error raised
    // inside malloc.
    void* warmUp[1];
    (void)backtrace(warmUp, 1);
    for (int signal : s_signals)
    {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0)
            continue;
        if (current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_sigaction = onCpuError;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void Wii_SetFatalErrorLastWords(void (*lastWords)()) { s_lastWords.store(lastWords); }

void WiiFreezeErrorHandler(int error, const void*, unsigned long, const void* dar)
{
    // Only async-signal-safe calls from here on.
    char line[128];
    const char* name = error == SIGSEGV ? "data access" : error == SIGBUS ? "alignment" : error == SIGILL ? "program" : "floating point";
    writeText("qk: CPU error (");
    writeText(name);
    writeText(")");
    if (dar)
    {
        static const char digits[] = "0123456789abcdef";
        unsigned long long address = reinterpret_cast<unsigned long long>(dar);
        char* p = line + sizeof(line) - 1;
        *p = 0;
        do
        {
            *--p = digits[address & 0xF];
            address >>= 4;
        } while (address && p > line + 3);
        *--p = 'x';
        *--p = '0';
        writeText(" at ");
        writeText(p);
    }
    writeText("\nBacktrace:\n");
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    if (void (*lastWords)() = s_lastWords.load())
        lastWords();
    _exit(128 + error);
}

} // namespace QAN
