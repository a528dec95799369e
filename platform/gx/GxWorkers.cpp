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
// sleeping thread costs more than a small job. Counted in spins (each a
// pause of the core), as the stand-in reads no clock; a thread waiting
// longer than this sleeps, so an idle pool costs nothing between frames.
constexpr u32 kPoolSpins = 4096;
// Of the spins, those after which the thread also yields its core (another
// process's thread may need it more on a busy host).
constexpr u32 kPoolSpinsBeforeYield = 1024;

// True once `ready` holds, having spun for it a while.
template <typename Ready>
bool poolSpinFor(Ready ready)
{
    for (u32 i = 0; i < kPoolSpins; ++i)
    {
        if (ready())
            return true;
        if (i < kPoolSpinsBeforeYield)
            _mm_pause();
        else
            os::yieldThread();
    }
    return ready();
}

struct Pool
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    // One job at a time: draws and copies never overlap, but a second caller
    // would otherwise reuse the job fields while workers still read them.
    std::mutex dispatch;
    std::vector<os::Thread> threads;
    std::atomic<u32> bands{1};  // threads + the caller: read without the lock by every draw
    // Changed under the lock; read without it by threads spinning for a job
    // (its fields are written before it).
    std::atomic<u64> generation{0};
    // Threads still in the current job: the workers, and a caller that
    // joins a job it started and left to them. A new job waits for none.
    // Raised under the lock; a thread leaving the job lowers it alone and
    // takes the lock only to wake the waiters of the last.
    std::atomic<u32> running{0};
    std::atomic<bool> stop{false};
    u32 sleeping = 0;  // workers asleep on `wake` (under the lock)
    BandJob job = nullptr;
    void* argument = nullptr;
    std::atomic<u32> next{0};
    u32 jobBands = 0;

    ~Pool() { stopThreads(); }

    // Returns once no job runs, with the lock held.
    void waitIdle(std::unique_lock<std::mutex>& guard)
    {
        if (running.load(std::memory_order_acquire) != 0)
        {
            guard.unlock();
            poolSpinFor([&] { return running.load(std::memory_order_acquire) == 0; });
            guard.lock();
        }
        done.wait(guard, [&] { return running.load(std::memory_order_acquire) == 0; });
    }

    // The calling thread is done with the job.
    void leave()
    {
        if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            std::lock_guard<std::mutex> guard(lock);
            done.notify_all();
        }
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

    void runBands()
    {
        for (u32 b = next.fetch_add(1, std::memory_order_relaxed); b < jobBands; b = next.fetch_add(1, std::memory_order_relaxed))
            job(argument, b, jobBands);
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

// The argument is the job generation when the thread was made: a thread that
// starts late must still take part in every job given after that.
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
        // No later job starts before this thread has left this one.
        seen = p.generation.load(std::memory_order_acquire);
        p.runBands();
        p.leave();
    }
}

// Hands the job to the workers once the pool is free of the last one; the
// caller holds `dispatch`. Returns the job's generation, 0 when there are no
// workers.
u64 poolStart(Pool& p, BandJob job, void* argument, u32 bands)
{
    if (p.bands <= 1)
        return 0;
    u64 started;
    bool asleep;
    {
        std::unique_lock<std::mutex> guard(p.lock);
        p.waitIdle(guard);
        p.job = job;
        p.argument = argument;
        p.jobBands = bands == 0 ? u32(p.bands) : bands;
        p.next.store(0, std::memory_order_relaxed);
        p.running.store(u32(p.threads.size()), std::memory_order_relaxed);
        started = p.generation.load(std::memory_order_relaxed) + 1;
        p.generation.store(started, std::memory_order_release);
        asleep = p.sleeping != 0;
    }
    if (asleep)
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
        if (!os::createThread(t, poolWorker, reinterpret_cast<void*>(uintptr_t(p.generation)), 0, 8, false))
            break;  // fewer helpers: the same pictures, drawn more slowly
        p.threads.push_back(t);
        os::resumeThread(p.threads.back());
    }
    std::lock_guard<std::mutex> guard(p.lock);
    p.bands = u32(p.threads.size()) + 1;
}

u32 getDrawThreads() { return pool().bands.load(std::memory_order_relaxed); }

void runBandJob(BandJob job, void* argument, u32 bands)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    if (poolStart(p, job, argument, bands) == 0)
    {
        job(argument, 0, 1);
        return;
    }
    p.runBands();
    std::unique_lock<std::mutex> guard(p.lock);
    p.waitIdle(guard);
}

u64 startBandJob(BandJob job, void* argument, u32 bands)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> busy(p.dispatch);
    const u64 started = poolStart(p, job, argument, bands);
    if (started == 0)
        job(argument, 0, 1);
    return started;
}

bool bandJobDone(u64 started)
{
    if (started == 0)
        return true;
    // A later job only starts once this one is done.
    Pool& p = pool();
    return p.generation.load(std::memory_order_acquire) != started || p.running.load(std::memory_order_acquire) == 0;
}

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
    std::unique_lock<std::mutex> guard(p.lock);
    if (p.generation.load(std::memory_order_relaxed) != started || p.running.load(std::memory_order_acquire) == 0)
        return;  // done (a later job only starts once it is)
    // The bands no worker has taken yet are drawn here. Under the lock the
    // job cannot end, so it is still the one joined.
    p.running.fetch_add(1, std::memory_order_relaxed);
    guard.unlock();
    p.runBands();
    p.leave();
    guard.lock();
    // Once this job is done a later one may start: it is not waited for.
    if (p.generation.load(std::memory_order_relaxed) == started)
        p.waitIdle(guard);
}

} // namespace gx
