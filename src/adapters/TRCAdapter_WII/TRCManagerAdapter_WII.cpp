/*
 * Runs the console's system messages: disc errors, exits asked by reset or power, save-space
 * checks and the building of message boxes. init starts two threads: one polls the drive and
 * carries a disc error from freeze to restore, the other sleeps until RequestExit records a value,
 * then leaves the program. They share m_fatalError, the recorded exit value and m_NANDAccess,
 * which holds an exit back while someone else has it locked. A shutdown request beats a disc
 * error, which then ends without restoring anything. The checks raise messages by ErrorContext,
 * and internal_buildAndAddMessage makes the box, reading m_u32_customParam for its number.
 */
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCMessageKinds_WII.h"
#include "adapters/TRCAdapter_WII/TRCMessages_WII.h"
#include "core/Log.h"
#include "core/file/WII/DVDFile.h"
#include "core/file/WII/hwFile.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessage_Callback_WaitforPadState.h"
#include "platform/ax/ax.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/nand/nand.h"
#include "platform/os/power.h"
#include "platform/vi/vi.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace QAN
{

// Exit_None means that nothing is asked yet. RequestExit replaces only that value, so the first
// request stands until resetExit.
std::atomic<u32> TRCManagerAdapter_WII::m_exitValue{Exit_None};
// The reset thread sleeps on this queue; RequestExit and stopThread wake it.
os::ThreadQueue TRCManagerAdapter_WII::m_TRCThreadQueue;
void (*TRCManagerAdapter_WII::m_DiscErrorcallback)() = nullptr;

namespace
{
// How often the reset thread looks at its stop request while no exit comes.
constexpr u32 RESET_THREAD_POLL_MS = 50;
// Pause after a disc error before the drive is watched again.
constexpr u32 DISC_RECOVERED_PAUSE_MS = 20;
// The host's watcher of the message's frames, and their count.
TRCManagerAdapter_WII::FrameHook s_trcDiscFrameHook = nullptr;
void* s_trcDiscFrameContext = nullptr;
// Not reset between disc errors, so the hook receives a running total that starts at 1.
u64 s_trcDiscFrames = 0;
// Eight file-system blocks make one block of the console's count.
constexpr f64 CONSOLE_BLOCKS_PER_FS_BLOCK = 0.125;
// Answer bits of the free-space check that mean "too few blocks".
constexpr u32 SPACE_SHORT_HOME = 1;
// An answer with either bit set counts as a lack of blocks: 5 has both, 4 has one. An answer of 2
// has neither and leads to the inode message.
constexpr u32 SPACE_SHORT_SYSTEM = 4;

// The constructor and RequestExit both call this, so whichever comes first prepares the queue
// before it is used. The function-local static makes the initialisation run once even when two
// threads arrive together.
void trcInitQueueOnce()
{
    static const bool s_initialised = [] {
        os::initThreadQueue(TRCManagerAdapter_WII::m_TRCThreadQueue);
        return true;
    }();
    (void)s_initialised;
}

// Null when there is no system adapter or when it is of another class, so callers test the result
// before use.
SystemAdapter_WII* trcSystem() { return dynamic_cast<SystemAdapter_WII*>(Singletons::get()->m_SystemAdapter); }

// The console graphics adapter, when it is the one running.
class GFXDiscErrorScreen : public TRCManagerAdapter_WII::DiscErrorScreen
{
public:
    // Looked up at each call rather than kept, so the screen follows whichever adapter is
    // installed at that moment. Without a console adapter the drawing calls do nothing.
    GFXAdapter_WII* gfx() const { return dynamic_cast<GFXAdapter_WII*>(Singletons::get()->m_GFXAdapter); }
    void lockRendering() override
    {
        if (GFXAdapter_WII* g = gfx())
            g->LockRendering();
    }
    void unlockRendering() override
    {
        if (GFXAdapter_WII* g = gfx())
            g->UnlockRendering();
    }
    void resetGraphics() override
    {
        if (GFXAdapter_WII* g = gfx())
            g->resetGX();
    }
    // Answers the value that runDiscError hands back when the error is over; 0 when there is no
    // console adapter.
    int setScreenProtection(int on) override
    {
        GFXAdapter_WII* g = gfx();
        return g ? g->setScreenProtection(on) : 0;
    }
    void drawMessage(const String8& text) override
    {
        if (GFXAdapter_WII* g = gfx())
            g->DisplayMessageBox(text, 0xFFFFFFFFu);
    }
};

GFXDiscErrorScreen& trcDefaultScreen()
{
    static GFXDiscErrorScreen s_screen;
    return s_screen;
}

// An empty text when the localisation manager does not exist, so a message can still be built
// without it.
String8 trcLocalisedText(u32 textId)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId{textId}, nullptr) : String8();
}

