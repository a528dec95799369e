/*
 * Builds the console's clock, locks, threads, alarms, message queues and cache counters on
 * pthreads and C++ threads. The clock has a host-driven and a virtual back end; getTime() picks
 * between them, so the calendar and the alarms follow the chosen mode, while sleeps and time-outs
 * run on host time. One service thread fires the alarms, and moving the virtual clock waits until
 * that thread has finished the due handlers. Threads start behind a gate and share a control block
 * with their owner. Condition waits give up every nesting level of their mutex, and queue sleeps
 * give up the interrupt lock, before blocking.
 */
#include "platform/os/os.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace os
{

// ---------------------------------------------------------------- time

namespace
{
const std::chrono::steady_clock::time_point s_timeBase = std::chrono::steady_clock::now();

// Callers pass huge values to mean "forever"; beyond a century the tick and
// clock arithmetic would overflow, so waits are capped there.
constexpr Tick MAX_WAIT = secondsToTicks(100LL * 365 * 24 * 3600);

// A negative time-out becomes 0 and so expires at once. The cap is about 1.9e17 ticks, which
// leaves room for the factor 8 in ticksToMicroseconds: the product is about 1.5e18 and fits in 64
// bits.
Tick clampWait(Tick timeout) { return std::clamp<Tick>(timeout, 0, MAX_WAIT); }

std::chrono::microseconds waitDuration(Tick timeout)
{
    return std::chrono::microseconds(ticksToMicroseconds(clampWait(timeout)));
}

// Gives an absolute time, so a wait that is repeated after a spurious wake-up does not start its
// time-out afresh.
timespec monotonicDeadline(Tick timeout)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const s64 us = ticksToMicroseconds(clampWait(timeout));
    s64 nsec = now.tv_nsec + (us % 1000000) * 1000;
    timespec deadline;
    // The nanosecond sum may pass one second and is carried over: 900,000,000 ns now plus a
    // time-out of 250,000 us makes 1,150,000,000, which is one more second and 150,000,000 ns.
    deadline.tv_sec = now.tv_sec + us / 1000000 + nsec / 1000000000;
    deadline.tv_nsec = nsec % 1000000000;
    return deadline;
}

void initMonotonicCond(pthread_cond_t& cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must be the clock that monotonicDeadline reads. A condition variable measures against the
    // settable real-time clock by default, and the deadlines would then mean a different moment.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
}

// The real-time back end: the one place that reads the host's clocks.
Tick hostElapsedTicks()
{
    const auto elapsed = std::chrono::steady_clock::now() - s_timeBase;
    const s64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // 128-bit product: ns * 60.75e6 / 1e9 overflows 64 bits after a few days otherwise.
    return static_cast<Tick>(static_cast<__int128>(ns) * TIMER_CLOCK / 1000000000);
}

// Sampled once. Calendar time then grows with getTime(), so a later change of the host's date does
// not make it jump.
const s64 s_hostDateAtStart = static_cast<s64>(
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());

// 2000-01-01 00:00:00 UTC.
constexpr s64 CONSOLE_EPOCH_UNIX_SECONDS = 946684800;

std::atomic<u32> s_clockMode{ClockMode_RealTime};
// Real time: getTime() = host elapsed + offset (so a switch back is continuous).
std::atomic<Tick> s_realOffset{0};
// Fixed step: the virtual clock.
std::atomic<Tick> s_virtualNow{0};
std::atomic<s64> s_fixedCalendarBase{CONSOLE_EPOCH_UNIX_SECONDS};

void runAlarmsDueBy(Tick now);
void wakeAlarmService();
} // namespace

void setClockMode(ClockMode mode)
{
    // Read through the old back end before anything changes, since this is the value the new one
    // has to continue from. With the virtual clock at 500 and 2000 host ticks elapsed, the offset
    // becomes -1500 and real time goes on from 500. The mode is stored last, so that the new back
    // end is ready when readers switch to it.
    const Tick now = getTime();
    if (mode == ClockMode_FixedStep)
        s_virtualNow.store(now);
    else
        s_realOffset.store(now - hostElapsedTicks());
    s_clockMode.store(mode);
    // An alarm thread waiting on the other back end re-reads the clock.
    wakeAlarmService();
}

