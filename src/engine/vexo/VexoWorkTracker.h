#pragma once

#include "vexo/Facade.h"

namespace os
{
struct WorkLane;
}

namespace QAN
{

// Counts the commands handed to decoder threads on a work lane, so that a
// fixed-step pass takes over only after every command it sent has run.
class VexoWorkTracker : public vexo::WorkTracker
{
public:
    VexoWorkTracker();
    void OnWorkQueued(uint32_t count) override;
    void OnWorkDone(uint32_t count) override;

    static const char* const LANE_NAME;

private:
    os::WorkLane* m_lane = nullptr;
};

} // namespace QAN