// Appends the Select icon of the given pad type. Without an icon manager the text comes back
// unchanged.
String8 trcWithIcon(const String8& text, u32 padType)
{
    const ContextIconsManager* icons = ContextIconsManager::getptr();
    if (!icons)
        return text;
    std::string joined(text.cStr());
    joined += icons->getIconStr(padType, ContextIconType_Select).cStr();
    return String8(joined.c_str());
}

// The space message names the blocks needed; a single block drops the plural
// endings of the languages that have them.
String8 trcSpaceText(const String8& text, u32 blocks)
{
    std::string out(text.cStr());
    // Only the first marker is replaced, and a text without one keeps its wording.
    const size_t marker = out.find("<X>");
    if (marker != std::string::npos)
        out.replace(marker, 3, std::to_string(blocks));
    // With blocks at 1, "<X> block(s)" ends as "1 block"; with 2 it stays "2 block(s)". Each
    // search starts again from the beginning, which ends because every pass removes one match.
    if (blocks == 1)
        for (const char* plural : {"(s)", "(ken)"})
            for (size_t at = out.find(plural); at != std::string::npos; at = out.find(plural))
                out.erase(at, std::string(plural).size());
    return String8(out.c_str());
}
} // namespace

// Prepares the locks and the queue only; no thread runs before init.
TRCManagerAdapter_WII::TRCManagerAdapter_WII()
{
    os::initMutex(m_NANDAccess);
    os::initMutex(m_discTextLock);
    trcInitQueueOnce();
}

// Harmless after term: stopThread clears each pointer, so a second call finds nothing to stop.
TRCManagerAdapter_WII::~TRCManagerAdapter_WII()
{
    stopThread(m_discErrorThread);
    stopThread(m_resetThread);
}

void TRCManagerAdapter_WII::term()
{
    stopThread(m_discErrorThread);
    stopThread(m_resetThread);
}

void TRCManagerAdapter_WII::fastTerm() { term(); }

// The two threads are created only where the pointer is null, so a second call does not double
// them. After term it starts them again. Without a thread manager the base class is still
// initialised, but nothing watches the drive or the exit value.
void TRCManagerAdapter_WII::init()
{
    TRCManagerAdapter::init();
    nand::setAutoErrorMessaging(true);
    dvd::setAutoFatalMessaging(true);
    ThreadManager* threads = ThreadManager::getptr();
    if (!threads)
    {
        QAN_LOG_ERROR("TRCManagerAdapter_WII: no thread manager; disc errors, power and reset go unhandled");
        return;
    }
    if (!m_discErrorThread)
        m_discErrorThread = threads->createThread(&TRCManagerAdapter_WII::DVDError_Thread, this,
                                                  ThreadSettings::m_settings[eThreadId_TRCManager]);
    if (!m_resetThread)
        m_resetThread = threads->createThread(&TRCManagerAdapter_WII::Reset_Thread, this,
                                              ThreadSettings::m_settings[eThreadId_TRCManager2]);
    if (!m_discErrorThread || !m_resetThread)
        QAN_LOG_ERROR("TRCManagerAdapter_WII: a system-message thread could not start");
}

// The HOME prohibition is a count, so it is touched only when the answer of canDisplayTRCMessages
// changes. Calling disableHomeButton every frame would pile up prohibitions that a single enable
// could not lift.
void TRCManagerAdapter_WII::update(f32 dt)
{
    TRCManagerAdapter::update(dt);
    const int canDisplay = canDisplayTRCMessages();
    if (canDisplay == m_lastCanDisplay)
        return;
    m_lastCanDisplay = canDisplay;
    if (SystemAdapter_WII* system = trcSystem())
        canDisplay ? system->enableHomeButton() : system->disableHomeButton();
}

