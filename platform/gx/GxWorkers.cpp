// The drawing pool: a fixed set of OS threads that share large draws and
// copies with the caller. Work is cut into bands of EFB rows; each band is
// drawn by one thread with every primitive of the draw in its order, and no
// two bands touch the same pixel, so the pictures are the same whatever the
// number of threads. The caller waits for every band before it returns, or
// (recorded draws) leaves the job to the workers and joins it later, or
// starts the next job once every band of the last is taken, each band of
// the next drawing only after the bands of the last over its rows.

#include "platform/gx/GxInternal.h"
#include "platform/os/os.h"

#include <condition_variable>
#include <emmintrin.h>
#include <cstdint>
#include <mutex>

namespace gx
{

namespace
{
// How long a thread that waits for the pool checks for its change before it
// sleeps: jobs come in quick succession while a frame is drawn (a batch of
// recorded draws after another, a copy after the draws), and waking a
// sleeping thread costs more than a small job. Counted in pauses of the core
// and then yields of it (another process's thread may need it more on a busy
// host), as the stand-in reads no clock: some 0.1-0.2 ms on the development
// machine. A thread waiting longer sleeps, so an idle pool costs nothing.
constexpr u32 kPoolPauses = 2048;
constexpr u32 kPoolYields = 256;

// True once `ready` holds, having spun for it a while.
template <typename Ready>
bool poolSpinFor(Ready ready)
{
    for (u32 i = 0; i < kPoolPauses + kPoolYields; ++i)
    {
        if (ready())
            return true;
        if (i < kPoolPauses)
            _mm_pause();
        else
            os::yieldThread();
    }
    return ready();
}

// The bands of a job are claimed one at a time from its slot's word: the
// job's generation (low 32 bits), its band count and the next band to claim,
// so that a thread that comes late to a job (a worker woken after the others
// drew every band, or after a later job took the slot) can never claim a
// band of another job. A job is done
// once every band is drawn, whichever threads drew them: nobody waits for
// a worker that had nothing left to draw.
constexpr u32 kClaimBandBits = 16;
constexpr u64 kClaimBandMask = (u64(1) << kClaimBandBits) - 1;
inline u64 claimWord(u64 generation, u32 bands) { return (generation << 32) | (u64(bands) << kClaimBandBits); }
inline u32 claimGeneration(u64 claim) { return u32(claim >> 32); }
inline u32 claimBands(u64 claim) { return u32((claim >> kClaimBandBits) & kClaimBandMask); }
inline u32 claimNext(u64 claim) { return u32(claim & kClaimBandMask); }

// A job's fields, in one of the pool's slots (by its generation): a job may
// start while the two before it still have bands drawn, or still have bands
// to claim (recorded draws handed on at the cap behind draws still drawn,
// and the sync's draws behind both).
constexpr u64 kPoolSlots = 3;
struct PoolSlot
{
    // Written under the lock when the job starts, before the claim word; a
    // slot is reused only by the job kPoolSlots generations on, which starts
    // once this one is done, so a thread drawing one of its bands reads them
    // unchanged until it has counted the band drawn.
    std::atomic<u64> generation{0};
    std::atomic<u64> claim{0};
    std::atomic<u32> bands{0};
    std::atomic<u32> finished{0};  // bands of the job drawn
    BandJob job = nullptr;
    void* argument = nullptr;
};

struct Pool
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    // One caller at a time starts jobs: a second would otherwise reuse the
    // slots while workers still read them.
    std::mutex dispatch;
    std::vector<os::Thread> threads;
    std::atomic<u32> bands{1};  // threads + the caller: read without the lock by every draw
    // The last job started: its generation changes under the lock, once the
    // job whose slot it takes is done and the ones before it have every band
    // drawn (or, for a job that may overlap them, at once); its slot's fields and
    // claim word are written before it, and the fields are read by a thread
    // that claimed one of its bands.
    std::atomic<u64> generation{0};
    PoolSlot slots[kPoolSlots];
    std::atomic<bool> stop{false};
    u32 sleeping = 0;  // workers asleep on `wake` (under the lock)

    ~Pool() { stopThreads(); }

    PoolSlot& slotOf(u64 generation) { return slots[generation % kPoolSlots]; }

