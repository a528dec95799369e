#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"

#include "core/Log.h"
#include "core/strings/String8.h"

namespace QAN
{

void TRCManagerAdapter::addMessage(u32 errorContext)
{
    ++m_messageCount;
    m_lastMessageContext = errorContext;
    QAN_LOG_WARNING("System message %u raised", errorContext);
}

StringID TRCManagerAdapter::getValidateItemId(const TRCMessage_Base*) const
{
    return StringID::Invalid;
}

StringID TRCManagerAdapter::getBackItemId(const TRCMessage_Base*) const
{
    return StringID::Invalid;
}

StringID TRCManagerAdapter::getButtonIDFromButtonType(ButtonType) const
{
    return StringID::Invalid;
}

bool TRCManagerAdapter::isDisplayingMessage(const TRCMessage_Base*) const
{
    return false;
}

void TRCManagerAdapter::buildMessageField(const StringID&, const String8&, u32) {}

void TRCManagerAdapter::buildTitleField(const StringID&, const String8&, u32) {}

void TRCManagerAdapter::buildButtonField(const StringID&, const String8&, ButtonType) {}

void TRCManagerAdapter::addListener(CloseListener listener, void* parameter)
{
    if (listener)
        m_closeListeners.push_back(ListenerEntry{listener, parameter});
}

void TRCManagerAdapter::removeListener(CloseListener listener, void* parameter)
{
    for (u32 i = 0; i < m_closeListeners.size(); ++i)
    {
        if (m_closeListeners[i].m_listener == listener && m_closeListeners[i].m_parameter == parameter)
        {
            m_closeListeners.removeAt(i);
            return;
        }
    }
}

void TRCManagerAdapter::notifyCloseListeners(const StringID& item, TRCMessage_Base* box)
{
    // A listener may register or remove listeners while it runs.
    const vector<ListenerEntry> listeners = m_closeListeners;
    for (const ListenerEntry& entry : listeners)
        entry.m_listener(item, box, entry.m_parameter);
}

} // namespace QAN