bool startFixedStepAt(Tick origin)
{
    const Tick now = getTime();
    // An origin equal to the current time still counts as pinned. When the clock is already past
    // it, the virtual clock starts from the current time instead.
    const bool pinned = now <= origin;
    s_virtualNow.store(pinned ? origin : now);
    s_clockMode.store(ClockMode_FixedStep);
    wakeAlarmService();
    return pinned;
}

ClockMode getClockMode() { return ClockMode(s_clockMode.load()); }

void advanceClock(Tick ticks)
{
    if (getClockMode() != ClockMode_FixedStep || ticks <= 0)
        return;
    // The clock moves before the alarms are run, because the alarm thread decides what is due by
    // calling getTime(). fetch_add answers the old value, hence the second addition.
    const Tick now = s_virtualNow.fetch_add(ticks) + ticks;
    runAlarmsDueBy(now);
}

Tick getTime()
{
    if (getClockMode() == ClockMode_FixedStep)
        return s_virtualNow.load();
    return hostElapsedTicks() + s_realOffset.load();
}

Tick getRealTime() { return hostElapsedTicks(); }

s64 getCalendarSeconds()
{
    const s64 base = getClockMode() == ClockMode_FixedStep ? s_fixedCalendarBase.load() : s_hostDateAtStart;
    // Whole seconds only: the division drops the started second, so 60,749,999 ticks still add 0
    // and 60,750,000 add 1.
    return base + getTime() / TIMER_CLOCK;
}

void setFixedStepCalendarBase(s64 unixSeconds) { s_fixedCalendarBase.store(unixSeconds); }

void sleepTicks(Tick ticks)
{
    if (ticks <= 0)
    {
        // A zero or negative time still gives other threads a chance to run.
        sched_yield();
        return;
    }
    std::this_thread::sleep_for(waitDuration(ticks));
}