    // True when the job of that generation has every band drawn (or its slot
    // was given to a later job, which only happens once it has). Acquire:
    // the bands' pixels are the caller's once it reads their count.
    bool jobDone(u64 started) const
    {
        const PoolSlot& s = slots[started % kPoolSlots];
        return s.generation.load(std::memory_order_acquire) != started ||
               s.finished.load(std::memory_order_acquire) >= s.bands.load(std::memory_order_relaxed);
    }

    // True when no job in the slots has a band left to draw.
    bool idle() const
    {
        const u64 g = generation.load(std::memory_order_acquire);
        for (u64 k = 0; k < kPoolSlots; ++k)
            if (!jobDone(g - k))
                return false;
        return true;
    }

    // Returns once the job of that generation is done, with the lock held.
    void waitDone(std::unique_lock<std::mutex>& guard, u64 started)
    {
        if (!jobDone(started))
        {
            guard.unlock();
            poolSpinFor([&] { return jobDone(started); });
            guard.lock();
        }
        done.wait(guard, [&] { return jobDone(started); });
    }

    // Returns once every slot's job is done, with the lock held.
    void waitIdle(std::unique_lock<std::mutex>& guard)
    {
        const u64 g = generation.load(std::memory_order_relaxed);
        for (u64 k = kPoolSlots; k-- > 0;)
            waitDone(guard, g - k);
    }

    // Draws the bands left to claim of the jobs in the slots up to the one
    // of that generation, the oldest first: a band may wait for the bands of
    // the jobs before over its rows, which are then all taken by threads that
    // wait only for older ones (the oldest for none), so every wait ends.
    void runBandsUpTo(u64 newest)
    {
        for (u64 k = kPoolSlots; k-- > 0;)
            runBands(newest - k);
    }

    void stopThreads()
    {
        {
            // A job left to the workers is drawn whole first.
            std::unique_lock<std::mutex> guard(lock);
            waitIdle(guard);
            stop = true;
        }
        wake.notify_all();
        for (os::Thread& t : threads)
            os::joinThread(t);
        threads.clear();
        std::lock_guard<std::mutex> guard(lock);
        stop = false;
        bands = 1;
    }