// Takes the pointer by reference and clears it before anything else, so the member no longer names
// a thread that is being destroyed. A null pointer is accepted.
void TRCManagerAdapter_WII::stopThread(Thread*& thread)
{
    if (!thread)
        return;
    Thread* stopping = thread;
    thread = nullptr;
    // Unlisted first, so the frame's thread check cannot reclaim it once it ends.
    ThreadManager* threads = ThreadManager::getptr();
    if (threads)
        threads->unregisterThread(stopping);
    // The stop flag is set before the wake-up, so a reset thread roused from the queue finds it on
    // its next test. The disc-error thread does not sleep on that queue; it notices the flag after
    // its current timed sleep.
    stopping->requestStop();
    os::wakeupThread(m_TRCThreadQueue);
    if (threads)
        threads->destroyThread(stopping);
    else
        deleteCategory(stopping);
}

// ---------------------------------------------------------------- exit

bool TRCManagerAdapter_WII::RequestExit(ExitValue value)
{
    // The queue must be ready before the wake-up below, even if no adapter has been constructed
    // yet.
    trcInitQueueOnce();
    u32 expected = Exit_None;
    // The exchange succeeds only from Exit_None. If Exit_Restart is recorded, a later
    // Exit_Shutdown gets false and changes nothing; Exit_None itself is refused as a request.
    if (value == Exit_None || !m_exitValue.compare_exchange_strong(expected, value))
        return false;
    os::wakeupThread(m_TRCThreadQueue);
    return true;
}

// Reopens the way for a new request. It does not stop an exit that the reset thread has already
// begun.
void TRCManagerAdapter_WII::resetExit() { m_exitValue = Exit_None; }

// Holds back performExit, and the start of a disc error, until enableRESETandPOWER. Keep it short
// and always pair the two calls, since both system threads wait on this mutex.
void TRCManagerAdapter_WII::disableRESETandPOWER() { os::lockMutex(m_NANDAccess); }

void TRCManagerAdapter_WII::enableRESETandPOWER() { os::unlockMutex(m_NANDAccess); }

u32 TRCManagerAdapter_WII::Reset_Thread(void* adapter)
{
    static_cast<TRCManagerAdapter_WII*>(adapter)->ResetThread();
    return 0;
}

// Runs a single exit and then has no more work. A stop request ends it without leaving the
// program.
void TRCManagerAdapter_WII::ResetThread()
{
    // The request is tested before each sleep and the requester wakes the
    // queue after writing it, so a request is never slept through.
    while (m_exitValue.load() == Exit_None)
    {
        if (Thread::isCurrentThreadStopRequested())
            return;
        // The timeout bounds how long a stop request can go unseen: about 50 ms, even if no
        // wake-up arrives.
        os::sleepThreadTimeout(m_TRCThreadQueue, os::millisecondsToTicks(RESET_THREAD_POLL_MS));
    }
    performExit(getRecordedExit());
}

// The order matters: saves first, then loaders, picture, rumble, sound and graphics, and the
// system call last. Each part is quiet before the process goes.
void TRCManagerAdapter_WII::performExit(ExitValue value)
{
    QAN_LOG_INFO("Leaving the program (exit value %u)", u32(value));
    Singletons& s = *Singletons::get();
    if (s.m_Adapter_Savegame)
        s.m_Adapter_Savegame->onAfterOnlineStoreInit();
    // Taken for good: a write to internal memory under way finishes first,
    // and no other starts.
    disableRESETandPOWER();
    m_currentExitValue = Exit_Restart;
    // Loaders next, so no file is half-read when the process goes.
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->stopAsyncLoad(1);
    if (WorldManager* worlds = WorldManager::getptr())
        worlds->fastStopAsyncLoad();
    // The black setting is pending until the flush, and the flushed values are taken up at the
    // retrace. Waiting for it hides the picture before the rest is torn down.
    vi::setBlack(true);
    vi::flush();
    vi::waitForRetrace();
    if (s.m_InputAdapter)
        s.m_InputAdapter->pauseAllRumble(true);
    // The capture slots go with the remotes: nothing is rated after the press.
    if (s.m_GestureAdapter)
        s.m_GestureAdapter->term();
    if (aulo::AudioCallbackManager* audio = aulo::AudioCallbackManager::singleton())
        audio->CONSOLERESET_disableAudioCallback();
    m_fatalError = 1;
    gx::flush();
    // Waits until the graphics processor has finished the commands flushed above, so it is not
    // left in the middle of a frame.
    gx::drawDone();
    ax::quit();
    TRCAdapterWII_resetCallback();
    // Exit_None and values not named here shut the console down.
    switch (value)
    {
    case Exit_Restart:
        os::restart();
    case Exit_BackToMenu:
        os::returnToMenu();
    case Exit_BackToDataManagement:
        os::returnToDataManagement();
    case Exit_Shutdown:
    case Exit_None:
    default:
        os::shutdownSystem();
    }
}

