#pragma once

#include "AuloEngine/Routing/RoutingGroup.h"

namespace QAN
{

class BusDef;

// One bus of the sound configuration: a routing group on its definition. It
// starts at the definition's volume and unfiltered, whatever filter the
// definition names, until a mix, command, event or call sets one.
class SoftwareBus : public aulo::SoftwareRoutingGroup
{
public:
    explicit SoftwareBus(const BusDef* def);
    ~SoftwareBus() override;

    const BusDef* m_busdef;
    // The devices sounds on this bus may reach: the definition's mask ANDed
    // with those of every ancestor.
    u32 m_devices = 0;
};

} // namespace QAN
