/*
 * Keeps floats in a ring: m_front indexes the oldest value, m_rear the slot the next push fills,
 * and both wrap at m_allocatedSize. Equal indices mean empty.
 */
#include "engine/karaoke/SimpleQueue.h"

#include "core/memory/Memory.h"

namespace KaraokeScoring
{

SimpleQueue::SimpleQueue(s32 capacity)
{
    if (capacity <= 0)
        return;
    m_values = static_cast<f32*>(QAN::Memory::callocCategory(static_cast<size_t>(capacity) + 1, sizeof(f32),
                                                             QAN::MemoryId::mId_Microphone));
    if (m_values)
        m_allocatedSize = capacity + 1;
}

SimpleQueue::~SimpleQueue()
{
    QAN::Memory::free(m_values);
}

s32 SimpleQueue::size() const
{
    // After a wrap the rear lies below the front: with 8 slots, front 6 and rear 2, the size is 8
    // - 4 = 4.
    return (m_rear >= m_front) ? m_rear - m_front : m_allocatedSize - (m_front - m_rear);
}

bool SimpleQueue::push(f32 value)
{
    // The zero test comes first, since the modulo would divide by zero without storage.
    if (m_allocatedSize == 0 || (m_rear + 1) % m_allocatedSize == m_front)
        return false;
    m_values[m_rear] = value;
    m_rear = (m_rear + 1) % m_allocatedSize;
    return true;
}

void SimpleQueue::pop()
{
    if (!isEmpty())
        m_front = (m_front + 1) % m_allocatedSize;
}

f32 SimpleQueue::newest() const
{
    if (isEmpty())
        return 0.0f;
    return m_values[(m_rear + m_allocatedSize - 1) % m_allocatedSize];
}

f32 SimpleQueue::at(s32 i) const
{
    return m_values[(m_front + i) % m_allocatedSize];
}

void SimpleQueue::clear()
{
    m_front = 0;
    m_rear = 0;
}

} // namespace KaraokeScoring
