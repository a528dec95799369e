/*
 * Merges the messages of several notifiers into one list ordered by time. Each update() refreshes
 * the notifiers, drains their pending messages into m_messages and, if anything came, sorts and
 * trims the list. Ownership of a message passes from notifier to manager on the way. terminate()
 * deletes both notifiers and messages, and the destructor goes through it too.
 */
#include "QK/gameplay/Managers/NewsFeed/QK_NewsFeedManager.h"

#include "QK/gameplay/Managers/NewsFeed/NewsMessage.h"
#include "QK/gameplay/Managers/NewsFeed/NewsNotifierInterface.h"
#include "core/memory/Memory.h"

#include <algorithm>
#include <ctime>

namespace QAN
{

QK_NewsFeedManager* QK_NewsFeedManager::s_instance = nullptr;

void QK_NewsFeedManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_NewsFeedManager();
}

void QK_NewsFeedManager::destroy()
{
    QK_NewsFeedManager* manager = s_instance;
    // Cleared first, so getptr() already answers null while the manager is being deleted.
    s_instance = nullptr;
    deleteCategory(manager);
}

QK_NewsFeedManager::QK_NewsFeedManager() : EventBroadcaster(String8("QK_NewsFeedManager")) {}

QK_NewsFeedManager::~QK_NewsFeedManager()
{
    terminate();
}

void QK_NewsFeedManager::terminate()
{
    removeAllNotifiers();
    reset();
}

void QK_NewsFeedManager::reset()
{
    for (NewsMessage* message : m_messages)
        deleteCategory(message);
    m_messages.clear();
    m_isActive = 1;
}

void QK_NewsFeedManager::removeAllNotifiers()
{
    for (NewsNotifierInterface* notifier : m_notifiers)
        deleteCategory(notifier);
    m_notifiers.clear();
}

void QK_NewsFeedManager::removeLastMessage()
{
    if (m_messages.empty())
        return;
    deleteCategory(m_messages[m_messages.size() - 1]);
    m_messages.removeAt(m_messages.size() - 1);
}

void QK_NewsFeedManager::addNotifier(NewsNotifierInterface* notifier)
{
    if (notifier)
        m_notifiers.push_back(notifier);
}

bool QK_NewsFeedManager::compareMessageTimes(const NewsMessage* a, const NewsMessage* b)
{
    // Strictly greater, as std::sort requires: equal times answer false both ways, and their order
    // is left open.
    return std::difftime(std::time_t(a->m_timestamp), std::time_t(b->m_timestamp)) > 0.0;
}

void QK_NewsFeedManager::update(f32 dt)
{
    // A forced refresh asked for while inactive stays pending, since the flag is cleared only at
    // the end.
    if (!m_isActive)
        return;
    bool arrived = false;
    for (NewsNotifierInterface* notifier : m_notifiers)
    {
        if (!notifier)
            continue;
        notifier->refresh(m_forceRefresh, dt);
        while (notifier->hasPendingMessages())
            if (NewsMessage* message = notifier->popPendingMessage())
            {
                m_messages.push_back(message);
                arrived = true;
            }
    }
    if (arrived)
    {
        std::sort(m_messages.begin(), m_messages.end(), &QK_NewsFeedManager::compareMessageTimes);
        // The oldest stand last after the sort: with a limit of 3 and times 50, 40, 30, 20, 10,
        // first the 10 goes, then the 20.
        while (m_messages.size() > m_messageLimit)
            removeLastMessage();
    }
    m_forceRefresh = 0;
}

} // namespace QAN
