// The drawing pool: a fixed set of OS threads that share large draws and
// copies with the caller. Work is cut into bands of EFB rows; each band is
// drawn by one thread with every primitive of the draw in its order, and no
// two bands touch the same pixel, so the pictures are the same whatever the
// number of threads. The caller waits for every band before it returns, or
// (recorded draws) leaves the job to the workers and joins it later.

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

// The bands of a job are claimed one at a time from one word: the job's
// generation (low 32 bits), its band count and the next band to claim, so
// that a thread that comes late to a job (a worker woken after the others
// drew every band) can never claim a band of another job. A job is done
// once every band is drawn, whichever threads drew them: nobody waits for
// a worker that had nothing left to draw.
constexpr u32 kClaimBandBits = 16;
constexpr u64 kClaimBandMask = (u64(1) << kClaimBandBits) - 1;
inline u64 claimWord(u64 generation, u32 bands) { return (generation << 32) | (u64(bands) << kClaimBandBits); }
inline u32 claimGeneration(u64 claim) { return u32(claim >> 32); }
inline u32 claimBands(u64 claim) { return u32((claim >> kClaimBandBits) & kClaimBandMask); }
inline u32 claimNext(u64 claim) { return u32(claim & kClaimBandMask); }

// Bands whose drawing is marked bit by bit: a job that follows another band
// by band has no more bands than this, and neither has the one it follows.
constexpr u32 kFollowBands = 64;

// A job the pool draws: its bands' claim word, how many are drawn (and
// which, by bit, for the first 64), and what its bands run. Its fields are
// written before the claim word, and read by a thread that claimed one of
// its bands (they stay until that band is drawn); what its bands follow is
// read before a band is claimed, so it is atomic (a thread that read a
// stale claim word may read it as the slot's next job writes it, and then
// fails to claim).
struct PoolJob
{
    std::atomic<u64> claim{0};
    std::atomic<u32> finished{0};
    std::atomic<u64> drawn{0};
    BandJob job = nullptr;
    void* argument = nullptr;
    // Whether the job follows the one before band by band, and then per
    // band the bands of that job that must be drawn first; else it started
    // once the one before was done.
    std::atomic<bool> follows{false};
    std::atomic<u64> after[kFollowBands] = {};
};

