#include "QK/gameplay/Managers/Timeline/TimelineItem.h"

#include "core/memory/Memory.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(TimelineItem, mId_Serialization)

namespace TimelineItemImpl
{
// Downloaded songs may carry NaN beats; a sort whose order is not strict
// weak runs past its range. NaN goes after every number, NaNs are equal.
bool beatLess(f32 a, f32 b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}
} // namespace TimelineItemImpl

bool TimelineItem::CompareTimelineItem(const TimelineItem* a, const TimelineItem* b)
{
    using TimelineItemImpl::beatLess;
    if (beatLess(a->m_startPosition, b->m_startPosition))
        return true;
    if (beatLess(b->m_startPosition, a->m_startPosition))
        return false;
    return beatLess(a->m_endPosition, b->m_endPosition);
}

} // namespace QAN