void sleepMilliseconds(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---------------------------------------------------------------- mutex

void initMutex(Mutex& mutex)
{
    if (mutex.initialised)
        return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The recursive type lets the owner lock again, which lockMutex and the depth handling of the
    // condition waits depend on.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex.handle, &attr);
    pthread_mutexattr_destroy(&attr);
    mutex.count = 0;
    mutex.initialised = true;
}

void lockMutex(Mutex& mutex)
{
    pthread_mutex_lock(&mutex.handle);
    // Counted after the lock is taken, and in unlockMutex uncounted before it is released, so the
    // depth changes only while the calling thread owns the mutex.
    ++mutex.count;
}

void unlockMutex(Mutex& mutex)
{
    --mutex.count;
    pthread_mutex_unlock(&mutex.handle);
}

bool tryLockMutex(Mutex& mutex)
{
    if (pthread_mutex_trylock(&mutex.handle) != 0)
        return false;
    ++mutex.count;
    return true;
}

void destroyMutex(Mutex& mutex)
{
    if (!mutex.initialised)
        return;
    pthread_mutex_destroy(&mutex.handle);
    mutex.initialised = false;
}

// ---------------------------------------------------------------- condition

void initCond(Cond& cond)
{
    if (cond.initialised)
        return;
    initMonotonicCond(cond.handle);
    cond.initialised = true;
}

namespace
{
// Leaves the caller holding the recursive mutex exactly once and returns the
// depth it had; restoreDepth undoes it after the wait.
u32 reduceToSingleLock(Mutex& mutex)
{
    // A condition wait releases a single level, so with depth 3 two levels are unlocked here and
    // the wait drops the last one. Without this the mutex would stay locked and no other thread
    // could change the awaited state.
    const u32 depth = mutex.count;
    for (u32 i = 1; i < depth; ++i)
        pthread_mutex_unlock(&mutex.handle);
    // Cleared while the mutex is still held: a thread that takes it during the wait counts its own
    // depth from 0.
    mutex.count = 0;
    return depth;
}

void restoreDepth(Mutex& mutex, u32 depth)
{
    // The wait has already taken one level back, so the loop starts at 1 and adds the remaining
    // ones.
    for (u32 i = 1; i < depth; ++i)
        pthread_mutex_lock(&mutex.handle);
    mutex.count = depth;
}
} // namespace

void waitCond(Cond& cond, Mutex& mutex)
{
    const u32 depth = reduceToSingleLock(mutex);
    pthread_cond_wait(&cond.handle, &mutex.handle);
    restoreDepth(mutex, depth);
}

bool waitCondTimeout(Cond& cond, Mutex& mutex, Tick timeout)
{
    // Fixed before the mutex is let go, so the time needed to take it back is not added to the
    // time-out.
    const timespec deadline = monotonicDeadline(timeout);
    const u32 depth = reduceToSingleLock(mutex);
    const int rc = pthread_cond_timedwait(&cond.handle, &mutex.handle, &deadline);
    restoreDepth(mutex, depth);
    // True can also follow a spurious wake-up. Either way the mutex is held again at its former
    // depth.
    return rc == 0;
}

void signalCond(Cond& cond) { pthread_cond_broadcast(&cond.handle); }

void destroyCond(Cond& cond)
{
    if (!cond.initialised)
        return;
    pthread_cond_destroy(&cond.handle);
    cond.initialised = false;
}

// ---------------------------------------------------------------- thread queue

void initThreadQueue(ThreadQueue& queue)
{
    if (queue.initialised)
        return;
    pthread_mutex_init(&queue.lock, nullptr);
    initMonotonicCond(queue.cond);
    queue.wakeups = 0;
    queue.initialised = true;
}

void sleepThread(ThreadQueue& queue)
{
    pthread_mutex_lock(&queue.lock);
    // Each sleeper remembers the count it saw on entry and waits for a different one. This filters
    // out spurious wake-ups and lets one increment release all the current sleepers, with no flag
    // to be reset.
    const u64 seen = queue.wakeups;
    // The queue's lock is taken before interrupts are let go: a wake-up from
    // interrupt context waits for it, so it cannot slip in unseen.
    const u32 interrupts = suspendInterruptsOff();
    while (queue.wakeups == seen)
        pthread_cond_wait(&queue.cond, &queue.lock);
    // The queue's lock is released before the interrupt lock is taken back. A waker in interrupt
    // context holds the interrupt lock and wants the queue's lock, so the opposite order could
    // leave the two waiting for each other.
    pthread_mutex_unlock(&queue.lock);
    resumeInterruptsOff(interrupts);
}

bool sleepThreadTimeout(ThreadQueue& queue, Tick timeout)
{
    const timespec deadline = monotonicDeadline(timeout);
    pthread_mutex_lock(&queue.lock);
    const u64 seen = queue.wakeups;
    const u32 interrupts = suspendInterruptsOff();
    int rc = 0;
    while (queue.wakeups == seen && rc == 0)
        rc = pthread_cond_timedwait(&queue.cond, &queue.lock, &deadline);
    // Judged by the counter and not by rc, so a wake-up that arrives just as the time runs out
    // still counts as a wake-up.
    const bool woken = queue.wakeups != seen;
    pthread_mutex_unlock(&queue.lock);
    resumeInterruptsOff(interrupts);
    return woken;
}

void wakeupThread(ThreadQueue& queue)
{
    pthread_mutex_lock(&queue.lock);
    // The increment under the queue's lock is what sleepers test; the broadcast only makes them
    // look.
    ++queue.wakeups;
    pthread_cond_broadcast(&queue.cond);
    pthread_mutex_unlock(&queue.lock);
}

// ---------------------------------------------------------------- threads

struct ThreadControl
{
    pthread_t handle{};
    // Guards gateOpen, abandoned, terminated and result. Each change of one of the three flags is
    // followed by a notification on `changed`.
    std::mutex lock;
    std::condition_variable changed;
    ThreadFunction function = nullptr;
    void* argument = nullptr;
    void* result = nullptr;
    std::atomic<s32> priority{16}; // read by reports on other threads
    bool detached = false;
    bool gateOpen = false;
    bool abandoned = false; // released before it was ever resumed
    bool terminated = false;
    // Also set when releaseThread detaches the host thread: it marks the handle as used up, so
    // that it is not joined or detached a second time.
    bool joined = false;
};

namespace
{
thread_local void* t_specific[THREAD_SPECIFIC_COUNT] = {};
thread_local u32 t_threadId = 0;
std::atomic<u32> s_nextThreadId{1};

void* threadEntry(void* raw)
{
    // The thread keeps its own reference so that the owner may drop its
    // handle while the thread still runs.
    std::shared_ptr<ThreadControl> control(std::move(*static_cast<std::shared_ptr<ThreadControl>*>(raw)));
    delete static_cast<std::shared_ptr<ThreadControl>*>(raw);
    {
        std::unique_lock<std::mutex> lock(control->lock);
        // Holds the thread at its gate until it is resumed or released. Afterwards `abandoned` is
        // settled, because releaseThread sets it only while the gate is closed, so the test below
        // needs no lock.
        control->changed.wait(lock, [&] { return control->gateOpen || control->abandoned; });
    }
    void* result = nullptr;
    if (!control->abandoned)
        result = control->function(control->argument);
    {
        std::lock_guard<std::mutex> lock(control->lock);
        control->result = result;
        // Set after the function has returned and its result is stored, so whoever sees it under
        // the lock can read the result. The host thread itself may need a moment more to end.
        control->terminated = true;
    }
    control->changed.notify_all();
    return result;
}
} // namespace

namespace
{
std::atomic<u32> s_threadCreationFaults{0};
} // namespace

void failNextThreadCreations(u32 count) { s_threadCreationFaults.store(count, std::memory_order_release); }

bool createThread(Thread& thread, ThreadFunction function, void* argument, u32 stackSize, s32 priority, bool detached)
{
    if (!function)
        return false;
    u32 faults = s_threadCreationFaults.load(std::memory_order_acquire);
    while (faults > 0)
    {
        // Takes one failure from the budget. When another thread changed the counter first, the
        // exchange reloads `faults` and the loop tests it again, so the counter does not fall
        // below 0. With a count of 2, two creations are refused and the third goes ahead.
        if (s_threadCreationFaults.compare_exchange_weak(faults, faults - 1, std::memory_order_acq_rel))
            return false;
    }
    auto control = std::make_shared<ThreadControl>();
    control->function = function;
    control->argument = argument;
    // Despite its name PRIORITY_MAX is the smaller number, 0, and so the lower bound: 40 becomes
    // 31 and -5 becomes 0.
    control->priority = std::clamp(priority, PRIORITY_MAX, PRIORITY_MIN);
    control->detached = detached;

    const long page = sysconf(_SC_PAGESIZE);
    size_t stack = std::max<size_t>(stackSize, MIN_HOST_STACK);
    // Rounds up to whole pages: with pages of 4096 bytes, a request for 300,000 becomes 74 * 4096
    // = 303,104.
    stack = (stack + page - 1) / page * page;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    // A heap copy of the reference carries the control block across the C interface. The new
    // thread deletes it on entry; if creation fails no thread will, so the error branch does.
    auto* handoff = new std::shared_ptr<ThreadControl>(control);
    const int rc = pthread_create(&control->handle, &attr, threadEntry, handoff);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        delete handoff;
        return false;
    }
    thread.control = std::move(control);
    return true;
}

