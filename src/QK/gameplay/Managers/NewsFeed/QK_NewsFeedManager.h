#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class NewsMessage;
class NewsNotifierInterface;

// Gathers the news of its notifiers into one list, newest first, keeping at
// most m_messageLimit of them. It owns the notifiers and every message it
// has taken. Main thread only.
class QK_NewsFeedManager : public EventBroadcaster
{
public:
    static void create();
    static void destroy();
    static QK_NewsFeedManager* getptr() { return s_instance; }

    QK_NewsFeedManager();
    // Notifiers and messages go with it.
    ~QK_NewsFeedManager() override;

    virtual void init() { reset(); }
    virtual void terminate();
    // Refreshes the notifiers, takes their messages, sorts and trims.
    virtual void update(f32 dt);

    // No message, active again.
    void reset();
    void removeAllNotifiers();
    // The oldest message goes.
    void removeLastMessage();
    void forceRefresh() { m_forceRefresh = 1; }
    void setMessageLimit(u32 limit) { m_messageLimit = limit; }
    // The manager owns the notifier from now on; null is ignored.
    void addNotifier(NewsNotifierInterface* notifier);
    // True when `a` is newer than `b`.
    static bool compareMessageTimes(const NewsMessage* a, const NewsMessage* b);

    int m_isActive = 1;
    int m_forceRefresh = 0;
    vector<NewsNotifierInterface*> m_notifiers;
    vector<NewsMessage*> m_messages;
    u32 m_messageLimit = 0;

private:
    static QK_NewsFeedManager* s_instance;
};

} // namespace QAN
