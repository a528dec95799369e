#include "online/tracking/TrackingManager.h"

#include "engine/AdaptersInterfaces/TrackingAdapter.h"
#include "engine/singleton/Singletons.h"
#include "online/tracking/TrackingTag.h"

namespace QAN
{

void TrackingManager::sendTag(TrackingTag& tag)
{
    TrackingAdapter* adapter = Singletons::get()->m_trackingAdapter;
    if (!m_isTrackingEnabled || !adapter)
        return;
    adapter->startTag(tag.getName());
    String8 text;
    for (TrackingTagAttribAbstract* attrib : tag.getAttribs())
    {
        attrib->serializeValue(text);
        adapter->appendAttribute(attrib->getName(), text.cStr());
    }
    // A tag the service did not take (no log-in yet) is not counted: a tag
    // sent once per run goes the next time it is asked for, and keeps its
    // values until then.
    if (!adapter->sendTag())
        return;
    ++m_tagSendCounters[tag.getName()];
    tag.reset();
}

u32 TrackingManager::getSendCount(const TrackingTag& tag) const
{
    const auto found = m_tagSendCounters.find(tag.getName());
    return found == m_tagSendCounters.end() ? 0 : found->second;
}

} // namespace QAN