// Clears the frame callback and the aux callbacks of buses 0, 1 and 2, so the sound library has no
// pointer left into the game's code.
void TRCManagerAdapter_WII::TRCAdapterWII_resetCallback()
{
    ax::setFrameCallback(nullptr);
    for (u32 bus = 0; bus < 3; ++bus)
        ax::setAuxCallback(bus, nullptr, nullptr);
}

// ---------------------------------------------------------------- disc errors

u32 TRCManagerAdapter_WII::DVDError_Thread(void* adapter)
{
    static_cast<TRCManagerAdapter_WII*>(adapter)->DVDErrorThread();
    return 0;
}

// Decides only whether an error begins. Once runDiscError is on screen it stays until the drive is
// idle, so Busy there shows the reading text instead of ending the message.
bool TRCManagerAdapter_WII::isDiscErrorStatus(s32 status)
{
    switch (status)
    {
    case dvd::Status_Fatal:
    case dvd::Status_NoDisc:
    case dvd::Status_WrongDisc:
    case dvd::Status_MotorStopped:
    case dvd::Status_Pausing:
    case dvd::Status_Retry:
    case dvd::Status_MotorStoppedNeedsInput:
        return true;
    case dvd::Status_Busy:
    case dvd::Status_Waiting:
        // A read pending far too long is a drive in trouble too.
        return DVDFile::m_BigWait.load() != 0;
    default:
        return false;
    }
}

// Polls every DISC_POLL_MS while all is well. runDiscError handles one whole error on this thread,
// so the next poll comes only after everything is restored.
void TRCManagerAdapter_WII::DVDErrorThread()
{
    while (!Thread::isCurrentThreadStopRequested())
    {
        // The HOME menu owns the screen: an error waits until it closes.
        const SystemAdapter_WII* system = trcSystem();
        if ((system && system->isInHomeMenu()) || !isDiscErrorStatus(dvd::getDriveStatus()))
        {
            os::sleepMilliseconds(DISC_POLL_MS);
            continue;
        }
        // False means a shutdown or a stop request: the thread ends, and the drive is no longer
        // watched.
        if (!runDiscError())
            return;
    }
}

