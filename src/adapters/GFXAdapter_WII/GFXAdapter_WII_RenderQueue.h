#pragma once

#include "core/Types.h"

namespace QAN
{

// One frame handed from the CPU to the graphics processor.
struct QItem_
{
    // CPU FIFO write pointer after the frame's drawing, before its copy:
    // the first break point, where the processor waits while the copy's
    // target is on display.
    void* writePtr = nullptr;
    // CPU FIFO write pointer after the frame's copy: the second break point,
    // where the frame is done and may be shown.
    void* copyEndPtr = nullptr;
    // External frame buffer the frame is copied into.
    u8* copyXFB = nullptr;
    // The processor has gone past writePtr and runs the copy.
    bool copying = false;
};

// A ring of five frames. The frame protocol never holds more than one, so
// running out of slots (or reading an empty ring) means the protocol broke:
// the program stops rather than drop or invent a frame.
struct Queue_
{
    static constexpr u16 CAPACITY = 5;
    static constexpr u16 EMPTY = CAPACITY;
    QItem_ entry[CAPACITY];
    // Slot of the newest record; EMPTY when there is none.
    u16 top = EMPTY;
    // Slot of the oldest record.
    u16 bot = 0;
};

void init_queue(Queue_& q);
// Stores a copy of `item` as the newest record; answers its slot.
u16 enqueue(Queue_& q, const QItem_& item);
// Removes and answers the oldest record.
QItem_ dequeue(Queue_& q);
// The oldest record, left in place.
QItem_ queue_front(const Queue_& q);
// The oldest record, to change in place.
QItem_& queue_front_ref(Queue_& q);
bool queue_empty(const Queue_& q);
u32 queue_length(const Queue_& q);

} // namespace QAN