void resumeThread(Thread& thread)
{
    if (!thread.control)
        return;
    {
        std::lock_guard<std::mutex> lock(thread.control->lock);
        if (thread.control->terminated)
            return;
        // Changed under the lock so that the thread cannot miss it between testing the gate and
        // falling asleep.
        thread.control->gateOpen = true;
    }
    thread.control->changed.notify_all();
}

bool joinThread(Thread& thread, void** result)
{
    ThreadControl* control = thread.control.get();
    if (!control || control->detached || control->joined)
        return false;
    // Blocks for as long as the function runs, and a thread still behind its gate does not end
    // until it is resumed. Once the join returns, the thread is gone and its result can be read
    // without the lock.
    pthread_join(control->handle, nullptr);
    control->joined = true;
    if (result)
        *result = control->result;
    return true;
}

bool waitThreadEnd(Thread& thread, Tick timeout)
{
    ThreadControl* control = thread.control.get();
    if (!control)
        return true;
    std::unique_lock<std::mutex> lock(control->lock);
    // True means that the function is over, not that the host thread has been collected: a
    // joinable one still needs joinThread, detachThread or releaseThread. A handle without a
    // thread counts as ended.
    return control->changed.wait_for(lock, waitDuration(timeout), [&] { return control->terminated; });
}

void detachThread(Thread& thread)
{
    ThreadControl* control = thread.control.get();
    if (!control || control->detached || control->joined)
        return;
    pthread_detach(control->handle);
    control->detached = true;
}

bool isThreadTerminated(const Thread& thread)
{
    ThreadControl* control = thread.control.get();
    if (!control)
        return true;
    std::lock_guard<std::mutex> lock(control->lock);
    return control->terminated;
}