// Answers true when the thread should go on watching. Every state changed in the freeze is
// remembered here in locals, so the restore puts back only what this error changed.
bool TRCManagerAdapter_WII::runDiscError()
{
    DiscErrorScreen& screen = m_discErrorScreen ? *m_discErrorScreen : trcDefaultScreen();
    Singletons& s = *Singletons::get();
    SystemAdapter_WII* system = trcSystem();

    // Freeze, in this order.
    os::lockMutex(m_NANDAccess);
    // Taken and released at once: the lock is only a way to wait for a write to internal memory
    // under way, and keeping it would block an exit during the message.
    os::unlockMutex(m_NANDAccess);
    {
        os::lockMutex(m_discTextLock);
        // The text of an earlier error must not show, because pickDiscErrorText leaves the text
        // alone for some states, such as Pausing.
        m_discErrorText = String8();
        os::unlockMutex(m_discTextLock);
    }
    // From here this thread owns the graphics, so the reset and the drawing below cannot mix with
    // a frame of the game.
    screen.lockRendering();
    screen.resetGraphics();
    m_fatalError = 1;
    const int previousProtection = screen.setScreenProtection(1);
    if (s.m_InputAdapter)
        s.m_InputAdapter->pauseAllRumble(true);
    // Paired with the enable below, so a prohibition held by someone else
    // (a shop purchase, say) outlives the disc error.
    // The strap's time stands still while the message shows.
    if (system)
        system->pauseSplashScreen();
    const bool homeDisabled = system && system->disableHomeButton();
    // Marks the scores that were playing. One that was already paused stays false and is not
    // started by the restore.
    bool scorePaused[MusicScoreType_Count] = {};
    Conductor* conductor = Conductor::getptr();
    for (u32 type = 0; conductor && type < MusicScoreType_Count; ++type)
    {
        if (conductor->isPlaying(MusicScoreType(type)))
        {
            conductor->pause(MusicScoreType(type));
            scorePaused[type] = true;
        }
    }
    // The main loop pauses the game on its own thread: it keeps turning
    // (without updating the game) while the message shows.
    postGamePause(true);
    aulo::AudioCallbackManager* audio = aulo::AudioCallbackManager::singleton();
    if (audio)
        audio->DVDERROR_pauseAllSounds();
    // The game clock stands still from here to timerStart, so the time spent on the message does
    // not count as game time.
    if (system)
        system->timerStop();
    // The message needs a visible picture, but during a shutdown the screen must stay as
    // performExit sets it.
    if (!IsShutdownRequested())
    {
        vi::setBlack(false);
        vi::flush();
    }

    // Show the message until the drive is well again.
    for (s32 status = dvd::getDriveStatus(); status != dvd::Status_Idle; )
    {
        // The status may have turned idle since the poll that brought us here; the loop is then
        // skipped and the restore follows directly.
        pickDiscErrorText(status);
        screen.drawMessage(getDiscErrorText());
        if (s_trcDiscFrameHook)
            s_trcDiscFrameHook(++s_trcDiscFrames, s_trcDiscFrameContext);
        // The game's loop is frozen and steps no clock: on a fixed-step
        // clock each frame of the message is one retrace of console time,
        // so the reading dots and a drive due to recover move on.
        if (os::getClockMode() == os::ClockMode_FixedStep)
            os::advanceClock(vi::getRetracePeriod());
        status = dvd::getDriveStatus();
        os::sleepMilliseconds(DISC_ERROR_FRAME_MS);
        if (IsShutdownRequested())
        {
            // The reset thread takes over from a frozen game: nothing is restored.
            screen.unlockRendering();
            // The clock, sounds, scores and HOME prohibition stay as they are and m_fatalError
            // stays set. Only rendering is released, so that the exit is not held up by a lock of
            // this thread.
            return false;
        }
        // Unlike a shutdown, a stop request goes through the restore, because the game may live on
        // after this thread.
        if (Thread::isCurrentThreadStopRequested())
            break;
        os::yieldThread();
    }

    // Restore, in the reverse order.
    if (system)
        system->timerStart();
    if (m_DiscErrorcallback)
        m_DiscErrorcallback();
    // Left set, it would make a merely busy drive count as an error at the next poll and bring the
    // message straight back.
    DVDFile::m_BigWait = 0;
    if (system)
        system->unpauseSplashScreen();
    // homeDisabled is true only if system exists and accepted the prohibition, so this call needs
    // no further test and lifts exactly one.
    if (homeDisabled)
        system->enableHomeButton();
    postGamePause(false);
    if (audio)
        audio->DVDERROR_resumeAllSounds();
    for (u32 type = 0; conductor && type < MusicScoreType_Count; ++type)
        if (scorePaused[type])
            conductor->resume(MusicScoreType(type));
    if (s.m_InputAdapter)
        s.m_InputAdapter->pauseAllRumble(false);
    // The message changed the graphics state; it is reset while rendering is still locked, before
    // the game draws again.
    screen.resetGraphics();
    screen.unlockRendering();
    screen.setScreenProtection(previousProtection);
    // Cleared last: once no error runs, whoever set the screen may take it away.
    m_fatalError = 0;
    os::sleepMilliseconds(DISC_RECOVERED_PAUSE_MS);
    return !Thread::isCurrentThreadStopRequested();
}

// Maps a drive state to its text in the current language. The text is built first, and the lock is
// held only for the assignment.
void TRCManagerAdapter_WII::pickDiscErrorText(s32 status)
{
    const u32 language = TRCMessages_WII::getLanguageIndex();
    String8 text;
    switch (status)
    {
    case dvd::Status_Fatal:
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdFatal[language], nullptr, language);
        break;
    case dvd::Status_Idle:
    case dvd::Status_Busy:
    {
        const s64 now = os::getTime();
        // The first call only starts the timing, so the first set of dots lasts a full step too.
        if (!m_dotsStarted)
        {
            m_dotsStarted = true;
            m_lastDotsTime = now;
        }
        else if (now - m_lastDotsTime > os::millisecondsToTicks(READING_DOTS_STEP_MS))
        {
            // Runs 0, 1, 2, 3 and back to 0: (3 + 1) % 4 is 0. At most one step is taken per call,
            // however much time has passed.
            m_readingDots = (m_readingDots + 1) % 4;
            m_lastDotsTime = now;
        }
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdReadingDisc[language],
                                       TRCMessages_WII::ms_szReadingDots[m_readingDots], language);
        break;
    }
    case dvd::Status_NoDisc:
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdNoDisc[language], TRCMessages_WII::PRODUCT_TITLE,
                                       language);
        break;
    case dvd::Status_WrongDisc:
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdWrongDisc[language],
                                       TRCMessages_WII::PRODUCT_TITLE, language);
        break;
    case dvd::Status_MotorStopped:
    case dvd::Status_MotorStoppedNeedsInput:
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdMotorOff[language], nullptr, language);
        break;
    case dvd::Status_Retry:
        text = TRCMessages_WII::format(TRCMessages_WII::ms_szDvdRetry[language], nullptr, language);
        break;
    default:
        // Other states keep what is on screen.
        return;
    }
    os::lockMutex(m_discTextLock);
    m_discErrorText = text;
    os::unlockMutex(m_discTextLock);
}

