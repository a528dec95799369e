#pragma once

#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/managers/ContextIconsManager.h"
#include "platform/os/os.h"

#include <atomic>

namespace QAN
{

class Thread;

// The console's system-message adapter: the look of each console message
// (kind of box, texts, buttons, priorities), the save adapter's free-space
// and damaged-data checks, and two threads. "TRCManager" watches the disc
// drive and, while it reports an error, freezes the game and paints the
// standard disc message itself. "TRCManager2" sleeps until power, reset or
// a menu choice records an exit, then stops loading, blanks the screen,
// stops input and audio and ends the program as asked. m_NANDAccess, held
// by the save adapter around each internal-memory write, keeps both from
// cutting a write in half.
class TRCManagerAdapter_WII : public TRCManagerAdapter
{
public:
    // Where the disc-error thread draws: the console graphics adapter by
    // default; tests watch it.
    class DiscErrorScreen
    {
    public:
        virtual ~DiscErrorScreen() = default;
        virtual void lockRendering() = 0;
        virtual void unlockRendering() = 0;
        virtual void resetGraphics() = 0;
        // Answers the previous setting.
        virtual int setScreenProtection(int on) = 0;
        // One whole frame showing `text` (UTF-8).
        virtual void drawMessage(const String8& text) = 0;
    };

    // How often the disc-error thread looks at the drive while it is well.
    static constexpr u32 DISC_POLL_MS = 50;
    // How often the message is repainted while the drive is in error.
    static constexpr u32 DISC_ERROR_FRAME_MS = 10;
    // The reading dots move on after this much console time.
    static constexpr u32 READING_DOTS_STEP_MS = 300;

    TRCManagerAdapter_WII();
    ~TRCManagerAdapter_WII() override;

    // Starts the disc-error thread ("TRCManager") and the reset thread
    // ("TRCManager2").
    void init() override;
    // Stops and joins both threads: at exit they go before the system
    // adapter they poll and the managers they touch are freed.
    void term() override;
    void fastTerm() override;
    // The base update, then the HOME button follows whether the flow lets
    // system messages show.
    void update(f32 dt) override;
    TRCMessage_Base* internal_buildAndAddMessage(ErrorContext context) override;
    void enableRESETandPOWER() override;
    void disableRESETandPOWER() override;
    int checkSpaceDisk(ErrorContext context, u32 blocks, u32 inodes) override;
    int checkIOError(ErrorContext context, int& result) override;
    // The drive is put in its fatal state: the disc-error thread then shows
    // the fatal message and holds the game, as for a drive that failed.
    void raiseFatalDiscError() override;

    static int IOResIsValid(int result) { return result == 0 || result == 1 ? 1 : 0; }
    static int IsShutdownRequested() { return m_exitValue.load() != Exit_None ? 1 : 0; }
    // Records `value` when no exit is recorded yet and wakes the reset
    // thread; answers whether this call recorded it. Safe from any thread.
    static bool RequestExit(ExitValue value);
    static ExitValue getRecordedExit() { return ExitValue(m_exitValue.load()); }
    // Forgets the recorded exit (tests, and a restart of the framework in
    // one process).
    static void resetExit();

    // The localised text of an id, followed (unless `icon` is the invalid
    // type) by the icon string of the controller's pad type.
    String8 buildText(u32 textId, EContextIconType icon, u32 controllerId) const;
    // The text of a console network error code.
    static u32 networkErrorTextId(u32 code);

    // Null restores the graphics adapter; the adapter does not own it.
    void setDiscErrorScreen(DiscErrorScreen* screen);
    // Called on the disc-error thread after each frame of the message with
    // the count of such frames so far (host output: frame files, a frame
    // budget). Set before init.
    using FrameHook = void (*)(u64 frame, void* context);
    static void setDiscErrorFrameHook(FrameHook hook, void* context);
    bool isDiscErrorThreadRunning() const { return m_discErrorThread != nullptr; }
    bool isResetThreadRunning() const { return m_resetThread != nullptr; }
    // The text the disc-error screen shows now (UTF-8).
    String8 getDiscErrorText() const;

    static std::atomic<u32> m_exitValue;
    static os::ThreadQueue m_TRCThreadQueue;
    // Called when a disc error has ended; the game sets it.
    static void (*m_DiscErrorcallback)();

    os::Mutex m_NANDAccess;

    static u32 DVDError_Thread(void* adapter);
    static u32 Reset_Thread(void* adapter);

protected:
    void DVDErrorThread();
    void ResetThread();
    // Removes the audio library's frame and aux-bus callbacks.
    static void TRCAdapterWII_resetCallback();

private:
    // True when the drive status (with the long-wait flag) is an error.
    static bool isDiscErrorStatus(s32 status);
    // One disc error from freeze to restore; false when an exit ended it.
    bool runDiscError();
    void pickDiscErrorText(s32 status);
    void performExit(ExitValue value);
    void stopThread(Thread*& thread);

    Thread* m_discErrorThread = nullptr;
    Thread* m_resetThread = nullptr;
    DiscErrorScreen* m_discErrorScreen = nullptr;
    mutable os::Mutex m_discTextLock;
    String8 m_discErrorText;
    u32 m_readingDots = 0;
    s64 m_lastDotsTime = 0;
    bool m_dotsStarted = false;
    int m_lastCanDisplay = 1;
};

} // namespace QAN
