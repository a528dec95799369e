/*
 * Holds back audio streaming requests for as long as a disable is asked for.
 */
#include "engine/AdaptersInterfaces/QANStreamingThread.h"

#include "core/system/ThreadSettings.h"

namespace QAN
{

QANStreamingThread::QANStreamingThread() { setClientData(eThreadId_Sound); }

bool QANStreamingThread::canProcessRequest()
{
    // The request takes effect here, at the next call, not when it is set.
    m_isDisabled.store(m_disableRequest.load() ? 1 : 0);
    return m_isDisabled.load() == 0;
}

} // namespace QAN