// Copies under the lock because the disc-error thread may replace the text while another thread
// asks for it.
String8 TRCManagerAdapter_WII::getDiscErrorText() const
{
    os::lockMutex(m_discTextLock);
    String8 text = m_discErrorText;
    os::unlockMutex(m_discTextLock);
    return text;
}

// The pointer is kept, not owned: the screen must outlive its use here. Null brings back the
// console graphics adapter.
void TRCManagerAdapter_WII::setDiscErrorScreen(DiscErrorScreen* screen) { m_discErrorScreen = screen; }

// The hook is called on the disc-error thread, once for each frame of the message, after the text
// is drawn.
void TRCManagerAdapter_WII::setDiscErrorFrameHook(FrameHook hook, void* context)
{
    s_trcDiscFrameHook = hook;
    s_trcDiscFrameContext = context;
}

// ---------------------------------------------------------------- checks

int TRCManagerAdapter_WII::checkSpaceDisk(ErrorContext context, u32 blocks, u32 inodes)
{
    // 1 lets the caller carry on, and is also the answer before initialisation. 0 means that the
    // check failed, with a message raised only for Sav_CheckSpace.
    if (!isInitialised())
        return 1;
    u32 answer = 0;
    if (hwFile::checkAvailableSpace(blocks, inodes, &answer))
        return 1;
    if (context == Sav_CheckSpace)
    {
        if (answer & (SPACE_SHORT_HOME | SPACE_SHORT_SYSTEM))
        {
            // Rounded up so the player is never asked for too little: 8 file-system blocks give 1,
            // 9 give 1.125 and so 2. Set before addMessage, because the box takes the number from
            // here.
            m_u32_customParam = u32(std::ceil(f64(blocks) * CONSOLE_BLOCKS_PER_FS_BLOCK));
            addMessage(Sav_NoEnoughSpace);
        }
        else
            addMessage(Sav_NoEnoughInode);
    }
    return 0;
}

// Changes only the state of the drive. The message itself comes from the disc-error thread, which
// finds the state at its next poll.
void TRCManagerAdapter_WII::raiseFatalDiscError()
{
    dvd::setDriveCondition(dvd::Status_Fatal);
}

// Answers 1 when the caller may go on and 0 when the operation failed; result may be rewritten on
// the way. It can block, so it does not suit a thread that the disc error or its recovery depends
// on.
int TRCManagerAdapter_WII::checkIOError(ErrorContext context, int& result)
{
    if (!isInitialised())
        return 1;
    // Kept apart from result, so the value handed to the caller and the one tested for validity
    // can differ.
    int judged = result;
    const bool ioError = m_ioError.load() != IOErr_None;
    switch (context)
    {
    case Sav_ReadFiles:
        // The file system's damaged-data results: offer to rebuild the saves.
        if (result == -5 || result == -15)
        {
            addMessage(Sav_ReadFiles);
            return 1;
        }
        break;
    case IO_OpeningFile:
        // An open is never an I/O error of its own.
        if (ioError)
            result = -1;
        else
            judged = 0;
        break;
    case IO_ReadingFile:
        if (ioError)
            judged = result = -1;
        break;
    case IO_DescriptingFile:
        if (ioError)
            judged = result = 0;
        break;
    default:
        break;
    }
    if (IOResIsValid(judged))
        return 1;
    // The caller waits out the drive and any disc error before it hears of
    // the failure.
    for (s32 status = dvd::getDriveStatus(); status != dvd::Status_Idle && status != dvd::Status_Busy &&
                                             !IsShutdownRequested();
         status = dvd::getDriveStatus())
        os::sleepMilliseconds(DISC_ERROR_FRAME_MS);
    // Waits also for the message to be gone, as the drive can be idle before the game is restored.
    // A shutdown request ends both waits, since the restore never comes then.
    while (isAFatalErrorRunning() && !IsShutdownRequested())
        os::sleepMilliseconds(DISC_ERROR_FRAME_MS);
    return 0;
}

