#pragma once

// Host stand-in for the console's operating-system library: time in console
// ticks, recursive mutexes, condition variables, thread queues, threads with a
// start gate, thread-specific pointers, alarms, message queues and the cache
// calls. Backed by pthreads and the monotonic clock.

#include "core/Types.h"

#include <pthread.h>

#include <atomic>
#include <memory>

namespace os
{

// ---------------------------------------------------------------- time
// One tick is four cycles of the console's bus clock.
inline constexpr u32 BUS_CLOCK = 243000000u;
inline constexpr u32 TIMER_CLOCK = BUS_CLOCK / 4;

using Tick = s64;

inline constexpr Tick secondsToTicks(s64 s) { return s * TIMER_CLOCK; }
inline constexpr Tick millisecondsToTicks(s64 ms) { return ms * (TIMER_CLOCK / 1000); }
inline constexpr Tick microsecondsToTicks(s64 us) { return us * (TIMER_CLOCK / 125000) / 8; }
inline constexpr Tick nanosecondsToTicks(s64 ns) { return ns * (TIMER_CLOCK / 125000) / 8000; }
inline constexpr s64 ticksToMilliseconds(Tick t) { return t / (TIMER_CLOCK / 1000); }
inline constexpr s64 ticksToMicroseconds(Tick t) { return t * 8 / (TIMER_CLOCK / 125000); }
inline constexpr f64 ticksToSeconds(Tick t) { return static_cast<f64>(t) / TIMER_CLOCK; }

// Every time-out and sleep below is capped at a century, so a huge value
// (e.g. the largest Tick) is a safe "forever".

// The console clock has two back ends. Real time (the default) follows the
// host's monotonic clock. Fixed step is a virtual clock that only moves when
// the frame loop advances it by one frame time per pass, so a run with the
// same data and the same inputs sees the same times whatever the host's load.
enum ClockMode : u32
{
    ClockMode_RealTime = 0,
    ClockMode_FixedStep = 1,
};
// Switching keeps getTime() continuous: the new back end starts where the old
// one stood. Set once at start-up, before other threads read the clock.
void setClockMode(ClockMode mode);
// Fixed step from a pinned time: the virtual clock starts at `origin`, or where
// the clock stands if that is later (it never goes back). A run that starts its
// fixed-step clock at the same origin sees the same absolute times however
// long its start-up took on the host. Answers false when the clock had already
// passed the origin (that run's absolute times then differ from others').
bool startFixedStepAt(Tick origin);
ClockMode getClockMode();
// Fixed step only (ignored in real time): moves the clock forward and, before
// it returns, runs every alarm that is due by the new time, so alarms fire at
// the same point of the same pass in every run.
void advanceClock(Tick ticks);

// Ticks since the process started; monotonic. The engine's one clock.
Tick getTime();
// The host's real elapsed time, for what must follow the wall and not the
// game: time-outs that bound a wait, and latency a stand-in simulates. Never
// use it for game time: under a fixed-step clock it runs on while getTime()
// stands still between passes.
Tick getRealTime();
// Calendar time, seconds since 1970-01-01 00:00 UTC: in real time the host's
// date at start-up plus getTime(); in fixed step a pinned date (by default
// 2000-01-01, the console's epoch) plus getTime().
s64 getCalendarSeconds();
void setFixedStepCalendarBase(s64 unixSeconds);
// Sleeps the calling thread for at least the given time.
void sleepTicks(Tick ticks);
void sleepMilliseconds(u32 ms);

// ---------------------------------------------------------------- mutex
// Recursive: the owner may lock again; each lock needs its unlock.
struct Mutex
{
    pthread_mutex_t handle;
    u32 count = 0;      // nesting depth, touched only by the owner
    bool initialised = false;
};
// Prepares a mutex; a second init of an initialised, unlocked mutex is harmless.
void initMutex(Mutex& mutex);
void lockMutex(Mutex& mutex);
void unlockMutex(Mutex& mutex);
// True when the mutex was taken (or re-taken by its owner).
bool tryLockMutex(Mutex& mutex);
void destroyMutex(Mutex& mutex);

// ---------------------------------------------------------------- condition
struct Cond
{
    pthread_cond_t handle;
    bool initialised = false;
};
void initCond(Cond& cond);
// Releases the mutex completely (whatever its nesting), waits for a signal,
// and takes the mutex back at the same depth. Callers re-check their predicate.
void waitCond(Cond& cond, Mutex& mutex);
// The same with a time-out; false when the time ran out.
bool waitCondTimeout(Cond& cond, Mutex& mutex, Tick timeout);
// Wakes every waiter.
void signalCond(Cond& cond);
void destroyCond(Cond& cond);

// ---------------------------------------------------------------- thread queue
// Threads sleep on a queue until another thread wakes the whole queue. A
// thread that sleeps with interrupts disabled has them enabled while it
// sleeps and disabled again when it wakes, as on the console: a wake-up sent
// from interrupt context after its check under the disabled interrupts is
// never lost.
struct ThreadQueue
{
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    u64 wakeups = 0;
    bool initialised = false;
};
void initThreadQueue(ThreadQueue& queue);
// Sleeps until the next wakeupThread on this queue.
void sleepThread(ThreadQueue& queue);
// The same with a time-out; false when the time ran out.
bool sleepThreadTimeout(ThreadQueue& queue, Tick timeout);
// Wakes every thread sleeping on the queue.
void wakeupThread(ThreadQueue& queue);

// ---------------------------------------------------------------- threads
// Console priorities: 0 is the most urgent, 31 the least.
inline constexpr s32 PRIORITY_MAX = 0;
inline constexpr s32 PRIORITY_MIN = 31;
// Host stacks never go below this, whatever the caller asks.
inline constexpr u32 MIN_HOST_STACK = 256u * 1024u;
inline constexpr s32 THREAD_SPECIFIC_COUNT = 2;

using ThreadFunction = void* (*)(void* argument);

struct ThreadControl;

struct Thread
{
    std::shared_ptr<ThreadControl> control;
};

// Creates the thread suspended at its start gate. False when the host refuses.
bool createThread(Thread& thread, ThreadFunction function, void* argument, u32 stackSize, s32 priority, bool detached);
// Fault switch (tests): the next `count` thread creations fail as a host
// refusal would; 0 lifts it.
void failNextThreadCreations(u32 count = 1);
// Opens the start gate; nothing once the thread has terminated.
void resumeThread(Thread& thread);
// Waits for the end of the thread; its return value in *result when given.
// False for a detached thread or one never created.
bool joinThread(Thread& thread, void** result = nullptr);
// Waits up to the time-out for the end of the thread (joined or detached).
bool waitThreadEnd(Thread& thread, Tick timeout);
void detachThread(Thread& thread);
bool isThreadTerminated(const Thread& thread);
bool isThreadSuspended(const Thread& thread);
// Stored for the engine's reports; the host scheduler is not changed.
void setThreadPriority(Thread& thread, s32 priority);
s32 getThreadPriority(const Thread& thread);
// Releases the host thread; a running thread goes on, detached, until it ends.
void releaseThread(Thread& thread);
// Small number given to each host thread on first use: the process's first
// thread that asks is 1, then 2, 3, ... Never 0.
u32 getCurrentThreadId();
void yieldThread();
// The host cores the calling thread may run on (its affinity, as a cpuset
// or `taskset` limits it), at least 1: what a pool of worker threads should
// be sized by, where the count of the machine's cores would oversubscribe.
u32 hostCoreCount();

// Thread-specific pointers of the calling thread (THREAD_SPECIFIC_COUNT of them).
void setThreadSpecific(s32 index, void* pointer);
void* getThreadSpecific(s32 index);

// ---------------------------------------------------------------- alarms
struct Alarm;
// Runs on the alarm thread, the host's equivalent of interrupt context: keep it short.
using AlarmHandler = void (*)(Alarm* alarm, void* context);

struct AlarmState;

struct Alarm
{
    std::shared_ptr<AlarmState> state;
    void* userData = nullptr;
};
void createAlarm(Alarm& alarm);
// One shot after `delay` ticks.
void setAlarm(Alarm& alarm, Tick delay, AlarmHandler handler, void* context = nullptr);
// First at `start` (an absolute getTime() value), then every `period` ticks.
// A late alarm fires once and resumes on its grid; missed periods are dropped.
void setPeriodicAlarm(Alarm& alarm, Tick start, Tick period, AlarmHandler handler, void* context = nullptr);
// After it returns the handler is not running and will not run again, unless
// called from the handler itself.
void cancelAlarm(Alarm& alarm);
bool isAlarmArmed(const Alarm& alarm);

// ---------------------------------------------------------------- message queues
using Message = void*;
struct MessageQueueState;
struct MessageQueue
{
    std::shared_ptr<MessageQueueState> state;
};
void initMessageQueue(MessageQueue& queue, u32 capacity);
// Appends; with block = false answers false when the queue is full.
bool sendMessage(MessageQueue& queue, Message message, bool block);
// Puts the message in front of the others.
bool jamMessage(MessageQueue& queue, Message message, bool block);
// Takes the oldest; with block = false answers false when the queue is empty.
bool receiveMessage(MessageQueue& queue, Message* message, bool block);

// ---------------------------------------------------------------- caches
// The host's caches are coherent: these change nothing, they only count the
// calls and the bytes they are given (any thread), so that tests can see what
// the engine writes back before the graphics processor reads it.
void flushDataCache(const void* address, u32 bytes);
void invalidateDataCache(const void* address, u32 bytes);
void storeDataCache(const void* address, u32 bytes);
inline void zeroDataCacheBlock(void*) {}
enum CacheOp : u32 { CacheOp_Flush, CacheOp_Invalidate, CacheOp_Store, CacheOp_Count };
struct CacheCount
{
    u64 calls = 0;
    u64 bytes = 0;
};
// Totals since the program started.
CacheCount getCacheCount(CacheOp op);

// ---------------------------------------------------------------- interrupts
// "Interrupts disabled" is one recursive lock of the whole process: the
// stand-ins run their interrupt-context callbacks (retrace, break point)
// holding it, so code that disables interrupts excludes them. Each disable
// needs its restore, on the same thread. Answers whether interrupts were
// enabled for the caller before (false when it already held the lock).
bool disableInterrupts();
// Undoes the matching disableInterrupts.
void restoreInterrupts(bool previous);
// For the thread queues: lets go of every level of the caller's disable
// (answering how many it held) and takes them back.
u32 suspendInterruptsOff();
void resumeInterruptsOff(u32 depth);
// Holds interrupts disabled for a scope.
class InterruptsOff
{
public:
    InterruptsOff() : m_previous(disableInterrupts()) {}
    ~InterruptsOff() { restoreInterrupts(m_previous); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    bool m_previous;
};

// ---------------------------------------------------------------- panic
// Stops the program with a crash report naming the message and the source
// that gave up ("panic in SOURCE: MESSAGE" on stderr, then abort).
[[noreturn]] void panic(const char* source, const char* message);

// ---------------------------------------------------------------- system font
// The console's built-in font: Latin-1 glyphs on one sheet of I8 texels
// (intensity = coverage), each in a cell of the header's size, with advance
// widths. Texts are UTF-8.
struct FontHeader
{
    u16 cellWidth;
    u16 cellHeight;
    u16 sheetWidth;
    u16 sheetHeight;
    u16 sheetFormat;  // FONT_SHEET_I8
    u16 firstChar;
    u16 lastChar;
    u16 cellsPerRow;
};
// The graphics stand-in's I8 texture format value.
inline constexpr u16 FONT_SHEET_I8 = 0;
const FontHeader& getFontHeader();
// The sheet in the tiled I8 layout (sheetWidth x sheetHeight bytes).
const u8* getFontSheet();
u32 getFontSheetSize();
// Glyph of the character at `text`: the sheet, the cell's texel position on
// it and the advance width; answers the position after the character. A
// character outside the sheet (or a malformed sequence, one byte at a time)
// is drawn as "?"; a tab advances by four spaces on the space's cell; at the
// end of the text (NUL) nothing is read and `text` comes back, width 0.
const char* getFontTexture(const char* text, const u8** sheet, s32* cellX, s32* cellY, s32* width);

} // namespace os