    // Draws bands of the job of that generation until none is left to claim.
    // The claim's exchange is acq_rel: it reads the slot the starter wrote
    // before its release of the claim word.
    void runBands(u64 started)
    {
        PoolSlot& s = slotOf(started);
        u64 c = s.claim.load(std::memory_order_acquire);
        for (;;)
        {
            if (claimGeneration(c) != u32(started) || claimNext(c) >= claimBands(c))
                return;
            if (!s.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            const u32 count = claimBands(c);
            s.job(s.argument, claimNext(c), count);
            // Release: the band's pixels go with its count to whoever reads
            // it with acquire (jobDone).
            if (s.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
            {
                std::lock_guard<std::mutex> guard(lock);
                done.notify_all();
            }
            c = s.claim.load(std::memory_order_acquire);
        }
    }
};

Pool& pool()
{
    // The context is made first, so that the pool is destroyed before it:
    // the pool's end waits for a job left to its workers, which still draw
    // into the context's frame buffer from its lists.
    context();
    static Pool p;
    return p;
}

thread_local u32 t_poolThreadNumber = 0;
// Numbers for the helpers, given as each starts: 1 and up from the last
// change of the thread count.
std::atomic<u32> g_nextThreadNumber{1};
std::atomic<u8> g_rowsDrawnBy[EFB_HEIGHT] = {};

// The argument is the job generation when the thread was made: it takes
// part in the jobs given after it.
void* poolWorker(void* argument)
{
    Pool& p = pool();
    t_poolThreadNumber = g_nextThreadNumber.fetch_add(1, std::memory_order_relaxed);
    u64 seen = u64(reinterpret_cast<uintptr_t>(argument));
    auto given = [&] { return p.stop.load(std::memory_order_acquire) || p.generation.load(std::memory_order_acquire) != seen; };
    for (;;)
    {
        if (!poolSpinFor(given))
        {
            std::unique_lock<std::mutex> guard(p.lock);
            ++p.sleeping;
            p.wake.wait(guard, given);
            --p.sleeping;
        }
        if (p.stop.load(std::memory_order_acquire))
            return nullptr;
        // The bands of the jobs before left to claim come first: a band of
        // this one may wait for them (poolStart).
        seen = p.generation.load(std::memory_order_acquire);
        p.runBandsUpTo(seen);
    }
}

std::atomic<bool> g_wakeAlways{false};
std::atomic<u64> g_jobsStartedAfter{0};
std::atomic<u64> g_jobsLeftAfter{0};
std::atomic<u64> g_jobsStartedBehindTwo{0};

// Hands the job to the workers once the pool is done with the last ones
// (with `overlap`, once the job whose slot it takes is: its band calls order
// themselves after the others). A band of the new job may then wait for one
// of those still to be claimed: every thread claims what is left of the
// older jobs before it claims one of the new job (runBandsUpTo), so no band
// waits for one that only a waiting thread would draw. The caller holds
// `dispatch`. Returns the job's generation, 0 when there are no
// workers (or, with `wake` false, none that is up).
u64 poolStart(Pool& p, BandJob job, void* argument, u32 bands, bool wake, bool overlap = false)
{
    if (p.bands <= 1)
        return 0;
    const u32 count = bands == 0 ? u32(p.bands) : bands;
    if (count > kClaimBandMask)
        return 0;
    wake = wake || g_wakeAlways.load(std::memory_order_relaxed);
    u64 started;
    bool asleep;
    {
        std::unique_lock<std::mutex> guard(p.lock);
        const u64 last = p.generation.load(std::memory_order_relaxed);
        // The slot this job takes is the one of the job kPoolSlots - 1
        // before the last.
        p.waitDone(guard, last + 1 - kPoolSlots);
        if (!overlap)
            for (u64 k = kPoolSlots - 1; k-- > 0;)
                p.waitDone(guard, last - k);
        if (!wake && p.sleeping == p.threads.size())
            return 0;
        started = last + 1;
        PoolSlot& s = p.slotOf(started);
        s.job = job;
        s.argument = argument;
        s.bands.store(count, std::memory_order_relaxed);
        s.finished.store(0, std::memory_order_relaxed);
        // Release: whoever reads the slot's generation reads its count and
        // its reset count of bands drawn too; whoever claims a band by the
        // claim word reads the job and its argument.
        s.generation.store(started, std::memory_order_release);
        s.claim.store(claimWord(started, count), std::memory_order_release);
        p.generation.store(started, std::memory_order_release);
        asleep = p.sleeping != 0;
    }
    if (asleep && wake)
        p.wake.notify_all();
    return started;
}
} // namespace

void setDrawThreads(u32 count)
{
    if (count == 0 || count > MAX_DRAW_THREADS)
    {
        reportMisuse(Misuse_BadArgument, "drawing thread count");
        return;
    }
    // Recorded draws go out with the threads they were recorded for.
    drawRecorded(context());
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    if (count == p.bands)
        return;
    p.stopThreads();
    g_nextThreadNumber.store(1, std::memory_order_relaxed);
    for (u32 i = 1; i < count; ++i)
    {
        os::Thread t;
        if (!os::createThread(t, poolWorker, reinterpret_cast<void*>(uintptr_t(p.generation.load(std::memory_order_relaxed))), 0, 8, false))
            break;  // fewer helpers: the same pictures, drawn more slowly
        p.threads.push_back(t);
        os::resumeThread(p.threads.back());
    }
    std::lock_guard<std::mutex> guard(p.lock);
    p.bands = u32(p.threads.size()) + 1;
}

u32 getDrawThreads() { return pool().bands.load(std::memory_order_relaxed); }

void wakeHelpersForEveryJob(bool always) { g_wakeAlways = always; }

void waitAsThePool(bool (*ready)(const void* argument), const void* argument)
{
    while (!poolSpinFor([&] { return ready(argument); }))
    {
    }
}

u64 jobsStartedAfter() { return g_jobsStartedAfter.load(std::memory_order_relaxed); }

u64 jobsLeftAfter() { return g_jobsLeftAfter.load(std::memory_order_relaxed); }

u64 jobsStartedBehindTwo() { return g_jobsStartedBehindTwo.load(std::memory_order_relaxed); }

u32 poolThreadNumber() { return t_poolThreadNumber; }

void noteRowsDrawn(u32 from, u32 to)
{
    // Without helpers every row is the caller's. Rows a thread keeps drawing
    // are not written again, so that the bands do not take the notes' cache
    // lines from each other.
    if (pool().bands.load(std::memory_order_relaxed) <= 1)
        return;
    const u8 number = u8(t_poolThreadNumber);
    for (u32 y = from; y < to && y < EFB_HEIGHT; ++y)
        if (g_rowsDrawnBy[y].load(std::memory_order_relaxed) != number)
            g_rowsDrawnBy[y].store(number, std::memory_order_relaxed);
}

u32 rowsDrawnBy(u32 row) { return row < EFB_HEIGHT ? g_rowsDrawnBy[row].load(std::memory_order_relaxed) : 0; }

namespace
{
// runBandJob with `dispatch` held.
void runBandJobOn(Pool& p, BandJob job, void* argument, u32 bands, bool wake)
{
    const u64 started = poolStart(p, job, argument, bands, wake);
    if (started == 0)
    {
        job(argument, 0, 1);
        return;
    }
    p.runBands(started);
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitDone(guard, started);
}
} // namespace

void runBandJob(BandJob job, void* argument, u32 bands, bool wake)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    runBandJobOn(p, job, argument, bands, wake);
}

void shareWithDrawThreads(BandJob job, void* argument, u32 parts)
{
    Pool& p = pool();
    // Another thread starting a job, or a job of recorded draws still
    // drawn: the caller does not wait for the draws.
    std::unique_lock<std::mutex> busy(p.dispatch, std::try_to_lock);
    if (!busy.owns_lock() || !p.idle())
    {
        job(argument, 0, 1);
        return;
    }
    runBandJobOn(p, job, argument, parts, true);
}

u64 startBandJob(BandJob job, void* argument, u32 bands) { return startBandJobAfter(0, job, argument, bands); }

bool bandJobDone(u64 started) { return started == 0 || pool().jobDone(started); }

void waitBandJobs()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitIdle(guard);
}

