#pragma once

#include "core/Types.h"
#include "core/system/OSMutex.h"
#include "engine/resources/InstallProgressObserverBase.h"

#include "core/container/list.h"

namespace QAN
{

// Collects the install service's reports about the songs' data, from any
// thread, for the song database to apply on the main thread. A report names
// its song by unique id (never by entry address), so one still queued when
// the entry is deleted reaches nothing.
class QK_SongDBInstallProgressObserver : public InstallProgressObserverBase
{
public:
    struct ProgressEventData
    {
        unsigned long param = 0;
        f32 progress = 0.0f;
    };

    void complete(unsigned long param) override;
    void changed(unsigned long param, float progress) override;
    // The oldest report, removed; false when none is queued.
    bool popProgressEvent(ProgressEventData& out);
    void clear();

private:
    OSMutex m_cs;
    list<ProgressEventData> m_events;
};

} // namespace QAN