bool isThreadSuspended(const Thread& thread)
{
    ThreadControl* control = thread.control.get();
    if (!control)
        return false;
    std::lock_guard<std::mutex> lock(control->lock);
    // Turns false as soon as the gate is opened, even if the thread has not run yet.
    return !control->gateOpen && !control->terminated;
}

void setThreadPriority(Thread& thread, s32 priority)
{
    if (thread.control)
        thread.control->priority.store(std::clamp(priority, PRIORITY_MAX, PRIORITY_MIN), std::memory_order_relaxed);
}

s32 getThreadPriority(const Thread& thread)
{
    return thread.control ? thread.control->priority.load(std::memory_order_relaxed) : -1;
}

void releaseThread(Thread& thread)
{
    ThreadControl* control = thread.control.get();
    if (!control)
        return;
    bool neverStarted = false;
    {
        std::lock_guard<std::mutex> lock(control->lock);
        // With its handle gone nobody could open the gate any more, and the thread would wait
        // forever. Marking it abandoned lets it leave without calling its function.
        if (!control->gateOpen && !control->terminated)
        {
            control->abandoned = true;
            neverStarted = true;
        }
    }
    if (neverStarted)
        control->changed.notify_all();
    if (!control->detached && !control->joined)
    {
        // An abandoned or finished thread ends promptly, so joining it costs little; one still at
        // work is detached and lives on with its own reference to the control block.
        // isThreadTerminated takes the control's lock, which is why this stands outside the locked
        // block above.
        if (neverStarted || isThreadTerminated(thread))
            pthread_join(control->handle, nullptr);
        else
            pthread_detach(control->handle);
        control->joined = true;
    }
    thread.control.reset();
}

u32 getCurrentThreadId()
{
    // 0 marks a thread without a number yet. Relaxed order is enough because the numbers only have
    // to differ.
    if (t_threadId == 0)
        t_threadId = s_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return t_threadId;
}

void yieldThread() { sched_yield(); }

u32 hostCoreCount()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0)
        return u32(std::max(CPU_COUNT(&cores), 1));
    // Reached when the affinity cannot be read. hardware_concurrency may answer 0 for "unknown",
    // hence the lower bound of 1.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void setThreadSpecific(s32 index, void* pointer)
{
    if (index >= 0 && index < THREAD_SPECIFIC_COUNT)
        t_specific[index] = pointer;
}

void* getThreadSpecific(s32 index)
{
    if (index >= 0 && index < THREAD_SPECIFIC_COUNT)
        return t_specific[index];
    return nullptr;
}

// ---------------------------------------------------------------- alarms

struct AlarmState
{
    // Plain pointer handed to the handler, so the Alarm has to stay at its address while it is
    // armed.
    Alarm* owner = nullptr;
    AlarmHandler handler = nullptr;
    void* context = nullptr;
    // Absolute, on the scale of getTime().
    Tick fireTime = 0;
    // 0 means one shot.
    Tick period = 0;
    bool armed = false;
};

namespace
{
// One host thread plays the console's alarm interrupt: it sleeps until the
// earliest armed alarm is due and runs its handler.
class AlarmService
{
public:
    static AlarmService& get()
    {
        // Created on first use; its destructor stops the alarm thread and joins it.
        static AlarmService service;
        return service;
    }

    void arm(const std::shared_ptr<AlarmState>& state, Alarm* owner, Tick fireTime, Tick period, AlarmHandler handler, void* context)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Lets a running handler of this alarm finish before its fields are replaced. On the alarm
        // thread the wait is skipped, so a handler can arm its own alarm again.
        waitNotRunning(lock, state.get());
        state->owner = owner;
        state->handler = handler;
        state->context = context;
        state->fireTime = fireTime;
        state->period = period;
        state->armed = true;
        // An alarm armed again while still listed keeps its one entry.
        if (std::find(m_alarms.begin(), m_alarms.end(), state) == m_alarms.end())
            m_alarms.push_back(state);
        startLocked();
        m_changed.notify_all();
    }

