#pragma once

#include "core/Types.h"

namespace KaraokeScoring
{

// Fixed ring of floats holding at most allocatedSize - 1 values (one slot
// stays free to tell full from empty). Its storage comes from the microphone
// category once, at construction.
class SimpleQueue
{
public:
    // Room for `capacity` values (allocatedSize = capacity + 1); a
    // non-positive capacity or a failed allocation gives a queue that takes
    // nothing.
    explicit SimpleQueue(s32 capacity);
    ~SimpleQueue();
    SimpleQueue(const SimpleQueue&) = delete;
    SimpleQueue& operator=(const SimpleQueue&) = delete;

    s32 size() const;
    bool isEmpty() const { return m_front == m_rear; }
    // False (nothing stored) when full.
    bool push(f32 value);
    // Drops the oldest value; nothing when empty.
    void pop();
    // The most recently pushed value; 0 when empty.
    f32 newest() const;
    // The i-th value from the oldest (0 <= i < size()).
    f32 at(s32 i) const;
    void clear();

    f32* m_values = nullptr;
    s32 m_allocatedSize = 0;
    s32 m_front = 0;
    s32 m_rear = 0;
};

} // namespace KaraokeScoring