struct Pool
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    // One caller at a time: a second would otherwise reuse the job fields
    // while workers still read them.
    std::mutex dispatch;
    std::vector<os::Thread> threads;
    std::atomic<u32> bands{1};  // threads + the caller: read without the lock by every draw
    // The last job started, of generation `generation`. Several may be drawn
    // at once, each in a slot of its own (generation g in jobs[g % slots]),
    // each later one drawing only rows the one before is done with. A slot
    // is taken for a new job once its old one is done; its generation and
    // claim word change under the lock.
    std::atomic<u64> generation{0};
    PoolJob jobs[BATCHES_IN_HAND];
    std::atomic<bool> stop{false};
    u32 sleeping = 0;  // workers asleep on `wake` (under the lock)
    std::atomic<u32> following{0};  // threads asleep on `done` until bands of the job before are drawn

    ~Pool() { stopThreads(); }

    // True when the job of that generation has every band drawn (or its slot
    // went to a later job, which only happens once it has).
    bool jobDone(u64 started) const
    {
        const PoolJob& j = jobs[started % BATCHES_IN_HAND];
        const u64 c = j.claim.load(std::memory_order_acquire);
        return claimGeneration(c) != u32(started) || j.finished.load(std::memory_order_acquire) >= claimBands(c);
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

    // Returns once every job started is done, with the lock held.
    void waitAll(std::unique_lock<std::mutex>& guard)
    {
        const u64 last = generation.load(std::memory_order_relaxed);
        for (u32 i = BATCHES_IN_HAND; i > 0; --i)
            waitDone(guard, last - (i - 1));
    }

    void stopThreads()
    {
        {
            // A job left to the workers is drawn whole first.
            std::unique_lock<std::mutex> guard(lock);
            waitAll(guard);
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

    // True once the bands of the job before that band `band` of the job of
    // that generation follows are drawn. The bits are read before the
    // generation: a slot taken for a later job (its bits cleared) means the
    // job it held is done.
    bool mayDraw(u64 started, u32 band) const
    {
        const PoolJob& j = jobs[started % BATCHES_IN_HAND];
        if (band >= kFollowBands || !j.follows.load(std::memory_order_relaxed))
            return true;
        const u64 need = j.after[band].load(std::memory_order_relaxed);
        if (need == 0)
            return true;
        const PoolJob& before = jobs[(started - 1) % BATCHES_IN_HAND];
        if ((before.drawn.load(std::memory_order_seq_cst) & need) == need)
            return true;
        return claimGeneration(before.claim.load(std::memory_order_acquire)) != u32(started - 1);
    }

    // Draws bands of the job of that generation until none is left to claim.
    void runBands(u64 started)
    {
        PoolJob& j = jobs[started % BATCHES_IN_HAND];
        u64 c = j.claim.load(std::memory_order_acquire);
        for (;;)
        {
            if (claimGeneration(c) != u32(started) || claimNext(c) >= claimBands(c))
                return;
            // A band is claimed once it may be drawn: the rows it shares with
            // the job before are being drawn by other threads (every band of
            // that job was claimed first), and whichever thread is up when
            // they are done takes it. A long wait sleeps, leaving the core to
            // them on a busy host.
            if (!mayDraw(started, claimNext(c)))
            {
                const u64 seen = c;
                auto moved = [&] { return mayDraw(started, claimNext(seen)) || j.claim.load(std::memory_order_acquire) != seen; };
                if (!poolSpinFor(moved))
                {
                    std::unique_lock<std::mutex> guard(lock);
                    following.fetch_add(1, std::memory_order_seq_cst);
                    done.wait(guard, moved);
                    following.fetch_sub(1, std::memory_order_relaxed);
                }
                c = j.claim.load(std::memory_order_acquire);
                continue;
            }
            if (!j.claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            const u32 count = claimBands(c), band = claimNext(c);
            j.job(j.argument, band, count);
            if (band < kFollowBands)
            {
                // Either this sees a thread that went to sleep on the band,
                // or that thread sees the band drawn.
                j.drawn.fetch_or(u64(1) << band, std::memory_order_seq_cst);
                if (following.load(std::memory_order_seq_cst) != 0)
                {
                    std::lock_guard<std::mutex> guard(lock);
                    done.notify_all();
                }
            }
            if (j.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
            {
                std::lock_guard<std::mutex> guard(lock);
                done.notify_all();
            }
            c = j.claim.load(std::memory_order_acquire);
        }
    }

    // Draws bands of every job not done, up to the one of that generation,
    // the earliest first.
    void runFrom(u64 last)
    {
        for (u64 g = last >= BATCHES_IN_HAND ? last + 1 - BATCHES_IN_HAND : 1; g <= last; ++g)
            runBands(g);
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

// The argument is the job generation when the thread was made: it takes
// part in the jobs given after it.
void* poolWorker(void* argument)
{
    Pool& p = pool();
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
        // The earlier jobs first: their bands come first on every row.
        seen = p.generation.load(std::memory_order_acquire);
        p.runFrom(seen);
    }
}

std::atomic<bool> g_wakeAlways{false};

// Hands the job to the workers once the pool is done with the jobs before
// it, or, with `after` given and `afterJob` the last job, once the slot it
// takes is free, each band then following the bands of the last job that
// `after` names for it; the caller holds `dispatch`. Returns the job's
// generation, 0 when there are no workers (or, with `wake` false, none that
// is up).
u64 poolStart(Pool& p, BandJob job, void* argument, u32 bands, bool wake, u64 afterJob = 0, const u64* after = nullptr)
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
        const bool follows = after != nullptr && afterJob == last && count <= kFollowBands &&
                             claimBands(p.jobs[last % BATCHES_IN_HAND].claim.load(std::memory_order_relaxed)) <= kFollowBands;
        if (follows)
            p.waitDone(guard, last + 1 - BATCHES_IN_HAND);
        else
            p.waitAll(guard);
        if (!wake && p.sleeping == p.threads.size())
            return 0;
        started = last + 1;
        PoolJob& j = p.jobs[started % BATCHES_IN_HAND];
        j.job = job;
        j.argument = argument;
        const bool following = follows && !p.jobDone(last);
        j.follows.store(following, std::memory_order_relaxed);
        for (u32 b = 0; following && b < count; ++b)
            j.after[b].store(after[b], std::memory_order_relaxed);
        j.finished.store(0, std::memory_order_relaxed);
        j.drawn.store(0, std::memory_order_relaxed);
        j.claim.store(claimWord(started, count), std::memory_order_release);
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

void runBandJob(BandJob job, void* argument, u32 bands, bool wake)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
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

u64 startBandJob(BandJob job, void* argument, u32 bands, u64 afterJob, const u64* after)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    const u64 started = poolStart(p, job, argument, bands, true, afterJob, after);
    if (started == 0)
        job(argument, 0, 1);
    return started;
}

bool bandJobDone(u64 started) { return started == 0 || pool().jobDone(started); }

void waitBandJobs()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitAll(guard);
}

void finishBandJob(u64 started)
{
    if (started == 0)
        return;
    Pool& p = pool();
    if (p.jobDone(started))
        return;
    // The bands no worker has claimed yet are drawn here, and then those of
    // the later jobs while this one is still drawn.
    p.runBands(started);
    const u64 last = p.generation.load(std::memory_order_acquire);
    for (u64 g = started + 1; g <= last && !p.jobDone(started); ++g)
        p.runBands(g);
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitDone(guard, started);
}

} // namespace gx