    void cancel(AlarmState* state)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Disarmed and unlisted before the wait, because waiting releases the lock and a periodic
        // alarm could otherwise be picked once more in the meantime.
        state->armed = false;
        m_alarms.erase(std::remove_if(m_alarms.begin(), m_alarms.end(), [&](const auto& a) { return a.get() == state; }),
                       m_alarms.end());
        waitNotRunning(lock, state);
        m_changed.notify_all();
    }

    // Fixed step: returns once every alarm due by `now` has run and none runs.
    void runDueBy(Tick now)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Without a thread no alarm was ever armed. A handler that advances the clock gets past
        // here at once, since waiting for its own end would block forever.
        if (!m_thread.joinable() || std::this_thread::get_id() == m_thread.get_id())
            return;
        m_changed.notify_all();
        m_changed.wait(lock, [&] {
            if (m_running)
                return false;
            for (const auto& a : m_alarms)
                if (a->armed && a->fireTime <= now)
                    return false;
            return true;
        });
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all();
    }

    bool armed(const AlarmState* state)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return state->armed;
    }

    ~AlarmService()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Called when an alarm due at `fireTime` (<= now) fires. A late alarm
    // (start in the past, a slow handler, a descheduled host thread) goes on
    // with the first period after now, on the grid of its start: periods
    // missed are dropped, not fired in a burst.
    static Tick nextPeriodicFire(Tick fireTime, Tick period, Tick now)
    {
        // For an alarm due at 100 with period 30 that fires at 175, 75 / 30 + 1 = 3 periods are
        // added, giving 190; fired on time at 100 it gives 130. The result lies after `now` in
        // both cases.
        return fireTime + ((now - fireTime) / period + 1) * period;
    }

    void startLocked()
    {
        // Started by the first arm. The caller holds m_lock, so run() cannot look at the alarms
        // until arm() has finished.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

    // A cancel from inside the handler must not wait for itself.
    void waitNotRunning(std::unique_lock<std::mutex>& lock, const AlarmState* state)
    {
        if (std::this_thread::get_id() == m_thread.get_id())
            return;
        // Waits for this alarm only; the handler of another one does not hold the caller up by
        // itself.
        m_changed.wait(lock, [&] { return m_running != state; });
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop)
        {
            std::shared_ptr<AlarmState> next;
            for (const auto& a : m_alarms)
                if (a->armed && (!next || a->fireTime < next->fireTime))
                    next = a;
            if (!next)
            {
                m_changed.wait(lock);
                continue;
            }
            const Tick now = getTime();
            if (next->fireTime > now)
            {
                // A fixed-step clock moves only through advanceClock, which wakes us.
                if (getClockMode() == ClockMode_FixedStep)
                    m_changed.wait(lock);
                else
                    m_changed.wait_for(lock, waitDuration(next->fireTime - now));
                // Searches again from the start after each wait, since alarms may have been added
                // or cancelled or the clock mode changed while the lock was released.
                continue;
            }
            // Rescheduled or disarmed before the handler runs, so whatever the handler does to its
            // own alarm, cancelling or arming it anew, is not overwritten afterwards. A one-shot
            // alarm already reads as unarmed inside its handler.
            if (next->period > 0)
                next->fireTime = nextPeriodicFire(next->fireTime, next->period, now);
            else
            {
                next->armed = false;
                m_alarms.erase(std::find(m_alarms.begin(), m_alarms.end(), next));
            }
            // Copied under the lock, which is then dropped for the call: the handler may itself
            // set or cancel alarms, and those calls take m_lock. `next` keeps the state alive
            // meanwhile.
            AlarmHandler handler = next->handler;
            Alarm* owner = next->owner;
            void* context = next->context;
            m_running = next.get();
            lock.unlock();
            if (handler)
                handler(owner, context);
            lock.lock();
            m_running = nullptr;
            // Releases threads in arm() or cancel() that wait for this handler, and runDueBy(),
            // which checks whether more is due.
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<AlarmState>> m_alarms;
    const AlarmState* m_running = nullptr;
    std::thread m_thread;
    bool m_stop = false;
};
} // namespace

namespace
{
void runAlarmsDueBy(Tick now) { AlarmService::get().runDueBy(now); }
void wakeAlarmService() { AlarmService::get().wake(); }
} // namespace

void createAlarm(Alarm& alarm)
{
    if (!alarm.state)
        alarm.state = std::make_shared<AlarmState>();
}

void setAlarm(Alarm& alarm, Tick delay, AlarmHandler handler, void* context)
{
    createAlarm(alarm);
    // A negative delay is clamped to 0 and makes the alarm due at once.
    AlarmService::get().arm(alarm.state, &alarm, getTime() + clampWait(delay), 0, handler, context);
}

