// The drawing pool: a fixed set of OS threads that share large draws and
// copies with the caller. Work is cut into bands of EFB rows; each band is
// drawn by one thread with every primitive of the draw in its order, and no
// two bands touch the same pixel, so the pictures are the same whatever the
// number of threads. The caller waits for every band before it returns, or
// (recorded draws) leaves the job to the workers and joins it later.

#include "platform/gx/GxInternal.h"
#include "platform/os/os.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace gx
{

namespace
{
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
    u64 generation = 0;
    // Threads still in the current job: the workers, and a caller that
    // joins a job it started and left to them. A new job waits for none.
    u32 running = 0;
    bool stop = false;
    BandJob job = nullptr;
    void* argument = nullptr;
    std::atomic<u32> next{0};
    u32 jobBands = 0;

    ~Pool() { stopThreads(); }

    void stopThreads()
    {
        {
            // A job left to the workers is drawn whole first.
            std::unique_lock<std::mutex> guard(lock);
            done.wait(guard, [&] { return running == 0; });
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
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(p.lock);
            p.wake.wait(guard, [&] { return p.stop || p.generation != seen; });
            if (p.stop)
                return nullptr;
            seen = p.generation;
        }
        p.runBands();
        std::lock_guard<std::mutex> guard(p.lock);
        if (--p.running == 0)
            p.done.notify_all();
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
    {
        std::unique_lock<std::mutex> guard(p.lock);
        p.done.wait(guard, [&] { return p.running == 0; });
        p.job = job;
        p.argument = argument;
        p.jobBands = bands == 0 ? u32(p.bands) : bands;
        p.next.store(0, std::memory_order_relaxed);
        p.running = u32(p.threads.size());
        started = ++p.generation;
    }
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
    p.done.wait(guard, [&] { return p.running == 0; });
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
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.generation != started || p.running == 0;
}

void waitBandJobs()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.done.wait(guard, [&] { return p.running == 0; });
}

void finishBandJob(u64 started)
{
    if (started == 0)
        return;
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    if (p.generation != started || p.running == 0)
        return;  // done (a later job only starts once it is)
    // The bands no worker has taken yet are drawn here.
    ++p.running;
    guard.unlock();
    p.runBands();
    guard.lock();
    if (--p.running == 0)
        p.done.notify_all();
    p.done.wait(guard, [&] { return p.generation != started || p.running == 0; });
}

} // namespace gx
