#pragma once

#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "platform/os/os.h"

#include <atomic>

namespace QAN
{

class Thread;

// The console's system-message adapter: the part that ends the program. The
// power and reset callbacks record an exit value (the first one wins) and
// wake the reset thread, which stops the loaders and then shuts down,
// restarts or returns to the console menu; those calls do not return.
class TRCManagerAdapter_WII : public TRCManagerAdapter
{
public:
    TRCManagerAdapter_WII() = default;
    ~TRCManagerAdapter_WII() override;

    // Starts the reset thread ("TRCManager2").
    void init() override;

    // Records `value` when no exit is recorded yet and wakes the reset
    // thread; answers whether this call recorded it. Safe from any thread.
    static bool requestExit(ExitValue value);
    static ExitValue getRecordedExit() { return ExitValue(m_exitValue.load()); }
    // Forgets the recorded exit (tests, and a restart of the framework in
    // one process).
    static void resetExit();

    bool isResetThreadRunning() const { return m_resetThread != nullptr; }

    static std::atomic<u32> m_exitValue;
    static os::ThreadQueue m_TRCThreadQueue;

private:
    static u32 resetThreadMain(void* argument);
    // What the reset thread does once an exit is recorded.
    void performExit(ExitValue value);
    void stopResetThread();

    Thread* m_resetThread = nullptr;
};

} // namespace QAN
