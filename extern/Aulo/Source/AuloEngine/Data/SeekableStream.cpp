/*
 * Gives a window over a parent stream its own coordinates, clamping seeks and reads to the
 * window's size. The window stores no position: it is derived from the parent's, so anything else
 * that moves the parent moves the window too.
 */
#include "AuloEngine/Data/SeekableStream.h"

namespace aulo
{

bool SeekableStream::clampedSeekTarget(u64 position, int type, u64 current, u64 size, u64& target)
{
    u64 base = 0;
    if (type == SeekType_Current)
        base = current < size ? current : size;
    else if (type != SeekType_Begin)
        return false;
    // The base never exceeds the size, so the subtraction cannot wrap, whereas adding first could
    // overflow on a huge position. With size 100, current 40 and position 80, 80 > 60 and the
    // target is 100.
    target = position > size - base ? size : base + position;
    return true;
}

void SeekableStreamPart::set(SeekableStream* stream, u64 begin, u64 size)
{
    m_stream = stream;
    m_begin = begin;
    m_size = size;
    seek(0, SeekType_Begin);
}

u64 SeekableStreamPart::stream(void* buffer, u64 size)
{
    if (!m_stream)
        return 0;
    // Never hand out the bytes that follow the window.
    const u64 position = getCurrentPos();
    const u64 left = position < m_size ? m_size - position : 0;
    return m_stream->stream(buffer, size < left ? size : left);
}

void SeekableStreamPart::close()
{
    if (m_stream)
        m_stream->close();
}

u64 SeekableStreamPart::seek(u64 position, int type)
{
    if (!m_stream)
        return 0;
    u64 target = 0;
    if (!clampedSeekTarget(position, type, getCurrentPos(), m_size, target))
        return getCurrentPos();
    m_stream->seek(m_begin + target, SeekType_Begin);
    return getCurrentPos();
}

u64 SeekableStreamPart::getCurrentPos() const
{
    if (!m_stream)
        return 0;
    const u64 position = m_stream->getCurrentPos();
    return position > m_begin ? position - m_begin : 0;
}

} // namespace aulo
