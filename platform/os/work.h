#pragma once

// Hand-over points for background work in fixed-step runs.
//
// Workers (loaders, decompression, streaming, the disc's asynchronous reads)
// count the items they are given on a lane: workQueued when an item is handed
// to the worker, workDone once its result is in place for the main thread.
// In a fixed-step run the frame loop calls settleWork at fixed points of each
// pass; it returns when every lane has finished everything it was given, work
// that finished work queued included. So what a pass sees of its workers does
// not depend on how fast the host runs them. Normal runs never wait: settling
// is off unless the loop switches it on.
//
// Counting is cheap (one short lock); every call is safe from any thread.

#include "core/Types.h"
#include "platform/os/os.h"

#include <string>

namespace os
{

struct WorkLane;

// The lane of the given name, made on first use; it lives for the process.
WorkLane* workLane(const char* name);
// Null lanes are ignored, so a worker may count before it has a lane.
void workQueued(WorkLane* lane, u32 count = 1);
void workDone(WorkLane* lane, u32 count = 1);
// Items given to the lane and not done yet.
u64 workOutstanding(const WorkLane* lane);
// A worker that paces itself by the console clock says so before it waits:
// until getTime() reaches `until` its lane does not hold settleWork back, and
// from then on it does again, until the worker pauses again or is done. So a
// fixed-step pass sees exactly the work the clock allowed up to its time.
// A negative `until` ends the pause.
void workPauseUntil(WorkLane* lane, Tick until);

void setWorkSettling(bool on);
bool isWorkSettling();
// With settling on: waits until no lane has work outstanding. False when the
// real-time limit ran out first, with the busy lanes named in `busy`. With
// settling off: true at once.
bool settleWork(Tick realTimeLimit, std::string* busy = nullptr);

} // namespace os