// ---------------------------------------------------------------- messages

String8 TRCManagerAdapter_WII::buildText(u32 textId, EContextIconType icon, u32 controllerId) const
{
    // The icon depends on the pad the given controller holds, so the same text may show different
    // buttons for two players. With no icon asked for, or no icon manager, the plain text is
    // returned.
    const String8 text = trcLocalisedText(textId);
    if (icon == ContextIconType_Invalid)
        return text;
    const InputAdapter* input = Singletons::get()->m_InputAdapter;
    const ContextIconsManager* icons = ContextIconsManager::getptr();
    if (!icons)
        return text;
    const u32 padType = input ? u32(input->getPadType(controllerId)) : u32(Pad_Invalid);
    std::string joined(text.cStr());
    joined += icons->getIconStr(padType, icon).cStr();
    return String8(joined.c_str());
}

// The exact codes are tested before the ranges, and that order counts: 20110 lies within 20102 to
// 20999 but has its own text, 7278, while 20105 gets 7276. A code that matches nothing gets 7219.
u32 TRCManagerAdapter_WII::networkErrorTextId(u32 code)
{
    switch (code)
    {
    case 20100:
        return 7247;
    case 20101:
        return 7277;
    case 20110:
        return 7278;
    case 29000:
        return 7249;
    case 29001:
        return 7248;
    case 80430:
    case 80432:
        return 7218;
    case 80431:
        return 7231;
    default:
        break;
    }
    if (code >= 20102 && code <= 20999)
        return 7276;
    if (code >= 23000 && code <= 23999)
        return 7277;
    if (code >= 50000 && code <= 59999)
        return 7247;
    return 7219;
}

