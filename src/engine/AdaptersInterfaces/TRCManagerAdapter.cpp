#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"

#include "core/Log.h"

namespace QAN
{

void TRCManagerAdapter::addMessage(u32 errorContext)
{
    ++m_messageCount;
    m_lastMessageContext = errorContext;
    QAN_LOG_WARNING("System message %u raised", errorContext);
}

} // namespace QAN
