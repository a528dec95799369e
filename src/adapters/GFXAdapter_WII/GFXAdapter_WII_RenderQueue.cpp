/*
 * Ring buffer whose two indices are both inclusive, top on the newest record and bot on the
 * oldest, so top == bot means one record and emptiness needs the separate EMPTY value, which
 * dequeue puts back when it takes the last one.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII_RenderQueue.h"

#include "platform/os/os.h"

namespace QAN
{

namespace
{
constexpr const char* kRenderQueueSource = "GFXAdapter_WII";
}

void init_queue(Queue_& q)
{
    q.top = Queue_::EMPTY;
    q.bot = 0;
}

bool queue_empty(const Queue_& q) { return q.top == Queue_::EMPTY; }

u16 enqueue(Queue_& q, const QItem_& item)
{
    if (queue_empty(q))
        q.bot = q.top = 0;
    else
    {
        // Landing on bot after this step means all five slots were already taken.
        q.top = u16((q.top + 1) % Queue_::CAPACITY);
        if (q.top == q.bot)
            os::panic(kRenderQueueSource, "queue overflow");
    }
    q.entry[q.top] = item;
    return q.top;
}

QItem_ dequeue(Queue_& q)
{
    if (queue_empty(q))
        os::panic(kRenderQueueSource, "queue underflow");
    const QItem_ item = q.entry[q.bot];
    if (q.bot == q.top)
        q.top = Queue_::EMPTY;
    else
        q.bot = u16((q.bot + 1) % Queue_::CAPACITY);
    return item;
}

QItem_ queue_front(const Queue_& q)
{
    if (queue_empty(q))
        os::panic(kRenderQueueSource, "queue_top: queue empty");
    return q.entry[q.bot];
}

QItem_& queue_front_ref(Queue_& q)
{
    if (queue_empty(q))
        os::panic(kRenderQueueSource, "queue_top: queue empty");
    return q.entry[q.bot];
}

u32 queue_length(const Queue_& q)
{
    if (queue_empty(q))
        return 0;
    // When wrapped, bot 4 and top 1 give 1 + 5 + 1 - 4 = 3 records, in slots 4, 0 and 1.
    return q.top >= q.bot ? u32(q.top - q.bot + 1) : u32(q.top + Queue_::CAPACITY + 1 - q.bot);
}

} // namespace QAN
