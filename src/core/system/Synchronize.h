#pragma once

#include "core/Types.h"

namespace QAN
{

class QAN_THREAD_EVENT;

// Thin entry points over the event object, plus the calling thread's id.
// A null event is logged and ignored (the waits then answer at once).
class Synchronize
{
public:
    static void createEvent(QAN_THREAD_EVENT* event, const char* name, bbool autoReset);
    static void setEvent(QAN_THREAD_EVENT* event);
    static void resetEvent(QAN_THREAD_EVENT* event);
    static void waitEvent(QAN_THREAD_EVENT* event);
    // False on time-out (or a null event).
    static bool waitEventTimeout(QAN_THREAD_EVENT* event, u32 milliseconds);

    // Small engine-assigned number of the calling thread, stable for its life
    // and never 0 or 0xFFFFFFFF (the table's "no thread" value).
    static u32 getCurrentThreadId();
};

} // namespace QAN
