/*
 * Passes the library's counts of queued and finished work to one named lane, looked up at
 * construction and kept.
 */
#include "engine/vexo/VexoWorkTracker.h"

#include "platform/os/work.h"

namespace QAN
{

const char* const VexoWorkTracker::LANE_NAME = "video decoder commands";

VexoWorkTracker::VexoWorkTracker()
    : m_lane(os::workLane(LANE_NAME))
{
}

void VexoWorkTracker::OnWorkQueued(uint32_t count) { os::workQueued(m_lane, count); }

void VexoWorkTracker::OnWorkDone(uint32_t count) { os::workDone(m_lane, count); }

} // namespace QAN
