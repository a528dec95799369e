#pragma once

#include "core/Types.h"
#include "core/system/Thread.h"

namespace QAN
{

class QAN_THREAD_EVENT;

// Start and stop of the resource subsystem's own engine threads (the
// resource loader and the decompression worker). They are made by the thread
// manager but not left on its list: their owner alone stops and frees them,
// so nothing else can free one the owner still holds. A stop is never an
// asynchronous cancel: the thread is asked to end, woken and waited for a
// bounded time.
namespace WorkerThread
{
// Null, with an error logged, without a thread manager or when the thread
// cannot start. `wake` is set by a stop request.
Thread* start(u32 threadRow, ThreadFunction function, void* argument, QAN_THREAD_EVENT* wake);
// The same for a thread with settings of its own, which must outlive it.
Thread* start(ThreadSettings& settings, ThreadFunction function, void* argument, QAN_THREAD_EVENT* wake);
// Asks the thread to end, waits a bounded time and frees it. False when the
// thread did not end in time (it is then let go, still running).
bool stop(Thread* thread);
} // namespace WorkerThread

} // namespace QAN
