#pragma once

namespace QAN
{

// Receiver of host-system events (window focus, resize on desktop hosts).
// Views derive from it; the console sends none, so it has no operation yet.
class SystemAdapter_Listener
{
public:
    virtual ~SystemAdapter_Listener() = default;
};

} // namespace QAN
