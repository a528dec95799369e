#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class NewsMessage;

// A source of news: refreshed every frame by the news feed manager, it
// pushes what it produced into m_messages, where the manager takes it.
class NewsNotifierInterface : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(NewsNotifierInterface, IRTTIObject)

public:
    NewsNotifierInterface() = default;
    // Deletes the messages nobody took.
    ~NewsNotifierInterface() override;

    // Counts m_refreshTimer against m_refreshFrequency (at once when
    // `force` is set) and pushes new messages.
    virtual void refresh(int force, f32 dt) = 0;

    bool hasPendingMessages() const { return !m_messages.empty(); }
    // The message pushed last, handed over; null when none is pending.
    NewsMessage* popPendingMessage();

    f32 m_refreshTimer = 0.0f;
    f32 m_refreshFrequency = 0.0f;
    vector<NewsMessage*> m_messages;
};

} // namespace QAN
