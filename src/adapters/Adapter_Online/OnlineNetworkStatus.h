#pragma once

#include "core/TemplateSingleton.h"

namespace QAN
{

// What the online adapters need of the game's network manager: one step of
// its bring-up and upkeep, and whether the connection runs. The online layer
// registers its manager here; until then the adapters see no network.
class OnlineNetworkStatus : public TemplateSingleton<OnlineNetworkStatus>
{
public:
    OnlineNetworkStatus() = default;
    ~OnlineNetworkStatus() override = default;

    virtual void Update() = 0;
    virtual bool IsRunning() const = 0;
};

} // namespace QAN
