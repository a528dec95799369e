/*
 * Queues progress reports first in, first out, under a mutex of its own; completion is stored as a
 * change to 1.0, so the code that pops the events needs no separate case for a finished install.
 */
#include "QK/gameplay/Managers/QK_SongDBInstallProgressObserver.h"

#include "core/system/csAutoLock.h"

namespace QAN
{

void QK_SongDBInstallProgressObserver::complete(unsigned long param)
{
    changed(param, 1.0f);
}

void QK_SongDBInstallProgressObserver::changed(unsigned long param, float progress)
{
    csAutoLock lock(m_cs);
    m_events.push_back(ProgressEventData{param, progress});
}

bool QK_SongDBInstallProgressObserver::popProgressEvent(ProgressEventData& out)
{
    csAutoLock lock(m_cs);
    if (m_events.empty())
        return false;
    out = m_events.front();
    m_events.pop_front();
    return true;
}

void QK_SongDBInstallProgressObserver::clear()
{
    csAutoLock lock(m_cs);
    m_events.clear();
}

} // namespace QAN