TRCMessage_Base* TRCManagerAdapter_WII::internal_buildAndAddMessage(ErrorContext context)
{
    const u32 main = getMainIndexPlayerControllerId();
    // Its meaning depends on the context: a controller for the pad messages, a number of blocks
    // for Sav_NoEnoughSpace, an error code for Net_SystemError. It must be set before the message
    // is built.
    const u32 param = m_u32_customParam;
    const String8 none;
    // For messages described entirely by their localisation entry, which is looked up by context.
    auto entryBox = [&](TRCMessage_Base* box) {
        box->buildFromLocalisationDetail(getTRCLocalisationDetail(context), main);
        return box;
    };
    // Only the controller whose extension changed may answer this box. Duplicates are allowed
    // because two controllers can change at the same time.
    auto extensionBox = [&](const char* page, u32 messageId, PadType padType) -> TRCMessage_Base* {
        TRCMessage_ExtensionChange* box = new (MemoryId::mId_TRC) TRCMessage_ExtensionChange(StringID(page), context);
        box->forceTexts(none, trcLocalisedText(messageId));
        box->m_button = trcWithIcon(trcLocalisedText(4092), u32(padType));
        box->setActivePlayer(param);
        box->setAllowedPlayer(param);
        // The duplicate rule tells one controller's box from another's.
        box->m_playerControllerId = param;
        box->setForceOverPauseMenu();
        box->setCanBeDupplicated(true);
        box->setDisplayPriority(High);
        return box;
    };
    // Left and right are text ids. Only the main player may answer, whichever controller caused
    // the message.
    auto twoButtons = [&](TRCMessage_TwoButton* box, const String8& message, u32 left, u32 right) {
        box->forceTexts(none, message);
        box->setLeftButton(trcLocalisedText(left));
        box->setRightButton(trcLocalisedText(right));
        box->setAllowedPlayer(main);
        return box;
    };

    switch (context)
    {
    case Pad_DisconnectingDuringGameplay:
    {
        TRCMessage_PadDeconnection* box = new (MemoryId::mId_TRC) TRCMessage_PadDeconnection(
            new (MemoryId::mId_TRC)
                TRCMessage_Callback_WaitforPadState(param, TRCMessage_Callback_WaitforPadState::connected),
            context);
        box->forceTexts(none, trcLocalisedText(4046));
        // The extra button text is given only when the lost controller is not the main one.
        if (param != main)
            box->m_button = trcLocalisedText(4164);
        box->setForceOverPauseMenu();
        box->setDisplayPriority(High);
        box->setActivePlayer(param);
        box->m_playerControllerId = param;
        return box;
    }
    case Pad_ExtensionNunchukDetected:
        return extensionBox("trcmessage_nunchuk_wii", 4048, Pad_WiiNunchuk);
    case Pad_NoExtensionDetected:
        return extensionBox("trcmessage_sideway_wii", 4050, Pad_WiiSideWay);
    case Pad_ExtensionClassicDetected:
        return extensionBox("trcmessage_classic_WII", 4049, Pad_WiiClassic);
    case Sav_NoEnoughSpace:
        return twoButtons(new (MemoryId::mId_TRC) TRCMessage_NoEnoughSpaceOrInode_WII(context),
                          trcSpaceText(trcLocalisedText(7253), param), 7254, 7255);
    case Sav_NoEnoughInode:
        return twoButtons(new (MemoryId::mId_TRC) TRCMessage_NoEnoughSpaceOrInode_WII(context),
                          trcLocalisedText(7256), 7254, 7255);
    case Sav_ReadFiles:
        return twoButtons(new (MemoryId::mId_TRC) TRCMessage_CorruptedSave_WII(context), trcLocalisedText(7259),
                          7261, 7260);
    // Shares the text and left button of Sav_ReadFiles; only the right button differs, 7254 in
    // place of 7260.
    case Sav_InitCreatingFiles:
    case Sav_InitCreatingBanner:
        return twoButtons(new (MemoryId::mId_TRC) TRCMessage_CorruptedSave_WII(context), trcLocalisedText(7259),
                          7261, 7254);
    case Sav_AskForDelete:
        return twoButtons(new (MemoryId::mId_TRC) TRCMessage_TwoButton(context, 0), trcLocalisedText(4087), 4064,
                          4142);
    case Sav_ErrorDuringLoad:
    {
        TRCMessage_OneButton* box = new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
        box->forceTexts(none, trcLocalisedText(4161));
        box->m_button = buildText(4064, ContextIconType_Select, main);
        return box;
    }
    case GVX_RVLDWC_MESSAGE_0003:
        return entryBox(new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0));
    case SHO_ArchiveWaitNoButton:
        return entryBox(new (MemoryId::mId_TRC) TRCMessage_NoButtonCallback(nullptr, context, 0));
    case SHO_ArchiveConfirmDeleteNAND:
    case SHO_ArchiveConfirmDeleteSD:
    case SHO_ArchiveConfirmCancel:
    case SHO_DownloadConfirmCancel:
        return entryBox(new (MemoryId::mId_TRC) TRCMessage_TwoButton(context, 0));
    case MIC_FatalError:
    case MIC_TimeoutError:
    {
        // Set after the entry is applied, so the pause holds whatever the entry says.
        TRCMessage_Base* box = entryBox(new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0));
        box->setNeedPause(true);
        return box;
    }
    case Net_SystemError:
    {
        TRCMessage_OneButton* box = new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
        char message[1024];
        // The explanation, a blank line, then the label and the code itself, for example "label:
        // 20105". Text beyond 1023 characters is cut, and the buffer still ends with its
        // terminator.
        std::snprintf(message, sizeof(message), "%s\n\n%s: %d", trcLocalisedText(networkErrorTextId(param)).cStr(),
                      trcLocalisedText(7312).cStr(), s32(param));
        box->forceTexts(none, String8(message));
        box->m_button = buildText(6968, ContextIconType_Select, main);
        return box;
    }
    default:
        break;
    }
    // Reached only by contexts the switch did not handle, so its cases take precedence over these
    // ranges. The ranges follow the order of the ErrorContext values: one inserted inside a range
    // becomes a one-button box.
    if ((context >= SHO_EnterErrorOneButton && context <= SHO_RVLEC_MESSAGE_0006) ||
        (context >= SHO_ArchiveRemovedSDCard && context <= SHO_RVLCNTSD_MESSAGE_0003) ||
        (context >= SHO_DownloadAfterCancel && context <= SHO_RVLCNTSD_MESSAGE_0011_Custom))
        return entryBox(new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0));
    // Starts null and is returned as the common helper leaves it, so a caller must be ready for no
    // box.
    TRCMessage_Base* box = nullptr;
    internal_buildAndAddMessage_commonHelper(context, String8(), box, getTRCLocalisationDetail(context));
    return box;
}

} // namespace QAN
