#pragma once

#include "core/Types.h"

#include <atomic>

namespace QAN
{

// Downloaded content: asks for the content roots to be enumerated again.
// Requests are counted (any thread may ask); the enumeration thread takes
// them with takeEnumerationRequests.
class DlcManager
{
public:
    DlcManager() = default;
    virtual ~DlcManager() = default;

    void startEnumeration() { m_enumerationRequests.fetch_add(1); }
    // Answers the requests made since the last call and clears them.
    u32 takeEnumerationRequests() { return m_enumerationRequests.exchange(0); }
    void stopThread() { m_stopped = 1; }
    bool isStopped() const { return m_stopped != 0; }

private:
    std::atomic<u32> m_enumerationRequests{0};
    int m_stopped = 0;
};

} // namespace QAN
