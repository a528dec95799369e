#include "platform/os/power.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace os
{

namespace
{
std::atomic<PowerCallback> s_power{nullptr};
std::atomic<ResetCallback> s_reset{nullptr};
std::atomic<ExitHook> s_exitHook{nullptr};

// Set by the signal handler, consumed by pollButtons, which both the watcher
// thread and the main loop call: a lock-free atomic is safe in a signal
// handler, and the exchange hands each press to one of them only.
std::atomic<int> s_signalPress{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler's flag must be lock-free");

std::mutex s_watcherLock;
std::thread s_watcher;
std::atomic<bool> s_watcherStop{false};
struct sigaction s_previousInt;
struct sigaction s_previousTerm;
bool s_handlersInstalled = false;

void onSignal(int)
{
    s_signalPress.store(1);
}

[[noreturn]] void endProcess(ExitKind kind)
{
    int status = exitStatus(kind);
    if (ExitHook hook = s_exitHook.load())
    {
        if (!hook(kind))
            status = EXIT_HOOK_FAILED;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Like the console's calls, nothing after this runs: no static
    // destructors race with threads that are still alive.
    ::_exit(status);
}
} // namespace

PowerCallback setPowerCallback(PowerCallback callback)
{
    return s_power.exchange(callback);
}

ResetCallback setResetCallback(ResetCallback callback)
{
    return s_reset.exchange(callback);
}

void pressPowerButton()
{
    if (PowerCallback callback = s_power.load())
        callback();
    else
        shutdownSystem();
}

void pressResetButton()
{
    if (ResetCallback callback = s_reset.load())
        callback();
    else
        restart();
}

void requestPowerPressFromSignal()
{
    s_signalPress.store(1);
}

void pollButtons()
{
    if (s_signalPress.exchange(0) != 0)
        pressPowerButton();
}

bool startButtonWatcher()
{
    std::lock_guard<std::mutex> lock(s_watcherLock);
    if (s_watcher.joinable())
        return true;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s_previousInt);
    sigaction(SIGTERM, &action, &s_previousTerm);
    s_handlersInstalled = true;
    s_watcherStop = false;
    s_watcher = std::thread([] {
        while (!s_watcherStop.load())
        {
            pollButtons();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    return s_watcher.joinable();
}

void stopButtonWatcher()
{
    std::lock_guard<std::mutex> lock(s_watcherLock);
    if (s_watcher.joinable())
    {
        s_watcherStop = true;
        s_watcher.join();
    }
    if (s_handlersInstalled)
    {
        sigaction(SIGINT, &s_previousInt, nullptr);
        sigaction(SIGTERM, &s_previousTerm, nullptr);
        s_handlersInstalled = false;
    }
}

ExitHook setExitHook(ExitHook hook)
{
    return s_exitHook.exchange(hook);
}

int exitStatus(ExitKind)
{
    return 0;
}

void shutdownSystem()
{
    endProcess(ExitKind_Shutdown);
}

void restart()
{
    endProcess(ExitKind_Restart);
}

void returnToMenu()
{
    endProcess(ExitKind_ReturnToMenu);
}

void returnToDataManagement()
{
    endProcess(ExitKind_DataManagement);
}

} // namespace os
