#pragma once

// Host stand-in for the console's power and reset buttons and for the OS calls
// that end the program (shut down, restart, return to the system menu).
//
// On the host the buttons are pressed by the program itself: SIGINT, SIGTERM
// or the end of a fixed frame count press power. The callbacks run on the
// thread that presses, like the console's callback context: keep them short.

#include "core/Types.h"

namespace os
{

using PowerCallback = void (*)();
using ResetCallback = void (*)();

// Installs the callback (null removes it) and answers the previous one.
PowerCallback setPowerCallback(PowerCallback callback);
ResetCallback setResetCallback(ResetCallback callback);

// Runs the installed callback. Without one the console does what the button
// does by default: power shuts down, reset restarts (neither returns).
void pressPowerButton();
void pressResetButton();

// Async-signal-safe: only marks the press. The next pollButtons() (or the
// watcher thread started by startButtonWatcher) runs the callback.
void requestPowerPressFromSignal();
// Runs the callback of a press marked from a signal, once per mark.
void pollButtons();

// Installs SIGINT and SIGTERM handlers that press power, and starts a small
// host thread that turns those presses into callbacks within ~10 ms. False
// when the thread could not start. stopButtonWatcher ends the thread and
// restores the previous handlers.
bool startButtonWatcher();
void stopButtonWatcher();

// How the program ends. The console's calls do not return; on the host they
// run the exit hook, flush the standard streams and end the process at once
// with the status the host gives each kind (0 for all of them: every one is
// an orderly way out), unless the hook reported a failure.
enum ExitKind : u32
{
    ExitKind_Shutdown = 0,
    ExitKind_Restart = 1,
    ExitKind_ReturnToMenu = 2,
    ExitKind_DataManagement = 3,
};
// Answers false when something the program must leave behind could not be
// finished (a recording, say); the process then ends with EXIT_HOOK_FAILED.
using ExitHook = bool (*)(ExitKind kind);
inline constexpr int EXIT_HOOK_FAILED = 1;
// Called just before the process ends (null removes it); answers the previous.
ExitHook setExitHook(ExitHook hook);
[[noreturn]] void shutdownSystem();
[[noreturn]] void restart();
[[noreturn]] void returnToMenu();
[[noreturn]] void returnToDataManagement();
// The exit status the host process ends with for a kind.
int exitStatus(ExitKind kind);

} // namespace os
