#pragma once

#include "core/Types.h"

namespace QAN
{

// State record of the online module's session, kept by the service locator
// from start-up to exit.
class OLM_PeltaInterface
{
public:
    OLM_PeltaInterface() = default;
    virtual ~OLM_PeltaInterface();

    s32 m_state = 0;
    // All bits set but the lowest: no session yet.
    u64 m_workingSession = static_cast<u64>(-2);
};

} // namespace QAN
