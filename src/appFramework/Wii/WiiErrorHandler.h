#pragma once

namespace QAN
{

// The retail CPU-error policy. The console froze on a CPU error with the last
// picture on screen; the host instead writes a crash report with a backtrace
// to stderr and ends the process with a non-zero status. Signals that a
// sanitizer already handles are left to it (its report is the better one).
void Wii_InstallRetailErrorHandler();
// Last words of the report: run after it, before the process ends, from the
// signal handler, so only async-signal-safe calls (null removes them).
void Wii_SetFatalErrorLastWords(void (*lastWords)());
// Writes the report for the error and ends the process; never returns.
[[noreturn]] void WiiFreezeErrorHandler(int error, const void* context, unsigned long dsisr, const void* dar);

} // namespace QAN
