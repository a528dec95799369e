#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

#include <map>
#include <string>

namespace QAN
{

class TrackingTag;

// Sends tracking tags through the engine's tracking adapter and counts the
// sends per tag name.
class TrackingManager
{
public:
    TrackingManager() = default;
    virtual ~TrackingManager() = default;

    // With tracking enabled and an adapter: the tag's name, each attribute's
    // name and text in order, the send; then, once the service took it, the
    // count and the tag's reset. Otherwise the tag is not counted and keeps
    // its values.
    void sendTag(TrackingTag& tag);
    u32 getSendCount(const TrackingTag& tag) const;

    bool isTrackingEnabled() const { return m_isTrackingEnabled != 0; }
    void setTrackingEnabled(bool enabled) { m_isTrackingEnabled = enabled ? 1 : 0; }

private:
    std::map<std::string, u32> m_tagSendCounters;
    int m_isTrackingEnabled = 1;
};

} // namespace QAN
