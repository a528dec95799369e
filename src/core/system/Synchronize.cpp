/*
 * Forwards event calls to the event object passed in, which does its own locking, so no state is
 * kept here.
 */
#include "core/system/Synchronize.h"

#include "core/Log.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "platform/os/os.h"

namespace QAN
{

void Synchronize::createEvent(QAN_THREAD_EVENT* event, const char* name, bbool autoReset)
{
    QAN_CHECK_RETURN_VOID(event, "Synchronize::createEvent: null event");
    // The event is already constructed; init clears its signal and picks the reset mode, so a
    // repeated call drops a pending set.
    event->init(name, autoReset);
}

void Synchronize::setEvent(QAN_THREAD_EVENT* event)
{
    QAN_CHECK_RETURN_VOID(event, "Synchronize::setEvent: null event");
    event->set();
}

void Synchronize::resetEvent(QAN_THREAD_EVENT* event)
{
    QAN_CHECK_RETURN_VOID(event, "Synchronize::resetEvent: null event");
    event->reset();
}

void Synchronize::waitEvent(QAN_THREAD_EVENT* event)
{
    QAN_CHECK_RETURN_VOID(event, "Synchronize::waitEvent: null event");
    // Returns without blocking if the flag is already set; an auto-reset event clears it on the
    // way out.
    event->wait();
}

bool Synchronize::waitEventTimeout(QAN_THREAD_EVENT* event, u32 milliseconds)
{
    QAN_CHECK_RETURN(event, false, "Synchronize::waitEventTimeout: null event");
    // The flag is tested before the deadline, so an event already set gives true even with 0
    // milliseconds.
    return event->waitTimeout(milliseconds);
}

u32 Synchronize::getCurrentThreadId() { return os::getCurrentThreadId(); }

} // namespace QAN