void finishBandJob(u64 started)
{
    if (started == 0)
        return;
    Pool& p = pool();
    if (p.jobDone(started))
        return;
    // The bands no worker has claimed yet are drawn here.
    p.runBands(started);
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitDone(guard, started);
}

namespace
{
// Starts the job while the job before still has bands drawn or to claim;
// `dispatch` held. Returns 0 when the caller ran the job itself (after the
// bands of the jobs before left to claim, which its one band waits for),
// else counts it in `count`, and in g_jobsStartedBehindTwo when the two
// jobs before it still had bands to draw once it started.
u64 poolStartAfter(Pool& p, u64 before, BandJob job, void* argument, u32 bands, std::atomic<u64>& count)
{
    const u64 started = poolStart(p, job, argument, bands, true, true);
    if (started == 0)
    {
        p.runBandsUpTo(before);
        job(argument, 0, 1);
        return 0;
    }
    count.fetch_add(1, std::memory_order_relaxed);
    if (!p.jobDone(started - 2) && !p.jobDone(started - 1))
        g_jobsStartedBehindTwo.fetch_add(1, std::memory_order_relaxed);
    return started;
}
} // namespace

void runBandJobAfter(u64 before, BandJob job, void* argument, u32 bands)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    if (before == 0 || p.jobDone(before))
    {
        runBandJobOn(p, job, argument, bands, true);
        return;
    }
    // The caller claims what is left of the jobs before first, so that no
    // band it draws waits for one still to be claimed.
    const u64 started = poolStartAfter(p, before, job, argument, bands, g_jobsStartedAfter);
    if (started == 0)
        return;
    p.runBandsUpTo(started);
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitDone(guard, before);
    p.waitDone(guard, started);
}

u64 startBandJobAfter(u64 before, BandJob job, void* argument, u32 bands)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    if (before != 0 && !p.jobDone(before))
        return poolStartAfter(p, before, job, argument, bands, g_jobsLeftAfter);
    const u64 started = poolStart(p, job, argument, bands, true);
    if (started == 0)
        job(argument, 0, 1);
    return started;
}

} // namespace gx
