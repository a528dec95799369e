/*
 * Keeps the messages a news source has produced until popPendingMessage() hands them over, last
 * one first, together with the duty to delete them.
 */
#include "QK/gameplay/Managers/NewsFeed/NewsNotifierInterface.h"

#include "QK/gameplay/Managers/NewsFeed/NewsMessage.h"
#include "core/memory/Memory.h"

namespace QAN
{

NewsNotifierInterface::~NewsNotifierInterface()
{
    for (NewsMessage* message : m_messages)
        deleteCategory(message);
    m_messages.clear();
}

NewsMessage* NewsNotifierInterface::popPendingMessage()
{
    if (m_messages.empty())
        return nullptr;
    NewsMessage* last = m_messages[m_messages.size() - 1];
    m_messages.removeAt(m_messages.size() - 1);
    return last;
}

} // namespace QAN