void setPeriodicAlarm(Alarm& alarm, Tick start, Tick period, AlarmHandler handler, void* context)
{
    createAlarm(alarm);
    // The period is at least 1, since 0 would turn the alarm into a one-shot. A start in the past
    // is accepted and fires at once.
    AlarmService::get().arm(alarm.state, &alarm, start, std::clamp<Tick>(period, 1, MAX_WAIT), handler, context);
}

void cancelAlarm(Alarm& alarm)
{
    if (alarm.state)
        AlarmService::get().cancel(alarm.state.get());
}

bool isAlarmArmed(const Alarm& alarm) { return alarm.state && AlarmService::get().armed(alarm.state.get()); }

// ---------------------------------------------------------------- message queues

struct MessageQueueState
{
    std::mutex lock;
    // Shared by senders waiting for room and receivers waiting for a message, so each change
    // notifies all of them and each tests its own condition.
    std::condition_variable changed;
    std::deque<Message> messages;
    u32 capacity = 0;
};

void initMessageQueue(MessageQueue& queue, u32 capacity)
{
    queue.state = std::make_shared<MessageQueueState>();
    // With a capacity of 0 the queue would always be full and a blocking send would never return.
    queue.state->capacity = std::max<u32>(capacity, 1);
}

namespace
{
// Common path of send and jam, which differ only in the end they insert at. A jammed message
// respects the capacity too: on a full queue it waits or fails like any other.
bool putMessage(MessageQueue& queue, Message message, bool block, bool front)
{
    MessageQueueState* state = queue.state.get();
    if (!state)
        return false;
    std::unique_lock<std::mutex> lock(state->lock);
    if (state->messages.size() >= state->capacity)
    {
        if (!block)
            return false;
        state->changed.wait(lock, [&] { return state->messages.size() < state->capacity; });
    }
    if (front)
        state->messages.push_front(message);
    else
        state->messages.push_back(message);
    state->changed.notify_all();
    return true;
}
} // namespace

bool sendMessage(MessageQueue& queue, Message message, bool block) { return putMessage(queue, message, block, false); }

bool jamMessage(MessageQueue& queue, Message message, bool block) { return putMessage(queue, message, block, true); }

bool receiveMessage(MessageQueue& queue, Message* message, bool block)
{
    MessageQueueState* state = queue.state.get();
    if (!state)
        return false;
    std::unique_lock<std::mutex> lock(state->lock);
    if (state->messages.empty())
    {
        if (!block)
            return false;
        state->changed.wait(lock, [&] { return !state->messages.empty(); });
    }
    // A null `message` still removes the oldest entry, and its value is dropped.
    if (message)
        *message = state->messages.front();
    state->messages.pop_front();
    state->changed.notify_all();
    return true;
}

// ---------------------------------------------------------------- caches

namespace
{
struct CacheCounters
{
    std::atomic<u64> calls{0};
    std::atomic<u64> bytes{0};
};
CacheCounters s_cacheCounters[CacheOp_Count];

// `op` indexes the table directly and must be below CacheOp_Count. Relaxed order suffices for
// plain totals that guard no other data.
void countCacheOp(CacheOp op, u32 bytes)
{
    s_cacheCounters[op].calls.fetch_add(1, std::memory_order_relaxed);
    s_cacheCounters[op].bytes.fetch_add(bytes, std::memory_order_relaxed);
}
} // namespace

void flushDataCache(const void*, u32 bytes) { countCacheOp(CacheOp_Flush, bytes); }
void invalidateDataCache(const void*, u32 bytes) { countCacheOp(CacheOp_Invalidate, bytes); }
void storeDataCache(const void*, u32 bytes) { countCacheOp(CacheOp_Store, bytes); }

CacheCount getCacheCount(CacheOp op)
{
    CacheCount count;
    // An operation out of range answers zero totals. The two counters are read one after the
    // other, so a call counted in between may show up in only one of them.
    if (op < CacheOp_Count)
    {
        count.calls = s_cacheCounters[op].calls.load(std::memory_order_relaxed);
        count.bytes = s_cacheCounters[op].bytes.load(std::memory_order_relaxed);
    }
    return count;
}

} // namespace os
