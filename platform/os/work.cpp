/*
 * Counts queued and finished items per named lane under one shared mutex, so a frame loop can
 * block until its workers catch up. Workers raise the counts with workQueued and workDone, or
 * excuse a lane for a while with workPauseUntil. The last two wake settleWork, which tests the
 * lanes again under the same lock and waits only while settling is on.
 */
#include "platform/os/work.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace os
{

struct WorkLane
{
    std::string name;
    u64 queued = 0;
    u64 done = 0;
    Tick pausedUntil = -1; // console time a pacing worker waits for, -1 none
};

namespace
{
struct WorkBoard
{
    std::mutex lock;
    std::condition_variable idle;
    std::deque<WorkLane> lanes; // a deque: lanes never move
    bool settling = false;
};

WorkBoard& board()
{
    static WorkBoard* s_board = new WorkBoard; // outlives every worker
    return *s_board;
}

bool allIdle(const WorkBoard& b)
{
    // A lane with 5 queued, 3 done and pausedUntil 1000 counts as idle at time 999 and as busy
    // from 1000 on.
    for (const WorkLane& lane : b.lanes)
        if (lane.done < lane.queued && !(lane.pausedUntil >= 0 && getTime() < lane.pausedUntil))
            return false;
    return true;
}
} // namespace

WorkLane* workLane(const char* name)
{
    WorkBoard& b = board();
    std::lock_guard<std::mutex> guard(b.lock);
    // A null name shares the lane of the empty name.
    const std::string key = name ? name : "";
    for (WorkLane& lane : b.lanes)
        if (lane.name == key)
            return &lane;
    b.lanes.push_back(WorkLane{key, 0, 0, -1});
    return &b.lanes.back();
}

void workQueued(WorkLane* lane, u32 count)
{
    if (!lane)
        return;
    WorkBoard& b = board();
    std::lock_guard<std::mutex> guard(b.lock);
    lane->queued += count;
}

void workDone(WorkLane* lane, u32 count)
{
    if (!lane)
        return;
    WorkBoard& b = board();
    {
        std::lock_guard<std::mutex> guard(b.lock);
        // More done than queued would hide later work from the wait.
        lane->done = std::min(lane->queued, lane->done + count);
        // Finishing an item also ends the pause, so items still queued hold settleWork back again.
        lane->pausedUntil = -1;
    }
    b.idle.notify_all();
}

u64 workOutstanding(const WorkLane* lane)
{
    if (!lane)
        return 0;
    WorkBoard& b = board();
    std::lock_guard<std::mutex> guard(b.lock);
    return lane->queued - lane->done;
}

void workPauseUntil(WorkLane* lane, Tick until)
{
    if (!lane)
        return;
    WorkBoard& b = board();
    {
        std::lock_guard<std::mutex> guard(b.lock);
        lane->pausedUntil = until < 0 ? -1 : until;
    }
    b.idle.notify_all();
}

void setWorkSettling(bool on)
{
    WorkBoard& b = board();
    std::lock_guard<std::mutex> guard(b.lock);
    b.settling = on;
}

bool isWorkSettling()
{
    WorkBoard& b = board();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.settling;
}

bool settleWork(Tick realTimeLimit, std::string* busy)
{
    WorkBoard& b = board();
    std::unique_lock<std::mutex> guard(b.lock);
    // Read once on entry: switching settling off later does not release a wait already begun.
    if (!b.settling)
        return true;
    // Fixed before the loop, so repeated wake-ups cannot stretch the limit.
    const Tick deadline = getRealTime() + realTimeLimit;
    while (!allIdle(b))
    {
        const Tick left = deadline - getRealTime();
        if (left <= 0)
        {
            if (busy)
            {
                busy->clear();
                for (const WorkLane& lane : b.lanes)
                {
                    // The inverse of the test in allIdle; change both together, or the report
                    // names the wrong lanes.
                    if (lane.done >= lane.queued || (lane.pausedUntil >= 0 && getTime() < lane.pausedUntil))
                        continue;
                    if (!busy->empty())
                        *busy += ", ";
                    *busy += lane.name + " (" + std::to_string(lane.queued - lane.done) + ")";
                }
            }
            return false;
        }
        // Waiting releases the lock, which workDone needs to make progress. Early wake-ups do no
        // harm because the loop tests the lanes again.
        b.idle.wait_for(guard, std::chrono::microseconds(ticksToMicroseconds(left)));
    }
    return true;
}

} // namespace os
